/*
 * Tests the split of an affine matrix into a translation t, a sign f, a rotation q and a stretch
 * given by a rotation u and factors k, along with the steps it is built from: polar decomposition,
 * spectral decomposition, quaternion from matrix, stretch canonicalization and inversion of the
 * parts. Most tests decompose, rebuild the matrix with Recompose and compare it with Close, whose
 * tolerance grows with the largest element of the expected matrix. The exact cases fix which of
 * several valid factorizations comes out, such as signs and the order of k. The random tests use
 * fixed seeds, so every run sees the same matrices. Matrices are indexed m[4 * row + column], with
 * the translation in elements 3, 7 and 11 and the last row in elements 12 to 15.
 */
#include "maths/polar_decompose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "maths/vector_math.h"
#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

// Put into the last row of a matrix to show that the decomposition never lets it reach the parts.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kH = 0.70710677f;  // sqrt(1/2) as a float

// Returns the product a b.
Mat4f Mul(const Mat4f& a, const Mat4f& b) {
  Mat4f r;
  Mat4Multiply(r, a, b);
  return r;
}

// Returns the rotation matrix of q, which the tests build from unit quaternions.
Mat4f Rot(const Quatf& q) {
  Mat4f r;
  QuatToMat4(q, r);
  return r;
}

// A Vec4f viewed as four floats for the comparisons.
Quatf Four(const Vec4f& v) { return {v.x, v.y, v.z, v.w}; }

// Returns q scaled to unit length, so that Rot gives a pure rotation.
Quatf Unit(Quatf q) {
  QuatNormalize(q, q);
  return q;
}

// T F R(q) R(u) K R(u)^T from the parts.
Mat4f Recompose(const MatrixParts& p) {
  Mat4f ut;
  Mat4Transposed(Rot(p.u), ut);
  Mat4f m = Mul(Mul(Mul(Rot(p.q), Rot(p.u)), Diag(p.k.x, p.k.y, p.k.z)), ut);
  // This scales the top three rows by f. The translation entries are scaled too, but
  // WithTranslation overwrites them next, so f acts only on the 3x3 part.
  for (int i = 0; i < 12; ++i) m.m[i] *= p.f;
  return WithTranslation(m, p.t.x, p.t.y, p.t.z);
}

// Elements of b within a relative tolerance of those of a (the recomposition
// passes through many rounded steps).
::testing::AssertionResult Close(const Mat4f& a, const Mat4f& b, float relative = 2e-6f) {
  // The scale starts at 1, so a small or zero matrix still gets the bare relative tolerance. With
  // a largest element of 100, the default tolerance becomes 2e-4.
  float scale = 1.0f;
  for (float v : a.m) scale = std::fmax(scale, std::fabs(v));
  return Near(a, b, relative * scale);
}

MatrixParts Decompose(const Mat4f& a) {
  MatrixParts p;
  DecomposeAffine(a, p);
  return p;
}

// Determinant of the upper-left 3x3 by expansion along row 0. Its sign gives the expected f.
float Det3(const Mat4f& m) {
  const float* e = m.m;
  return e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) + e[2] * (e[4] * e[9] - e[5] * e[8]);
}

// ---------------------------------------------------------------------------
// Whole decompositions with exact results

struct ExactCase {
  const char* name;
  Mat4f a;
  // The translation, with w expected to be 0.
  Vec4f t;
  Quatf q, u;
  // The expected factors, with w expected to be 1, in the order the decomposition gives them.
  Vec4f k;
  float f;
};

