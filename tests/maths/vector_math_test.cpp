/*
 * Unit tests for the float vector, quaternion and 4x4 matrix helpers. They pin down exact results,
 * tolerance edges, outputs that alias an input, and degenerate inputs such as zero lengths,
 * singular matrices and NaN. Two local helpers wrap the out-parameter matrix routines so that
 * products and transposes can be nested inside expressions. Most checks go through Same, Equal and
 * Near from the shared math test support, and case tables drive the tolerance, Hamilton product
 * and several matrix tests. Matrices are written as sixteen floats in one brace list, and the
 * tests read each group of four as one row, with translation in elements 3, 7 and 11.
 */
#include "maths/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

// Quiet NaN, used to check that comparisons, normalisation and inverses turn it away or pass it
// on, and to fill matrix rows that must never be read.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Mat4Transposed takes (source, destination), unlike Mat4Transpose further down, which takes the
// destination first and returns it.
Mat4f Transposed(const Mat4f& m) {
  Mat4f t;
  Mat4Transposed(m, t);
  return t;
}

// Mat4Multiply takes its destination first, so returning by value lets Product(Product(x, y), z)
// spell out a chain of factors in order.
Mat4f Product(const Mat4f& a, const Mat4f& b) {
  Mat4f r;
  Mat4Multiply(r, a, b);
  return r;
}

// ---------------------------------------------------------------------------
// Tolerance tests

struct ToleranceCase {
  // The two operands, compared as a against b.
  float a, b;
  // The expected answers of the three predicates. nearlyLess means a is below b by at least the
  // tolerance. In every case at most one is true, and all three are false when either operand is
  // NaN.
  bool nearlyEqual, nearlyLess, nearlyGreater;
};

// The tolerance is the float 9.999999747378752e-05, compared strictly: a
// difference of exactly that much is not "nearly equal".
const ToleranceCase kToleranceCases[] = {
    {0.0001f, 0.0f, false, false, true},   {0.0f, 0.0001f, false, true, false}, {0.99e-4f, 0.0f, true, false, false},
    {-0.99e-4f, 0.0f, true, false, false}, {1.0f, 1.0f, true, false, false},    {1.0f, 1.0002f, false, true, false},
    {5.0f, 4.0f, false, false, true},      {kNaN, 0.0f, false, false, false},
};

// Each case also checks FloatNearlyZero on the difference, which must agree with FloatNearlyEqual.
// For 0.0001f − 0 the difference is the operand itself, so it sits exactly on the strict boundary.
TEST(Tolerance, FloatComparisonsAreStrictAtTheTolerance) {
  for (const ToleranceCase& c : kToleranceCases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(FloatNearlyEqual(c.a, c.b), c.nearlyEqual);
    EXPECT_EQ(FloatNearlyLess(c.a, c.b), c.nearlyLess);
    EXPECT_EQ(FloatNearlyGreater(c.a, c.b), c.nearlyGreater);
    EXPECT_EQ(FloatNearlyZero(c.a - c.b), c.nearlyEqual);
  }
}

// Each case's pair is placed in one component of two otherwise equal vectors. Vec3NearlyEqual must
// therefore test every axis with the same strict tolerance, and agreement on the other two axes
// must not hide a difference.
TEST(Tolerance, VectorsDifferingInAnyOneComponent) {
  for (int axis = 0; axis < 3; ++axis) {
    for (const ToleranceCase& c : kToleranceCases) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << ": " << c.a << " vs " << c.b);
      Vec3f a = {7.0f, -3.0f, 0.5f};
      Vec3f b = a;
      (&a.x)[axis] = c.a;
      (&b.x)[axis] = c.b;
      // A NaN component makes the vectors unequal, just as it does for scalars.
      EXPECT_EQ(Vec3NearlyEqual(a, b), c.nearlyEqual);
      Vec3f zeroish = {0.0f, 0.0f, 0.0f};
      (&zeroish.x)[axis] = c.a - c.b;
      // The same difference placed in an otherwise zero vector must give the same answer as the
      // equality test.
      EXPECT_EQ(Vec3NearlyZero(zeroish), c.nearlyEqual);
    }
  }
}

// ---------------------------------------------------------------------------
// Vectors

TEST(Vec3Normalize, LengthMustExceedTheTolerance) {
  // out starts at 9s, so a result of zeros shows that Vec3Normalize wrote the zero vector rather
  // than leaving out untouched.
  Vec3f out = {9, 9, 9};
  // A length of 0.0001f is not above the tolerance, so the result is the zero vector. A length of
  // 1.0001e-4f just passes and gives a unit vector.
  Vec3Normalize({0.0001f, 0.0f, 0.0f}, out);
  EXPECT_TRUE(Same({0, 0, 0}, out));
  Vec3Normalize({0.0f, 1.0001e-4f, 0.0f}, out);
  EXPECT_TRUE(Same({0, 1, 0}, out));
  // A zero vector and a vector with a NaN component both give the zero vector as well.
  Vec3Normalize({0.0f, 0.0f, 0.0f}, out);
  EXPECT_TRUE(Same({0, 0, 0}, out));
  Vec3Normalize({kNaN, 0.0f, 0.0f}, out);
  EXPECT_TRUE(Same({0, 0, 0}, out));
}

