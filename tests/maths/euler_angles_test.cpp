#include "maths/euler_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "maths/vector_math.h"
#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

// Results pass through sines, cosines and arc functions.
constexpr float kTrigTolerance = 2e-6f;

Mat4f Rotation(int axis, float angle) {
  Mat4f r;
  if (axis == 0) Mat4RotationX(r, angle);
  if (axis == 1) Mat4RotationY(r, angle);
  if (axis == 2) Mat4RotationZ(r, angle);
  return r;
}

Mat4f Product(const Mat4f& a, const Mat4f& b, const Mat4f& c) {
  Mat4f r;
  Mat4Multiply(r, a, b);
  Mat4Multiply(r, r, c);
  return r;
}

// The rotation an order code stands for, built from single-axis rotations:
// static frame Rh(c) Rj(b) Ri(a), rotating frame Rh(a) Rj(b) Ri(c).
Mat4f Meaning(int code, float a, float b, float c) {
  const int initial[4] = {0, 1, 2, 0};
  const int next[4] = {1, 2, 0, 1};
  const bool rotating = code & 1, repeated = code & 2;
  const int odd = (code >> 2) & 1;
  const int i = initial[(code >> 3) & 3];
  const int j = next[i + odd];
  const int k = next[i + 1 - odd];
  const int h = repeated ? i : k;
  if (rotating) return Product(Rotation(h, a), Rotation(j, b), Rotation(i, c));
  return Product(Rotation(h, c), Rotation(j, b), Rotation(i, a));
}

Mat4f ToMatrix(const EulerAngles& angles) {
  Mat4f m;
  EulerToMatrix(angles, m);
  return m;
}

TEST(EulerAngles, EveryOrderCodeBothWays) {
  // Middle angles inside the range the conversion back gives: (-pi/2, pi/2)
  // without a repeated axis, (0, pi) with one, and (-pi, 0) with one and odd
  // parity.
  const Vec3f angleSets[] = {{0.3f, 0.5f, 1.1f}, {-2.0f, 1.2f, -0.4f}, {2.9f, 0.05f, -3.0f}};
  for (int code = 0; code < 24; ++code) {
    for (Vec3f a : angleSets) {
      if ((code & 6) == 6) a.y = -a.y;
      SCOPED_TRACE(testing::Message() << "code " << code << ", angles " << a.x << ", " << a.y << ", " << a.z);
      const EulerAngles angles = MakeEulerAngles(a.x, a.y, a.z, code);
      EXPECT_TRUE(Same(float(code), angles.w));
      const Mat4f m = ToMatrix(angles);
      EXPECT_TRUE(Near(Meaning(code, a.x, a.y, a.z), m, kTrigTolerance));

      EulerAngles back;
      MatrixToEulerWithOrder(m, code, back);
      EXPECT_TRUE(Near(a, Vec3f{back.x, back.y, back.z}, 1e-5f));
      EXPECT_TRUE(Same(float(code), back.w));
      EXPECT_TRUE(Near(m, ToMatrix(back), kTrigTolerance));
      Vec3f plain;
      EXPECT_EQ(1, MatrixToEuler(m, plain, code));
      EXPECT_TRUE(Same({back.x, back.y, back.z}, plain));

      Quatf q;
      EulerToQuat(angles, q);
      Mat4f fromQuat;
      QuatToMat4(q, fromQuat);
      EXPECT_TRUE(Near(m, fromQuat, kTrigTolerance));
      QuatToEuler(q, code, back);
      EXPECT_TRUE(Near(a, Vec3f{back.x, back.y, back.z}, 1e-5f));
      EXPECT_TRUE(Same(float(code), back.w));
    }
  }
}

TEST(EulerAngles, StaticXYZQuaternionAgreesWithTheLibraryForm) {
  Quatf general;
  EulerToQuat(MakeEulerAngles(0.3f, -0.5f, 1.1f, kEulerStaticXYZ), general);
  Quatf direct;
  EulerXYZToQuat({0.3f, -0.5f, 1.1f}, direct);
  EXPECT_TRUE(Near(direct, general, kTrigTolerance));
}

TEST(EulerAngles, NamedEntryPoints) {
  Vec3f out;
  // The middle angle is atan2(-0, 1).
  EXPECT_EQ(1, MatrixToEulerXYZ(kIdentity, out));
  EXPECT_TRUE(Same({0, -0.0f, 0}, out));
  EXPECT_EQ(1, MatrixToEulerZXY(Product(Rotation(1, 0.3f), Rotation(0, 0.2f), Rotation(2, 0.1f)), out));
  EXPECT_TRUE(Near({0.1f, 0.2f, 0.3f}, out, kTrigTolerance));
  EXPECT_EQ(1, MatrixToEulerZYX(Product(Rotation(0, 0.3f), Rotation(1, 0.2f), Rotation(2, 0.1f)), out));
  EXPECT_TRUE(Near({0.1f, 0.2f, 0.3f}, out, kTrigTolerance));
  EXPECT_EQ(1, MatrixToEuler(Product(Rotation(2, 0.3f), Rotation(1, 0.2f), Rotation(0, 0.1f)), out, 0));
  EXPECT_TRUE(Near({0.1f, 0.2f, 0.3f}, out, kTrigTolerance));
  // Static X, Y, X (repeated axis).
  EXPECT_EQ(1, MatrixToEuler(Product(Rotation(0, 0.2f), Rotation(1, 0.5f), Rotation(0, 0.1f)), out, 2));
  EXPECT_TRUE(Near({0.1f, 0.5f, 0.2f}, out, kTrigTolerance));
  // Rotating Y, X, Z and rotating X, Y, Z.
  EXPECT_EQ(1, MatrixToEuler(Product(Rotation(1, 0.1f), Rotation(0, 0.2f), Rotation(2, 0.3f)), out, kEulerRotatingYXZ));
  EXPECT_TRUE(Near({0.1f, 0.2f, 0.3f}, out, kTrigTolerance));
  EXPECT_EQ(1, MatrixToEuler(Product(Rotation(0, 0.1f), Rotation(1, 0.2f), Rotation(2, 0.3f)), out, kEulerRotatingXYZ));
  EXPECT_TRUE(Near({0.1f, 0.2f, 0.3f}, out, kTrigTolerance));
}