// The quarter turn about z whose quaternion is (0, 0, kH, kH).
const Mat4f kRz90 = {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Each mirrored case folds f into q. For "mirror in x", -diag(-1, 1, 1) = diag(1, -1, -1), a half
// turn about x, so q = (1, 0, 0, 0). For "Rz(90) mirrored", -(Rz90 diag(1, 1, -1)) = Rz90 Rz180 =
// Rz(-90), so q = (0, 0, -kH, kH). The factors stay in input order: diag(3, 2, 1) keeps k = (3, 2,
// 1).
const ExactCase kExactCases[] = {
    {"identity", Diag(1, 1, 1), {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, 1},
    {"diag(1, 2, 3)", Diag(1, 2, 3), {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 1}, 1},
    {"diag(3, 2, 1)", Diag(3, 2, 1), {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {3, 2, 1, 1}, 1},
    {"mirror in x", Diag(-1, 1, 1), {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}, -1},
    {"point reflection", Diag(-2, -2, -2), {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {2, 2, 2, 1}, -1},
    {"zero 3x3", WithTranslation(Diag(0, 0, 0), 5, 6, 7), {5, 6, 7, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1},
    {"Rz(90) diag(2, 2, 2)",
     WithTranslation(Mul(kRz90, Diag(2, 2, 2)), -1, 0.5f, 8),
     {-1, 0.5f, 8, 0},
     {0, 0, kH, kH},
     {0, 0, 0, 1},
     {2, 2, 2, 1},
     1},
    {"Rz(90) diag(1, 3, 2)", Mul(kRz90, Diag(1, 3, 2)), {0, 0, 0, 0}, {0, 0, kH, kH}, {0, 0, 0, 1}, {1, 3, 2, 1}, 1},
    {"Rz(90) diag(3, 3, 1)", Mul(kRz90, Diag(3, 3, 1)), {0, 0, 0, 0}, {0, 0, kH, kH}, {0, 0, 0, 1}, {3, 3, 1, 1}, 1},
    {"Rz(90) mirrored", Mul(kRz90, Diag(1, 1, -1)), {0, 0, 0, 0}, {0, 0, -kH, kH}, {0, 0, 0, 1}, {1, 1, 1, 1}, -1},
};

TEST(DecomposeAffine, ExactCases) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(c.name);
    const MatrixParts p = Decompose(c.a);
    // Equal ignores the sign of zeros in these parts, while f is compared bit for bit.
    EXPECT_TRUE(Equal(Four(c.t), Four(p.t)));
    EXPECT_TRUE(Equal(c.q, p.q));
    EXPECT_TRUE(Equal(c.u, p.u));
    EXPECT_TRUE(Equal(Four(c.k), Four(p.k)));
    EXPECT_TRUE(Same(c.f, p.f));
    EXPECT_TRUE(Close(c.a, Recompose(p)));
  }
}

TEST(DecomposeAffine, SingularMatricesTakeTheRankFallback) {
  // diag(2, 0, 0): the orthogonal factor falls back to the identity.
  Mat4f q, s;
  int iterations = 0;
  // For these singular inputs the returned value is exactly 0, and the iteration count shows a
  // single pass.
  EXPECT_TRUE(Same(0.0f, PolarDecompose(Diag(2, 0, 0), q, s, &iterations)));
  EXPECT_EQ(1, iterations);
  EXPECT_TRUE(Equal(kIdentity, q));
  EXPECT_TRUE(Equal(Diag(2, 0, 0), s));
  MatrixParts p = Decompose(Diag(2, 0, 0));
  EXPECT_TRUE(Near({0, 0, 0, 1}, p.q, 1e-6f));
  EXPECT_TRUE(Near({0, 0, 0, 1}, p.u, 1e-6f));
  EXPECT_TRUE(Equal(Quatf{2, 0, 0, 1}, Four(p.k)));
  EXPECT_TRUE(Same(1.0f, p.f));

  // Rank 2 with a determinant of exactly 0: reflections build the factor.
  const Mat4f rank2 = WithTranslation({{1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 0, 0, 0, 1}}, 1, 2, 3);
  EXPECT_TRUE(Same(0.0f, PolarDecompose(rank2, q, s)));
  Mat4f qt;
  Mat4Transposed(q, qt);
  EXPECT_TRUE(Close(kIdentity, Mul(qt, q)));
  Mat4f upper = rank2;
  // q s reproduces only the 3x3 part, so the translation is cleared before the comparison.
  upper.m[3] = upper.m[7] = upper.m[11] = 0;
  EXPECT_TRUE(Close(upper, Mul(q, s)));
  p = Decompose(rank2);
  EXPECT_TRUE(Same(1.0f, p.f));
  EXPECT_TRUE(Close(rank2, Recompose(p)));

  // A flattened mirror: the orthogonal factor is a rotation (a half turn
  // about Y), not the reflection diag(-1, 1, 1), since the sign stays +1.
  p = Decompose(Diag(-1, 1, 0));
  EXPECT_TRUE(Same(1.0f, p.f));
  EXPECT_TRUE(Near({0, 1, 0, 0}, p.q, 1e-6f));
  EXPECT_TRUE(Near(Quatf{1, 1, 0, 1}, Four(p.k), 1e-6f));
  EXPECT_TRUE(Close(Diag(-1, 1, 0), Recompose(p)));
}

TEST(DecomposeAffine, EveryRankTwoMatrixRecomposes) {
  // Row 2 a combination of independent rows 0 and 1, in small integers: the
  // determinant is exactly 0 and the rank fallback builds the orthogonal
  // factor. About half of these made a reflection of it.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(-3, 3);
  int tested = 0;
  for (int n = 0; n < 200; ++n) {
    Mat4f a = kIdentity;
    for (int c = 0; c < 3; ++c) {
      a.m[c] = float(value(random));
      a.m[4 + c] = float(value(random));
    }
    const float s = float(value(random)), t = float(value(random));
    for (int c = 0; c < 3; ++c) a.m[8 + c] = s * a.m[c] + t * a.m[4 + c];
    Vec3f normal;
    Vec3Cross(normal, {a.m[0], a.m[1], a.m[2]}, {a.m[4], a.m[5], a.m[6]});
    // Skips draws where rows 0 and 1 are parallel or zero.
    if (Vec3LengthSquared(normal) == 0.0f) continue;  // rank 1 or 0
    Mat4f q, stretch;
    // Only draws that take the singular path, where PolarDecompose returns 0, are checked here.
    if (PolarDecompose(a, q, stretch) != 0.0f) continue;
    ++tested;
    SCOPED_TRACE(n);
    // A determinant of 1 means the fallback built a rotation, not a reflection.
    EXPECT_TRUE(Near(1.0f, Det3(q), 1e-5f));
    const MatrixParts p = Decompose(a);
    EXPECT_TRUE(Same(1.0f, p.f));
    EXPECT_TRUE(Close(a, Recompose(p), 1e-5f));
  }
  // Keeps the test from passing while checking almost none of its 200 draws.
  EXPECT_GT(tested, 150);
}

TEST(DecomposeAffine, IgnoresTheLastRow) {
  const Mat4f a = WithTranslation(Mul(Rot(Unit({0.2f, -0.4f, 0.1f, 0.9f})), Diag(1.5f, -2, 0.25f)), 3, 4, 5);
  Mat4f dirty = a;
  // The last row is filled with NaN, 7, -1e30 and 0, and the parts must still come out
  // bit-identical.
  dirty.m[12] = kNaN;
  dirty.m[13] = 7;
  dirty.m[14] = -1e30f;
  dirty.m[15] = 0;
  const MatrixParts clean = Decompose(a);
  const MatrixParts other = Decompose(dirty);
  EXPECT_TRUE(Same(Four(clean.t), Four(other.t)));
  EXPECT_TRUE(Same(clean.q, other.q));
  EXPECT_TRUE(Same(clean.u, other.u));
  EXPECT_TRUE(Same(Four(clean.k), Four(other.k)));
  EXPECT_TRUE(Same(clean.f, other.f));
}

// ---------------------------------------------------------------------------
// Rotation times scale, mirrored frames and general stretches

TEST(DecomposeAffine, RotationTimesScaleKeepsTheFactorsInPlace) {
  // The third rotation is the identity. The scales include repeated factors, such as (2, 2, 5) and
  // (4, 4, 4), where u is not unique.
  const Quatf rotations[] = {Unit({0.2f, -0.4f, 0.1f, 0.9f}), Unit({0.5f, 0.5f, -0.1f, 0.7f}), {0, 0, 0, 1}};
  const Vec3f scales[] = {{1, 2, 3}, {3, 0.5f, 2}, {0.01f, 100, 7}, {2, 2, 5}, {4, 4, 4}};
  for (const Quatf& r : rotations) {
    for (const Vec3f& k : scales) {
      SCOPED_TRACE(testing::Message() << "scale " << k.x << ", " << k.y << ", " << k.z);
      const Mat4f a = WithTranslation(Mul(Rot(r), Diag(k.x, k.y, k.z)), 10, -20, 30);
      const MatrixParts p = Decompose(a);
      EXPECT_TRUE(Same(1.0f, p.f));
      const float largest = std::fmax(k.x, std::fmax(k.y, k.z));
      // The factors come back in input order, and the tolerance follows the largest one. For
      // (0.01, 100, 7) it is 2e-4.
      EXPECT_TRUE(Near(Quatf{k.x, k.y, k.z, 1}, Four(p.k), 2e-6f * largest));
      // q is r up to sign.
      const float sign = QuatDot(r, p.q) < 0 ? -1.0f : 1.0f;
      EXPECT_TRUE(Near(r, Quatf{sign * p.q.x, sign * p.q.y, sign * p.q.z, sign * p.q.w}, 2e-6f));
      EXPECT_TRUE(Close(a, Recompose(p)));
    }
  }
}

TEST(DecomposeAffine, MirroredFramesGiveANegativeSign) {
  const Quatf r = Unit({0.3f, 0.1f, -0.6f, 0.7f});
  const Vec3f scales[] = {{-1, 2, 3}, {1, -2, 3}, {1, 2, -3}, {-1, -2, -3}, {-2, -2, 1}, {3, 3, -3}};
  for (const Vec3f& k : scales) {
    SCOPED_TRACE(testing::Message() << "scale " << k.x << ", " << k.y << ", " << k.z);
    const Mat4f a = WithTranslation(Mul(Rot(r), Diag(k.x, k.y, k.z)), 1, 2, 3);
    // f is -1 exactly when the product of the scales is negative. (-2, -2, 1) gives 4 and f = +1,
    // while (3, 3, -3) gives -27 and f = -1.
    const bool negative = k.x * k.y * k.z < 0;
    const MatrixParts p = Decompose(a);
    EXPECT_TRUE(Same(negative ? -1.0f : 1.0f, p.f));
    // Each factor stays positive: the mirroring goes into f alone.
    EXPECT_GT(p.k.x, 0.0f);
    EXPECT_GT(p.k.y, 0.0f);
    EXPECT_GT(p.k.z, 0.0f);
    EXPECT_TRUE(Close(a, Recompose(p)));
    EXPECT_TRUE(Near(1.0f, QuatLength(p.q), 1e-6f));
    EXPECT_TRUE(Near(1.0f, QuatLength(p.u), 1e-6f));
  }
}

TEST(DecomposeAffine, GeneralMatricesRecompose) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-3, 3);
  for (int n = 0; n < 200; ++n) {
    Mat4f a = kIdentity;
    for (int i = 0; i < 12; ++i) a.m[i] = value(random);
    SCOPED_TRACE(n);
    const MatrixParts p = Decompose(a);
    // f follows the sign of the determinant of the 3x3 part. The looser 2e-5 tolerance allows for
    // poorly conditioned random draws.
    EXPECT_TRUE(Same(Det3(a) < 0 ? -1.0f : 1.0f, p.f));
    EXPECT_TRUE(Close(a, Recompose(p), 2e-5f));
  }
}

TEST(PolarDecompose, OrthogonalInputEndsOnTheFirstPass) {
  const Mat4f inputs[] = {kRz90, Diag(-1, 1, 1), Rot(Unit({0.2f, -0.4f, 0.1f, 0.9f})),
                          Rot(Unit({0.9f, 0.1f, 0.3f, -0.2f}))};
  for (const Mat4f& m : inputs) {
    Mat4f q, s;
    int iterations = 0;
    PolarDecompose(m, q, s, &iterations);
    // The reflection diag(-1, 1, 1) also comes back as q itself, with no sign removed, and S is
    // the identity.
    EXPECT_EQ(1, iterations);
    EXPECT_TRUE(Close(m, q));
    EXPECT_TRUE(Close(kIdentity, s));
  }
}

TEST(PolarDecompose, BadlyScaledAndNearlySingularMatricesConverge) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1, 1);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (int n = 0; n < 300; ++n) {
    Mat4f m = kIdentity;
    // Even draws scale each column by 2^e with e in [-20, 20]. Odd draws make row 2 the sum of
    // rows 0 and 1 plus a perturbation below 2^-22.
    if (n % 2 == 0) {
      // Columns of very different lengths.
      for (int c = 0; c < 3; ++c) {
        const int e = exponent(random);
        for (int r = 0; r < 3; ++r) m.m[4 * r + c] = std::ldexp(value(random), e);
      }
    } else {
      // Row 2 almost the sum of rows 0 and 1.
      for (int c = 0; c < 3; ++c) {
        m.m[c] = value(random);
        m.m[4 + c] = value(random);
        m.m[8 + c] = m.m[c] + m.m[4 + c] + std::ldexp(value(random), -22);
      }
    }
    SCOPED_TRACE(n);
    Mat4f q, s;
    int iterations = 0;
    PolarDecompose(m, q, s, &iterations);
    // Staying under the limit shows the iteration converged instead of running out.
    EXPECT_LT(iterations, kMaxPolarIterations);
    Mat4f qt;
    Mat4Transposed(q, qt);
    EXPECT_TRUE(Close(kIdentity, Mul(qt, q), 1e-5f));
    // S is symmetric.
    EXPECT_TRUE(Same(s.m[1], s.m[4]) && Same(s.m[2], s.m[8]) && Same(s.m[6], s.m[9]));
  }
}