TEST(Vec3Normalize, MultipliesByTheReciprocalTakenOnce) {
  // Dividing each component by the length would give z = 0x3f678f8a.
  Vec3f v = {1.0f, 1.0f, 3.0f};
  // Input and output are the same vector here. The result is compared against exact bit patterns,
  // so any other rounding order would fail.
  Vec3Normalize(v, v);
  EXPECT_TRUE(Same({FromBits(0x3e9a5fb2), FromBits(0x3e9a5fb2), FromBits(0x3f678f8b)}, v));
  Vec3f out;
  // (−3, 0, 4) has length 5, which gives (−0.6, 0, 0.8).
  Vec3Normalize({-3.0f, 0.0f, 4.0f}, out);
  EXPECT_TRUE(Same({-0.6f, 0.0f, 0.8f}, out));
}

TEST(VectorOperations, ExactResults) {
  // Integer inputs whose results are exact in floats. a·b = 4 + 12 + 45 = 61, and a×b = (2·15 −
  // 3·6, 3·4 − 1·15, 1·6 − 2·4) = (12, −3, −2).
  const Vec3f a = {1.0f, 2.0f, 3.0f};
  const Vec3f b = {4.0f, 6.0f, 15.0f};
  EXPECT_TRUE(Same(61.0f, Vec3Dot(a, b)));
  Vec3f cross;
  Vec3Cross(cross, a, b);
  EXPECT_TRUE(Same({12.0f, -3.0f, -2.0f}, cross));
  EXPECT_TRUE(Same(14.0f, Vec3LengthSquared(a)));
  EXPECT_TRUE(Same(13.0f, Vec3Length({3.0f, 4.0f, 12.0f})));
  EXPECT_TRUE(Same(0.0f, Vec3Length({0.0f, -0.0f, 0.0f})));
  // b − a = (3, 4, 12), whose length is 13. Its largest component, 12, is also the maximum
  // absolute difference.
  EXPECT_TRUE(Same(13.0f, Vec3Distance(a, b)));
  EXPECT_TRUE(Same(12.0f, Vec3MaxAbsDifference(a, b)));
  EXPECT_TRUE(Same(8.0f, Vec3MaxAbsDifference(a, {1.0f, 10.0f, 3.0f})));
  EXPECT_TRUE(Same(5.0f, Vec2Length({-3.0f, 4.0f})));
  EXPECT_TRUE(Same(25.0f, Vec2LengthSquared({-3.0f, 4.0f})));
  // The difference (5, 12) gives 13.
  EXPECT_TRUE(Same(13.0f, Vec2Distance({1.0f, 1.0f}, {6.0f, 13.0f})));
  // A cross product written over one of its inputs.
  Vec3f c = a;
  // Writing the cross product over its first input must give the same answer. Both inputs
  // therefore have to be read before any component is stored.
  Vec3Cross(c, c, b);
  EXPECT_TRUE(Same(cross, c));
}

TEST(Vec3Lerp, IsNotClampedAndMayWriteOverAnInput) {
  const Vec3f a = {1.0f, -2.0f, 4.0f};
  const Vec3f b = {3.0f, 2.0f, 4.0f};
  Vec3f out;
  // Vec3Lerp returns a reference to its output. t = 0.25 gives a + 0.25(b − a) = (1.5, −1, 4).
  EXPECT_EQ(&out, &Vec3Lerp(out, a, b, 0.25f));
  EXPECT_TRUE(Same({1.5f, -1.0f, 4.0f}, out));
  // t outside [0, 1] extrapolates instead of clamping. t = 2 gives a + 2(2, 4, 0) = (5, 6, 4).
  Vec3Lerp(out, a, b, 2.0f);
  EXPECT_TRUE(Same({5.0f, 6.0f, 4.0f}, out));
  Vec3Lerp(out, a, b, -1.0f);
  EXPECT_TRUE(Same({-1.0f, -6.0f, 4.0f}, out));
  Vec3f inPlace = a;
  Vec3Lerp(inPlace, inPlace, b, 0.5f);
  EXPECT_TRUE(Same({2.0f, 0.0f, 4.0f}, inPlace));
}