TEST(EulerAngles, GimbalLockSetsTheThirdAngleToZero) {
  Vec3f out;
  // A quarter turn about Y: cy falls below 2^-19.
  MatrixToEulerXYZ(Rotation(1, kPi / 2), out);
  EXPECT_TRUE(Near({0, kPi / 2, 0}, out, kTrigTolerance));
  EXPECT_TRUE(Same(0.0f, out.z));
  // Rz(0.4) Ry(pi/2) Rx(0.1) folds into one angle about X.
  MatrixToEulerXYZ(Product(Rotation(2, 0.4f), Rotation(1, kPi / 2), Rotation(0, 0.1f)), out);
  EXPECT_TRUE(Near({-0.3f, kPi / 2, 0}, out, 1e-5f));
  EXPECT_TRUE(Same(0.0f, out.z));
  // Static X, Y, X with no turn about Y: the two X angles add up.
  MatrixToEuler(Product(Rotation(0, 0.2f), kIdentity, Rotation(0, 0.3f)), out, 2);
  EXPECT_TRUE(Near({0.5f, 0, 0}, out, kTrigTolerance));
  EXPECT_TRUE(Same(0.0f, out.z));
}

TEST(QuatToEuler, AnyNonZeroLengthAndTheZeroQuaternion) {
  EulerAngles out;
  // Code 5 has odd parity: the angles (0, -0, 0) are negated, then x and z
  // exchanged.
  QuatToEuler({0, 0, 0, 2}, 5, out);
  EXPECT_TRUE(Same({-0.0f, 0, -0.0f, 5}, Quatf{out.x, out.y, out.z, out.w}));
  QuatToEuler({0, 0, 0, 0}, 0, out);
  EXPECT_TRUE(Same({0, -0.0f, 0, 0}, Quatf{out.x, out.y, out.z, out.w}));
  // (0, 0, 2, 2) is a quarter turn about Z.
  QuatToEuler({0, 0, 2, 2}, kEulerStaticXYZ, out);
  EXPECT_TRUE(Near(Vec3f{0, 0, kPi / 2}, Vec3f{out.x, out.y, out.z}, kTrigTolerance));
}

TEST(EulerAngles, OrderCodeStoredAsAFloatIsTruncated) {
  const Mat4f code16 = ToMatrix(MakeEulerAngles(0.3f, 0.5f, 1.1f, 16));
  EXPECT_TRUE(Same(code16, ToMatrix({0.3f, 0.5f, 1.1f, 16.9f})));
  // A code that cannot be converted to an integer counts as code 0.
  const Mat4f code0 = ToMatrix(MakeEulerAngles(0.3f, 0.5f, 1.1f, 0));
  const float unconvertible[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 3e9f, -3e9f};
  for (float w : unconvertible) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(Same(code0, ToMatrix({0.3f, 0.5f, 1.1f, w})));
    Quatf q;
    EulerToQuat({0.3f, 0.5f, 1.1f, w}, q);
    Quatf q0;
    EulerToQuat(MakeEulerAngles(0.3f, 0.5f, 1.1f, 0), q0);
    EXPECT_TRUE(Same(q0, q));
  }
}

TEST(HostRotations, ConversionsKeepTheRotation) {
  Quatf q;
  const double halfAboutY[3] = {0.5, 0, 0};
  HostRotationYXZToQuat(halfAboutY, q);
  EXPECT_TRUE(Near({0, 0.247404f, 0, 0.968912f}, q, 1e-6f));

  const double v[3] = {0.3, -0.2, 0.9};
  const Mat4f yxz = ToMatrix(MakeEulerAngles(0.3f, -0.2f, 0.9f, kEulerRotatingYXZ));
  double out[3];
  HostRotationYXZToStaticXYZ(v, out);
  EXPECT_TRUE(Near(yxz, ToMatrix(MakeEulerAngles(float(out[0]), float(out[1]), float(out[2]), kEulerStaticXYZ)),
                   kTrigTolerance));
  HostRotationXYZToYXZ(v, out);
  const Mat4f xyz = ToMatrix(MakeEulerAngles(0.3f, -0.2f, 0.9f, kEulerRotatingXYZ));
  EXPECT_TRUE(Near(xyz, ToMatrix(MakeEulerAngles(float(out[0]), float(out[1]), float(out[2]), kEulerRotatingYXZ)),
                   kTrigTolerance));
  // The output may be the input array.
  double inPlace[3] = {0.3, -0.2, 0.9};
  HostRotationXYZToYXZ(inPlace, inPlace);
  EXPECT_EQ(out[0], inPlace[0]);
  EXPECT_EQ(out[1], inPlace[1]);
  EXPECT_EQ(out[2], inPlace[2]);
}

}  // namespace