// ---------------------------------------------------------------------------
// The steps on their own

TEST(SpectralDecompose, EigenvaluesAndVectorsOfASymmetricMatrix) {
  // The block [[2, 1], [1, 2]] has eigenvalues 1 and 3, and element 10 adds 5. They come back as k
  // = (1, 3, 5) with w = 1.
  const Mat4f s = {{2, 1, 0, 0, 1, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1}};
  Mat4f u;
  const Vec4f k = SpectralDecompose(s, u);
  EXPECT_TRUE(Near(Quatf{1, 3, 5, 1}, Four(k), 1e-6f));
  Mat4f ut;
  Mat4Transposed(u, ut);
  EXPECT_TRUE(Close(s, Mul(Mul(u, Diag(k.x, k.y, k.z)), ut)));
  EXPECT_TRUE(Close(kIdentity, Mul(ut, u)));
  // A diagonal matrix needs no sweep.
  const Vec4f d = SpectralDecompose(Diag(4, -1, 2), u);
  EXPECT_TRUE(Same(Quatf{4, -1, 2, 1}, Four(d)));
  EXPECT_TRUE(Same(kIdentity, u));
}

TEST(QuatFromMatrix, InvertsQuatToMat4) {
  const Quatf cases[] = {Unit({0.2f, -0.4f, 0.1f, 0.9f}), Unit({0.9f, 0.1f, 0.3f, 0.2f}),
                         Unit({-0.1f, 0.8f, 0.3f, 0.1f}), Unit({0.1f, 0.2f, -0.9f, 0.1f})};
  for (const Quatf& q : cases) {
    const Quatf back = QuatFromMatrix(Rot(q));
    const float sign = QuatDot(q, back) < 0 ? -1.0f : 1.0f;
    EXPECT_TRUE(Near(q, Quatf{sign * back.x, sign * back.y, sign * back.z, sign * back.w}, 1e-6f));
  }
  // diag(1, -1, -1) is a half turn about x, so the quaternion is the unit vector on that axis. The
  // next two lines do the same for y and z.
  EXPECT_TRUE(Equal(Quatf{1, 0, 0, 0}, QuatFromMatrix(Diag(1, -1, -1))));
  EXPECT_TRUE(Equal(Quatf{0, 1, 0, 0}, QuatFromMatrix(Diag(-1, 1, -1))));
  EXPECT_TRUE(Equal(Quatf{0, 0, 1, 0}, QuatFromMatrix(Diag(-1, -1, 1))));
  EXPECT_TRUE(Equal(Quatf{0, 0, kH, kH}, QuatFromMatrix(kRz90)));
  // A homogeneous scale in element 15 is divided out.
  Mat4f scaled = Diag(0.25f, 0.25f, 0.25f);
  // Element 15 is 0.25, and dividing the 3x3 diagonal by it gives the identity.
  scaled.m[15] = 0.25f;
  EXPECT_TRUE(Same(Quatf{0, 0, 0, 1}, QuatFromMatrix(scaled)));
}