TEST(Vec3Angle, ZeroVectorsAndTheUnclampedCosine) {
  EXPECT_TRUE(Near(kPi / 2, Vec3Angle({2, 0, 0}, {0, 0, 3}), 1e-6f));
  EXPECT_TRUE(Near(kPi, Vec3Angle({1, 0, 0}, {-1, 0, 0}), 1e-6f));
  // A zero vector gives an angle of 0, not NaN.
  EXPECT_TRUE(Same(0.0f, Vec3Angle({0, 0, 0}, {1, 0, 0})));
  // Even these short perpendicular vectors give 0 rather than π/2, so the degenerate guard covers
  // small lengths and not only exact zeros.
  EXPECT_TRUE(Same(0.0f, Vec3Angle({0.005f, 0, 0}, {0, 0.01f, 0})));
  // The cosine of a vector with itself rounds to 1.0000001 here; it is not
  // clamped, so the arc cosine is NaN.
  EXPECT_TRUE(std::isnan(Vec3Angle({0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f})));
}

TEST(TransformPoint, AppliesRowsZeroToTwoAndIgnoresTheLastRow) {
  const Mat4f m = {{0, -1, 0, 10, 2, 0, 0, 20, 0, 0, 3, 30, kNaN, kNaN, kNaN, kNaN}};
  Vec3f p = {1.0f, 2.0f, 3.0f};
  // Each of rows 0 to 2 is dotted with (p, 1), giving x = −2 + 10 = 8, y = 2 + 20 = 22 and z = 9 +
  // 30 = 39. The NaN row 3 would spoil any result that read it. p is both input and output.
  TransformPoint(p, p, m);
  EXPECT_TRUE(Same({8.0f, 22.0f, 39.0f}, p));
}

