// The conversion between host matrices and model transforms: the handedness
// rule on the cases that show each of its branches, and the round trips the
// importer and the exporter rely on.
#include "host/transform/transform_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "maths/vector_math.h"
#include "tests/maths/math_test_support.h"

using mathtest::Near;
using mathtest::Same;

namespace {

constexpr float kTol = 1e-6f;
constexpr float kHalfRoot2 = 0.70710677f;

// A transform whose every field holds a marker, so that a test sees which
// fields a conversion leaves alone.
NodeTransform Marked() {
  NodeTransform t;
  t.Reset();
  t.xAxis = {7, 7, 7};
  t.yAxis = {8, 8, 8};
  t.zAxis = {9, 9, 9};
  for (float& v : t.matrix.m) v = 5.0f;
  t.extra[0] = t.extra[1] = t.extra[2] = 3.0f;
  return t;
}

::testing::AssertionResult NearMatrix(const Matrix& e, const Matrix& a, double tol) {
  const Vector* ev[4] = {&e.off, &e.v1, &e.v2, &e.v3};
  const Vector* av[4] = {&a.off, &a.v1, &a.v2, &a.v3};
  const char* names[4] = {"off", "v1", "v2", "v3"};
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(ev[i]->x - av[i]->x) > tol || std::fabs(ev[i]->y - av[i]->y) > tol ||
        std::fabs(ev[i]->z - av[i]->z) > tol) {
      return ::testing::AssertionFailure()
             << names[i] << ": expected (" << ev[i]->x << ", " << ev[i]->y << ", " << ev[i]->z << "), got (" << av[i]->x
             << ", " << av[i]->y << ", " << av[i]->z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct BoneCase {
  const char* what;
  Matrix host;
  Vec3f origin;
  Vec3f scale;
  Quatf rotation;
  bool exact;  // compare bit patterns (negated zeros included)
};

const BoneCase kBoneCases[] = {
    {"identity: both z values become negated zeros",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {0, 0, -0.0f},
     {1, 1, 1},
     {0, 0, -0.0f, 1},
     true},
    {"offset: z negated", {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, -3}, {1, 1, 1}, {0, 0, -0.0f, 1}, true},
    {"quarter turn about z: the quaternion's z negated",
     {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
     {0, 0, -0.0f},
     {1, 1, 1},
     {0, 0, kHalfRoot2, kHalfRoot2},
     false},
    {"mirrored frame: all three scales negated together",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
     {0, 0, -0.0f},
     {-1, -1, -1},
     {0, 0, -1, 0},
     false},
    {"uniform scale with a turn",
     {{4, -5, 6}, {0, 2, 0}, {-2, 0, 0}, {0, 0, 2}},
     {4, -5, -6},
     {2, 2, 2},
     {0, 0, kHalfRoot2, kHalfRoot2},
     false},
};

TEST(TransformConversion, HostMatrixToBoneTransformAndBack) {
  for (const BoneCase& c : kBoneCases) {
    SCOPED_TRACE(c.what);
    NodeTransform t = Marked();
    const NodeTransform before = t;
    MatrixToTransform(c.host, t);
    if (c.exact) {
      EXPECT_TRUE(Same(c.origin, t.origin));
      EXPECT_TRUE(Same(c.scale, t.scale));
      EXPECT_TRUE(Same(c.rotation, t.rotation));
    } else {
      EXPECT_TRUE(Near(c.origin, t.origin, kTol));
      EXPECT_TRUE(Near(c.scale, t.scale, kTol));
      EXPECT_TRUE(Near(c.rotation, t.rotation, kTol));
    }
    // The axes, the matrix and the extra floats keep what they held.
    EXPECT_TRUE(Same(before.xAxis, t.xAxis));
    EXPECT_TRUE(Same(before.yAxis, t.yAxis));
    EXPECT_TRUE(Same(before.zAxis, t.zAxis));
    EXPECT_TRUE(Same(before.matrix, t.matrix));
    EXPECT_TRUE(Same(Vec3f{3, 3, 3}, Vec3f{t.extra[0], t.extra[1], t.extra[2]}));

    // Each of these frames is carried both ways: the host matrix comes back.
    Matrix back;
    TransformToMatrix(t, back);
    EXPECT_TRUE(NearMatrix(c.host, back, 1e-6));
  }
}

TEST(TransformConversion, RotationsWithUniformScaleComeBack) {
  // Rotations about tilted axes, mirrored or not, with a uniform scale.
  const Vec3f angles[] = {{0.3f, -1.1f, 2.0f}, {1.5f, 0.2f, -0.7f}, {-2.9f, 1.0f, 0.4f}};
  for (const Vec3f& a : angles) {
    for (float s : {1.0f, 0.5f, -3.0f}) {
      Quatf q;
      EulerXYZToQuat(a, q);
      Mat4f r;
      QuatToMat4(q, r);
      Matrix host{{1.5, -2.0, 0.25}, {}, {}, {}};
      Vector* axes[3] = {&host.v1, &host.v2, &host.v3};
      for (int row = 0; row < 3; ++row) {
        *axes[row] = {r.m[row * 4] * s, r.m[row * 4 + 1] * s, r.m[row * 4 + 2] * s};
      }
      NodeTransform t = Marked();
      MatrixToTransform(host, t);
      Matrix back;
      TransformToMatrix(t, back);
      EXPECT_TRUE(NearMatrix(host, back, 1e-5)) << "scale " << s;
    }
  }
}

TEST(TransformConversion, LightsKeepTheirOrientationInTheMatrix) {
  NodeTransform t = Marked();
  const Matrix identity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  MatrixToTransformWithAxes(identity, t);
  EXPECT_TRUE(Same(Vec3f{0, 0, 0}, t.xAxis));
  EXPECT_TRUE(Same(Vec3f{0, 0, 0}, t.yAxis));
  EXPECT_TRUE(Same(Vec3f{0, 0, 0}, t.zAxis));
  EXPECT_TRUE(Same(Quatf{0, 0, 0, 0}, t.rotation));
  // Column 2 is the negated z direction; columns 0 and 1 rebuilt around it.
  EXPECT_TRUE(Near(Vec3f{-1, 0, 0}, Vec3f{t.matrix.m[0], t.matrix.m[4], t.matrix.m[8]}, kTol));
  EXPECT_TRUE(Near(Vec3f{0, 1, 0}, Vec3f{t.matrix.m[1], t.matrix.m[5], t.matrix.m[9]}, kTol));
  EXPECT_TRUE(Near(Vec3f{0, 0, -1}, Vec3f{t.matrix.m[2], t.matrix.m[6], t.matrix.m[10]}, kTol));
  EXPECT_TRUE(Same(Vec3f{3, 3, 3}, Vec3f{t.extra[0], t.extra[1], t.extra[2]}));

  // Saved and read back, the light is where it was.
  Matrix back;
  TransformToMatrixNormalized(t, back);
  EXPECT_TRUE(NearMatrix(identity, back, 1e-6));

  // A light carries its place and the direction it shines in (its z axis);
  // the turn about that axis is rebuilt, not carried.
  const Matrix turned{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  MatrixToTransformWithAxes(turned, t);
  TransformToMatrixNormalized(t, back);
  EXPECT_TRUE(NearMatrix({turned.off, back.v1, back.v2, turned.v3}, back, 1e-6));
  const Matrix rolled{{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  MatrixToTransformWithAxes(rolled, t);
  TransformToMatrixNormalized(t, back);
  EXPECT_TRUE(NearMatrix(identity, back, 1e-6));
}

TEST(TransformConversion, NormalizedIgnoresScaleAndRotation) {
  NodeTransform t;
  t.Reset();
  t.origin = {1, 2, 3};
  t.scale = {2, 2, 2};
  t.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
  Matrix m;
  TransformToMatrixNormalized(t, m);
  // The identity held in the matrix turns into the host frame with its z
  // mirrored back: unit axes, scale and rotation unread.
  const Matrix expected{{1, 2, -3}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  EXPECT_TRUE(NearMatrix(expected, m, 1e-6));
}

}  // namespace