struct StretchCase {
  const char* name;
  Quatf u;
  Vec3f k;
  // The quaternion CanonicalizeStretch returns. In every case here it is the conjugate of u, so u
  // p is the identity.
  Quatf p;
  // k after the call, reordered to match the new frame.
  Vec3f permuted;
};

// A quarter turn about z swaps the x and y factors: (1, 2, 3) becomes (2, 1, 3). The "all four
// equal" turn cycles them: (1, 2, 3) becomes (3, 1, 2).
const StretchCase kStretchCases[] = {
    {"identity", {0, 0, 0, 1}, {1, 2, 3}, {-0.0f, -0.0f, -0.0f, 1}, {1, 2, 3}},
    {"quarter turn about z", {0, 0, kH, kH}, {1, 2, 3}, {-0.0f, -0.0f, -0.70710677f, 0.70710677f}, {2, 1, 3}},
    {"all four equal", {0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3}, {-0.5f, -0.5f, -0.5f, 0.5f}, {3, 1, 2}},
    {"all four equal, odd parity", {-0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3}, {0.5f, -0.5f, -0.5f, 0.5f}, {2, 3, 1}},
    {"half turn about x", {1, 0, 0, 0}, {1, 2, 3}, {-1, -0.0f, -0.0f, 0}, {1, 2, 3}},
    {"three equal factors", {0.5f, 0.5f, 0.5f, 0.5f}, {2, 2, 2}, {-0.5f, -0.5f, -0.5f, 0.5f}, {2, 2, 2}},
};