TEST(InverseTransformPoint, UndoesAnOrthonormalTransform) {
  // Rotation by 90 degrees about Z, then translation.
  const Mat4f m = {{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1}};
  Vec3f p;
  // (1, 2, 3) turns to (−2, 1, 3), then (10, 20, 30) is added, giving (8, 21, 33).
  TransformPoint(p, {1.0f, 2.0f, 3.0f}, m);
  EXPECT_TRUE(Same({8.0f, 21.0f, 33.0f}, p));
  // The translation is subtracted and the transposed 3x3 is applied. This undoes a rotation
  // exactly.
  InverseTransformPoint(p, p, m);
  EXPECT_TRUE(Same({1.0f, 2.0f, 3.0f}, p));
  // With a scaled 3x3 it applies the transpose, not the inverse.
  const Mat4f scaled = {{2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
  // (5, 2, 2) minus the translation (1, 0, 0) is (4, 2, 2). Multiplying by the diagonal 2 gives
  // (8, 4, 4), not the true inverse (2, 1, 1).
  InverseTransformPoint(p, {5.0f, 2.0f, 2.0f}, scaled);
  EXPECT_TRUE(Same({8.0f, 4.0f, 4.0f}, p));
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(QuatDot, SumsTheFourProducts) {
  // 1·(−5) + 2·6 + 3·(−7) + 4·0 = −14.
  EXPECT_TRUE(Same(-14.0f, QuatDot({1, 2, 3, 4}, {-5, 6, -7, 0})));
  EXPECT_TRUE(Same(0.0f, QuatDot({0, 0, 0, 1}, {1, 0, 0, 0})));
}

struct ProductCase {
  // Quaternions hold (x, y, z, w) with the scalar last, as the identity case (0, 0, 0, 1)·q = q
  // shows. ab is the expected product a·b.
  Quatf a, b, ab;
};

// Hamilton products: i j = k, j i = -k, and so on.
const ProductCase kProductCases[] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},     {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
    {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},     {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},    {{0, 0, 0, 1}, {2, 3, 4, 5}, {2, 3, 4, 5}},
    {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}}, {{5, 6, 7, 8}, {1, 2, 3, 4}, {32, 32, 56, -6}},
};

// For example (1, 2, 3, 4)(5, 6, 7, 8) has w = 4·8 − (1·5 + 2·6 + 3·7) = −6 and x = 4·5 + 1·8 +
// 2·7 − 3·6 = 24.
TEST(QuatMultiply, HamiltonProduct) {
  for (const ProductCase& c : kProductCases) {
    Quatf out;
    // QuatMultiply takes (a, b, out), with the output last, unlike the Mat4 routines. Each case
    // runs three times: with a separate output, with the output aliasing a, and with the output
    // aliasing b.
    QuatMultiply(c.a, c.b, out);
    EXPECT_TRUE(Same(c.ab, out));
    Quatf left = c.a;
    QuatMultiply(left, c.b, left);
    EXPECT_TRUE(Same(c.ab, left));
    Quatf right = c.b;
    QuatMultiply(c.a, right, right);
    EXPECT_TRUE(Same(c.ab, right));
  }
}

// The conjugate is divided by the length, not by the squared length. So (0, 0, 0, 2) gives w = 2/2
// = 1, and (0, 3, 0, 4) gives (−0, −0.6, −0, 0.8) over length 5. Expected zeros are written as −0,
// the result of negating +0.
TEST(QuatInverse, DividesTheConjugateByTheLength) {
  const struct {
    Quatf q, inverse;
  } cases[] = {
      {{0, 0, 0, 2}, {-0.0f, -0.0f, -0.0f, 1}},  // not (0, 0, 0, 0.5)
      {{0, 0, 0, 0}, {0, 0, 0, 1}},
      {{0, 3, 0, 4}, {-0.0f, -0.6f, -0.0f, 0.8f}},
      {{-2, 0, 0, 0}, {1, -0.0f, -0.0f, 0}},
      {{kNaN, 0, 0, 1}, {0, 0, 0, 1}},
  };
  // A zero quaternion and one with a NaN component both fall back to the identity (0, 0, 0, 1).
  for (const auto& c : cases) {
    Quatf out;
    QuatInverse(c.q, out);
    EXPECT_TRUE(Same(c.inverse, out));
  }
}

TEST(QuatLength, LengthAndNormalize) {
  // 1 + 4 + 4 + 16 = 25, so the length is 5.
  EXPECT_TRUE(Same(25.0f, QuatLengthSquared({1, 2, 2, 4})));
  EXPECT_TRUE(Same(5.0f, QuatLength({1, 2, 2, 4})));
  EXPECT_TRUE(Same(0.0f, QuatLength({0, 0, 0, 0})));
  Quatf q = {0, 0, -3, 4};
  QuatNormalize(q, q);
  EXPECT_TRUE(Same({0, 0, -0.6f, 0.8f}, q));
  // The same strict tolerance as Vec3Normalize applies. A length of 0.0001f gives all zeros, not
  // the identity, while 1.0001e-4f gives a unit quaternion.
  QuatNormalize({0, 0, 0.0001f, 0}, q);
  EXPECT_TRUE(Same({0, 0, 0, 0}, q));
  QuatNormalize({0, 0, 0, 1.0001e-4f}, q);
  EXPECT_TRUE(Same({0, 0, 0, 1}, q));
}

TEST(QuatToMat4, DoesNotNormalise) {
  Mat4f m;
  // The 1 − 2(y² + z²) form is used without dividing by the squared length. For (0, 0, 1, 1), m00
  // = 1 − 2 = −1 and m01 = −2zw = −2, which is not a rotation. Row 3 and column 3 are still
  // identity.
  QuatToMat4({0, 0, 1, 1}, m);
  EXPECT_TRUE(Same({{-1, -2, 0, 0, 2, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, m));
  QuatToMat4({1, 0, 0, 0}, m);
  EXPECT_TRUE(Same({{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, m));
  QuatToMat4({0, 0, 0, 1}, m);
  EXPECT_TRUE(Same(kIdentity, m));
}

TEST(Mat4ToQuat, GivesTheConjugateOfTheRotationMatrixAndQOfItsTranspose) {
  const Quatf q = {0.1f, -0.2f, 0.3f, 0.9273618f};
  Mat4f m;
  QuatToMat4(q, m);
  Quatf out;
  // Converting QuatToMat4's matrix back gives the conjugate: x, y and z are negated and w is kept,
  // up to rounding. Converting the transpose gives q back. The two functions therefore read the
  // matrix with opposite conventions.
  Mat4ToQuat(m, out);
  EXPECT_TRUE(Same({-0.1f, FromBits(0x3e4ccccc), -0.3f, FromBits(0x3f6d6796)}, out));
  Mat4ToQuat(Transposed(m), out);
  EXPECT_TRUE(Same({0.1f, FromBits(0xbe4ccccc), 0.3f, FromBits(0x3f6d6796)}, out));
}

TEST(Mat4ToQuat, TraceBranchAndDiagonalBranches) {
  const float h = 0.70710677f;
  const struct {
    Mat4f m;
    Quatf q;
  } cases[] = {
      // 90 degrees about Z for column vectors: trace 1.
      {{{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {0, 0, -h, h}},
      // Half turns, trace -1: the largest diagonal element picks the axis.
      {{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, {1, 0, 0, 0}},
      {{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, {0, 1, 0, 0}},
      {{{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {0, 0, 1, 0}},
      // Trace exactly 0 takes the diagonal branch too.
      {{{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, {0.5f, 0, 0.5f, 0}},
  };
  // A trace of 1 is positive and takes the trace branch, giving w = h with z negative, as in the
  // conjugate test above. With a trace of −1 or 0 the largest diagonal element picks the axis. The
  // all-zero diagonal ties, and x is taken, as the expected (0.5, 0, 0.5, 0) shows.
  for (const auto& c : cases) {
    Quatf out;
    Mat4ToQuat(c.m, out);
    EXPECT_TRUE(Equal(c.q, out));
  }
}

TEST(QuatSlerp, EdgeCases) {
  const float h = 0.7071068f;
  const Quatf a = {0.5f, -0.5f, 0.5f, 0.5f};
  const Quatf minusA = {-a.x, -a.y, -a.z, -a.w};
  const Quatf quarter = {0, 0, h, h};
  Quatf out;
  // b is negated first, then the two agree: linear weights.
  QuatSlerp(a, minusA, out, 0.5f);
  EXPECT_TRUE(Same(a, out));
  // The ends are exact.
  QuatSlerp({0, 0, 0, 1}, quarter, out, 0.0f);
  EXPECT_TRUE(Same({0, 0, 0, 1}, out));
  QuatSlerp({0, 0, 0, 1}, quarter, out, 1.0f);
  EXPECT_TRUE(Same(quarter, out));
  // b = −quarter has a dot product of −h with the identity, so it is negated to quarter first and
  // t = 1 returns quarter.
  QuatSlerp({0, 0, 0, 1}, {0, 0, -h, -h}, out, 1.0f);
  EXPECT_TRUE(Same(quarter, out));
  // Halfway to a quarter turn about z is an eighth turn, (0, 0, sin(π/8), cos(π/8)).
  QuatSlerp({0, 0, 0, 1}, quarter, out, 0.5f);
  EXPECT_TRUE(Near({0, 0, 0.382683f, 0.923880f}, out, 1e-6f));
  // Both squared sums round to the same float, so b keeps its sign; the dot
  // product is about -1.22 and the result turns towards a perpendicular
  // quaternion.
  const Quatf big = {10000, 0, 0, 1};
  const Quatf tiny = {-0.0001220703125f, 0, 0, 0};
  QuatSlerp(big, tiny, out, 0.0f);
  EXPECT_TRUE(Same(big, out));
  // t = 0 still returns a exactly. t = 1 gives (0, 10000, −1, 0), whose dot product with a is 0,
  // instead of tiny.
  QuatSlerp(big, tiny, out, 1.0f);
  EXPECT_TRUE(Same({0, 10000, -1, 0}, out));
  // The output may be one of the inputs.
  Quatf inPlace = {0, 0, 0, 1};
  // The output aliases the first input.
  QuatSlerp(inPlace, quarter, inPlace, 1.0f);
  EXPECT_TRUE(Same(quarter, inPlace));
}

TEST(QuatToEulerXYZ, RoundTripsAndTheDegenerateCase) {
  Vec3f angles;
  // A quarter turn about y is the degenerate case. The function still returns 1 and gives y ≈ π/2,
  // with z set to exactly 0.
  EXPECT_EQ(1, QuatToEulerXYZ({0, 0.7071068f, 0, 0.7071068f}, angles));
  EXPECT_TRUE(Near({0, kPi / 2, 0}, angles, 1e-3f));
  EXPECT_TRUE(Same(0.0f, angles.z));
  const Vec3f cases[] = {{0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 2.5f}, {3.0f, -1.2f, -0.7f}, {0, 0, 0}};
  for (const Vec3f& c : cases) {
    Quatf q;
    EulerXYZToQuat(c, q);
    // Each angle set comes back within 2e-6, so these chosen angles sit inside the ranges the
    // conversion returns.
    EXPECT_EQ(1, QuatToEulerXYZ(q, angles));
    EXPECT_TRUE(Near(c, angles, 2e-6f));
    // The quaternion is that of Rz(z) Ry(y) Rx(x).
    Mat4f fromQuat;
    QuatToMat4(q, fromQuat);
    Mat4f fromAngles;
    Mat4EulerXYZ(fromAngles, c.x, c.y, c.z);
    // Mat4EulerXYZ builds Rz·Ry·Rx, as the ThreeAngleRotations test shows, so this ties the
    // quaternion to that product.
    EXPECT_TRUE(Near(fromAngles, fromQuat, 2e-6f));
  }
}

TEST(QuatToAnglesDirect, BranchesAndTheMappingOfANegativeFirstAngle) {
  Vec3f out;
  QuatToAnglesDirect({0, 0, 0, 1}, out);
  EXPECT_TRUE(Same({0, 0, 0}, out));
  // Here s is the value that selects the ±π/2 branches for the second angle.
  QuatToAnglesDirect({0, 1, 0, 1}, out);  // s = 2
  EXPECT_TRUE(Same({0, 1.5707964f, 0}, out));
  QuatToAnglesDirect({0, -1, 0, 1}, out);  // s = -2
  EXPECT_TRUE(Same({0, -1.5707964f, 0}, out));
  // Half-angle sines and cosines of 0.5 about X, then of 0.5 about Z.
  const float s = 0.24740396f, c = 0.96891242f;
  QuatToAnglesDirect({s, 0, 0, c}, out);
  EXPECT_TRUE(Near({0.5f, 0, 0}, out, 1e-6f));
  QuatToAnglesDirect({-s, 0, 0, c}, out);
  // −0.5 about X does not come back as −0.5. The expected value is −(2·(−0.5) + 3.14) = −2.14, so
  // a negative first angle is mapped rather than returned as it is.
  EXPECT_TRUE(Near({-(2 * -0.5f + 3.14f), 0, 0}, out, 1e-6f));
  QuatToAnglesDirect({0, 0, s, c}, out);
  EXPECT_TRUE(Near({0, 0, 0.5f}, out, 1e-6f));
}

// ---------------------------------------------------------------------------
// Matrices

TEST(Mat4MultiplyAffine, IgnoresTheLastRowsOfItsInputs) {
  const Mat4f a = {{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, kNaN, 5, kNaN, 7}};
  const Mat4f b = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kNaN, kNaN, 3, 0}};
  // Row 3 of each input holds junk or NaN, yet row 3 of the result is (0, 0, 0, 1), because both
  // inputs are treated as having that last row. Row 0 is (0, −1, 0, 10) times b's columns: (−5,
  // −6, −7, −8 + 10 = 2).
  const Mat4f expected = {{-5, -6, -7, 2, 1, 2, 3, 24, 18, 20, 22, 54, 0, 0, 0, 1}};
  Mat4f out;
  Mat4MultiplyAffine(out, a, b);
  EXPECT_TRUE(Same(expected, out));
  Mat4f left = a;
  // In-place use with the output aliasing either input must give the same result.
  Mat4MultiplyAffine(left, left, b);
  EXPECT_TRUE(Same(expected, left));
  Mat4f right = b;
  Mat4MultiplyAffine(right, a, right);
  EXPECT_TRUE(Same(expected, right));
}

TEST(Mat4Multiply, UsesAllSixteenElements) {
  const Mat4f a = {{1, 2, 0, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 2}};
  const Mat4f b = {{1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1}};
  // Row 1 of a, (0, 1, 0, 3), makes m10 = 3·4 = 12 purely through a's column 3 and b's row 3. A
  // product that assumed an affine last row would miss it.
  const Mat4f expected = {{1, 4, 0, 1, 12, 2, 0, 3, 0, 0, 1, 0, 9, 0, 0, 3}};
  EXPECT_TRUE(Same(expected, Product(a, b)));
  Mat4f inPlace = a;
  Mat4Multiply(inPlace, inPlace, b);
  EXPECT_TRUE(Same(expected, inPlace));
  EXPECT_TRUE(Same(a, Product(kIdentity, a)));
}

TEST(Mat4Inverse, InvertsAllSixteenElements) {
  // Determinant -2: every element of the inverse is exact in floats.
  const Mat4f m = {{3, 3, -3, -1, -2, -2, -3, 1, 3, -3, -2, -2, 3, -1, 3, -2}};
  const Mat4f expected = {{9.5f, 26.5f, -16.5f, 25, -2.5f, -7.5f, 4.5f, -7, 1, 3, -2, 3, 17, 48, -30, 45}};
  Mat4f out;
  // The inverse is also checked in place, and m·inverse must give the identity exactly, because
  // every element here is exact.
  Mat4Inverse(m, out);
  EXPECT_TRUE(Same(expected, out));
  Mat4f inPlace = m;
  Mat4Inverse(inPlace, inPlace);
  EXPECT_TRUE(Same(expected, inPlace));
  EXPECT_TRUE(Same(kIdentity, Product(m, out)));
  // An affine matrix: translation undone.
  const Mat4f affine = {{2, 0, 0, 4, 0, 4, 0, -8, 0, 0, 0.5f, 1, 0, 0, 0, 1}};
  Mat4Inverse(affine, out);
  // The 3x3 diagonal is inverted to (0.5, 0.25, 2), and the translation becomes −(0.5·4,
  // 0.25·(−8), 2·1) = (−2, 2, −2).
  EXPECT_TRUE(Equal({{0.5f, 0, 0, -2, 0, 0.25f, 0, 2, 0, 0, 2, -2, 0, 0, 0, 1}}, out));
}

TEST(Mat4Inverse, ExactlySingularGivesTheIdentityButNaNDoesNot) {
  Mat4f singular = kIdentity;
  // Row 1 becomes (1, 0, 0, 0), a copy of row 0, so the determinant is exactly 0 and the result
  // falls back to the identity.
  singular.m[4] = 1;
  singular.m[5] = 0;
  Mat4f out;
  Mat4Inverse(singular, out);
  EXPECT_TRUE(Same(kIdentity, out));
  Mat4f withNaN = kIdentity;
  // A NaN element does not trigger that fallback: the inverse is still computed, and element 0
  // comes out NaN.
  withNaN.m[5] = kNaN;
  Mat4Inverse(withNaN, out);
  EXPECT_TRUE(std::isnan(out.m[0]));
}

TEST(Mat4Transpose, BothFormsAndInPlace) {
  Mat4f m;
  for (int i = 0; i < 16; ++i) m.m[i] = float(i);
  const Mat4f expected = {{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}};
  Mat4f dst;
  // Mat4Transpose takes the destination first and returns it, and it also works in place, as the
  // last call checks.
  EXPECT_EQ(&dst, &Mat4Transpose(dst, m));
  EXPECT_TRUE(Same(expected, dst));
  EXPECT_TRUE(Same(expected, Transposed(m)));
  Mat4Transpose(m, m);
  EXPECT_TRUE(Same(expected, m));
}

TEST(Mat4BasisFromAxis, RebuildsColumnsZeroAndOneAroundColumnTwo) {
  const struct {
    Vec3f z, x, y;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}},                 // column 2 itself stays as it was
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},                // auxiliary axis (0, 0, -1)
      {{0, 1, 0.00005f}, {1, 0, 0}, {0, 0.00005f, -1}},  // within the tolerance
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},                // auxiliary axis (0, 0, 1)
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  // Column 2 is kept as the z axis, and columns 0 and 1 are rebuilt around it from an auxiliary
  // axis. For z along +y or −y, including z only 0.00005 off the y axis, the auxiliary axis is (0,
  // 0, ∓1). A zero z gives zero x and y.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z.x << ", " << c.z.y << ", " << c.z.z);
    // Columns 0 and 1 hold values that must not matter; column 3 and the
    // last row are copied.
    const Mat4f m = {{5, 6, c.z.x, 1, 7, 8, c.z.y, 2, 9, 1, c.z.z, 3, 4, 5, 6, 7}};
    Mat4f out;
    EXPECT_EQ(&out, &Mat4BasisFromAxis(out, m));
    // x, y and z land in columns 0, 1 and 2 of rows 0 to 2. Column 3 and row 3 are copied from m.
    EXPECT_TRUE(Equal({{c.x.x, c.y.x, c.z.x, 1, c.x.y, c.y.y, c.z.y, 2, c.x.z, c.y.z, c.z.z, 3, 4, 5, 6, 7}}, out));
    Mat4f inPlace = m;
    Mat4BasisFromAxis(inPlace, inPlace);
    EXPECT_TRUE(Same(out, inPlace));
  }
}

TEST(Mat4OrthonormalizeKeepZ, KeepsTheZAxisDirection) {
  // Column 1 is skewed towards Z and column 0 is ignored.
  const Mat4f m = {{5, 0, 0, 1, 5, 2, 0, 2, 5, 5, 3, 3, 9, 9, 9, 9}};
  Mat4f out;
  // Column 2, (0, 0, 3), normalises to z. Column 1, (0, 2, 5), loses its z part and becomes (0, 1,
  // 0). Column 0 comes out (1, 0, 0), so its (5, 5, 5) never matters. Column 3 and row 3 are
  // copied.
  Mat4OrthonormalizeKeepZ(out, m);
  EXPECT_TRUE(Equal({{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 9, 9, 9, 9}}, out));
}

TEST(Mat4LookAt, ColumnsAreSideUpAndForward) {
  Mat4f out;
  Mat4LookAt(out, {0, 0, 0}, {0, 0, 5}, {0, 1, 0});
  EXPECT_TRUE(Equal(kIdentity, out));
  // Column 0 is up × forward: (0, 1, 0) × (0, 0, −1) = (−1, 0, 0). Column 3 stays zero even for
  // the eye (1, 2, 3), so no translation is written.
  Mat4LookAt(out, {1, 2, 3}, {1, 2, -7}, {0, 3, 0});
  EXPECT_TRUE(Equal({{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, out));
  // With forward (1, 0, 0) and up (0, 0, 1), the side is (0, 1, 0), and columns 0, 1 and 2 become
  // (0, 1, 0), (0, 0, 1) and (1, 0, 0).
  Mat4LookAt(out, {0, 0, 0}, {4, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(Equal({{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}}, out));
}

TEST(AxisRotations, LayoutSignsAndTransposes) {
  const float angle = 0.6f;
  const float c = std::cos(angle), s = std::sin(angle);
  void (*const rotate[3])(Mat4f&, float) = {Mat4RotationX, Mat4RotationY, Mat4RotationZ};
  void (*const rotateT[3])(Mat4f&, float) = {Mat4RotationXTransposed, Mat4RotationYTransposed, Mat4RotationZTransposed};
  // The Y rotation puts +s at m02 and −s at m20, the reverse of the sign placement in X and Z.
  const Mat4f expected[3] = {
      {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}},
      {{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}},
      {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Mat4f r;
    rotate[axis](r, angle);
    EXPECT_TRUE(Near(expected[axis], r, 1e-6f));
    Mat4f t;
    rotateT[axis](t, angle);
    // Each transposed variant must match the transpose of the plain rotation exactly.
    EXPECT_TRUE(Same(Transposed(r), t));
  }
  // Column vectors: a quarter turn about Z takes X to Y.
  Mat4f z;
  Mat4RotationZ(z, kPi / 2);
  Vec3f p;
  TransformPoint(p, {1, 0, 0}, z);
  EXPECT_TRUE(Near({0, 1, 0}, p, 1e-6f));
}

TEST(ThreeAngleRotations, OrderOfTheFactorsAndTransposes) {
  const float ax = 0.3f, ay = -0.4f, az = 1.1f;
  Mat4f rx, ry, rz;
  Mat4RotationX(rx, ax);
  Mat4RotationY(ry, ay);
  Mat4RotationZ(rz, az);
  Mat4f xyz, zyx, xyzT, zyxT;
  Mat4EulerXYZ(xyz, ax, ay, az);
  Mat4EulerZYX(zyx, ax, ay, az);
  Mat4EulerXYZTransposed(xyzT, ax, ay, az);
  Mat4EulerZYXTransposed(zyxT, ax, ay, az);
  // Mat4EulerXYZ equals Rz·Ry·Rx built left to right from the identity, so a column vector turns
  // about x first. Mat4EulerZYX is the reverse product Rx·Ry·Rz.
  EXPECT_TRUE(Same(Product(Product(Product(kIdentity, rz), ry), rx), xyz));
  EXPECT_TRUE(Same(Product(Product(Product(kIdentity, rx), ry), rz), zyx));
  EXPECT_TRUE(Near(Transposed(xyz), xyzT, 1e-6f));
  EXPECT_TRUE(Near(Transposed(zyx), zyxT, 1e-6f));
}

TEST(Mat4AxisAngleTransposed, TransposeOfTheRotationAboutAnUnnormalisedAxis) {
  Mat4f out;
  // For unit axes along z and x it matches the transposed single-axis rotation.
  Mat4AxisAngleTransposed(out, {0, 0, 1}, 0.6f);
  Mat4f rz;
  Mat4RotationZTransposed(rz, 0.6f);
  EXPECT_TRUE(Near(rz, out, 1e-6f));
  Mat4AxisAngleTransposed(out, {1, 0, 0}, 0.6f);
  Mat4f rx;
  Mat4RotationXTransposed(rx, 0.6f);
  EXPECT_TRUE(Near(rx, out, 1e-6f));
  // The axis is used as given: (0, 0, 2) at a quarter turn gives m10 = 4.
  Mat4AxisAngleTransposed(out, {0, 0, 2}, kPi / 2);
  EXPECT_TRUE(Near(4.0f, out.m[10], 1e-6f));
  // The axis enters unnormalised, so the off-diagonal m01 also scales, to 2.
  EXPECT_TRUE(Near(2.0f, out.m[1], 1e-6f));
}

TEST(RowVectorForms, TransformAndInverse) {
  // p' = p A + t with the translation in the last row.
  const Mat4f m = {{1, 2, 0, 0, 0, 1, 0, 0, 0, 3, 2, 0, 5, -6, 7, 1}};
  Vec3f p;
  // (1, 2, 3) times A is 1·(1, 2, 0) + 2·(0, 1, 0) + 3·(0, 3, 2) = (1, 13, 6), and adding (5, −6,
  // 7) gives (6, 7, 13).
  TransformPointRowVector(p, {1, 2, 3}, m);
  EXPECT_TRUE(Same({6, 7, 13}, p));
  Mat4f inverse;
  Mat4InverseAffineRowVector(m, inverse);
  EXPECT_TRUE(Equal({{1, -2, 0, 0, 0, 1, 0, 0, 0, -1.5f, 0.5f, 0, -5, 26.5f, -3.5f, 1}}, inverse));
  TransformPointRowVector(p, p, inverse);
  EXPECT_TRUE(Same({1, 2, 3}, p));
  Mat4f singular = m;
  // Zeroing row 2 of the 3x3 makes it singular, and the result falls back to the identity.
  singular.m[8] = 0;
  singular.m[9] = 0;
  singular.m[10] = 0;
  Mat4InverseAffineRowVector(singular, inverse);
  EXPECT_TRUE(Same(kIdentity, inverse));
}

}  // namespace