TEST(CanonicalizeStretch, PermutationsForDistinctFactors) {
  for (const StretchCase& c : kStretchCases) {
    SCOPED_TRACE(c.name);
    Vec4f k = {c.k.x, c.k.y, c.k.z, 1};
    const Quatf p = CanonicalizeStretch(c.u, k);
    // Same is bit-exact, so the negated zeros in the expected p must match.
    EXPECT_TRUE(Same(c.p, p));
    EXPECT_TRUE(Same(Quatf{c.permuted.x, c.permuted.y, c.permuted.z, 1}, Four(k)));
  }
}

TEST(CanonicalizeStretch, KeepsTheStretchAndBringsUCloserToTheIdentity) {
  const Quatf us[] = {Unit({0.2f, -0.4f, 0.1f, 0.9f}),
                      Unit({0.7f, 0.1f, 0.6f, 0.2f}),
                      Unit({-0.3f, 0.5f, -0.5f, 0.4f}),
                      {0, 0, kH, kH},
                      {kH, 0, 0, kH}};
  const Vec3f ks[] = {{1, 2, 3}, {3, 3, 1}, {3, 1, 3}, {1, 3, 3}, {2, 2, 2}};
  for (const Quatf& u : us) {
    for (const Vec3f& k0 : ks) {
      SCOPED_TRACE(testing::Message() << "u " << u.x << ", " << u.y << ", " << u.z << ", " << u.w << "; k " << k0.x
                                      << ", " << k0.y << ", " << k0.z);
      Vec4f k = {k0.x, k0.y, k0.z, 1};
      const Quatf p = CanonicalizeStretch(u, k);
      Quatf up;
      QuatMultiply(u, p, up);
      Mat4f before, after;
      Mat4Transposed(Rot(u), before);
      Mat4Transposed(Rot(up), after);
      EXPECT_TRUE(
          Close(Mul(Mul(Rot(u), Diag(k0.x, k0.y, k0.z)), before), Mul(Mul(Rot(up), Diag(k.x, k.y, k.z)), after)));
      // A |w| at least as large, with 1e-6 of slack, means u p turns by no more than u did.
      EXPECT_GE(std::fabs(up.w) + 1e-6f, std::fabs(u.w));
    }
  }
}

TEST(InvertMatrixParts, PartsOfTheInverseMatrix) {
  const Mat4f inputs[] = {
      WithTranslation(Mul(Rot(Unit({0.2f, -0.4f, 0.1f, 0.9f})), Diag(1, 2, 3)), 4, -5, 6),
      WithTranslation(Mul(Rot(Unit({0.3f, 0.1f, -0.6f, 0.7f})), Diag(-1, 2, 0.5f)), 1, 2, 3),
      WithTranslation({{2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 0, 0, 0, 1}}, -1, 0, 2),
  };
  for (const Mat4f& a : inputs) {
    MatrixParts inverse;
    InvertMatrixParts(Decompose(a), inverse);
    Mat4f expected;
    Mat4Inverse(a, expected);
    EXPECT_TRUE(Close(expected, Recompose(inverse), 1e-5f));
  }
  // A zero scale factor stays 0.
  MatrixParts inverse;
  // The inverse factors are reciprocals where nonzero and 0 where zero, so (2, 0, 0) gives (0.5,
  // 0, 0). The translation becomes -4 / 2 = -2.
  InvertMatrixParts(Decompose(WithTranslation(Diag(2, 0, 0), 4, 0, 0)), inverse);
  EXPECT_TRUE(Equal(Quatf{0.5f, 0, 0, 1}, Four(inverse.k)));
  EXPECT_TRUE(Near(-2.0f, inverse.t.x, 1e-6f));
}

}  // namespace
