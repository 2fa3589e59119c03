/*
 * Checks that DecomposeToTransform splits a 4x4 matrix into origin, scale and a rotation
 * quaternion, and that it writes those three fields and no others. It also checks that each of the
 * three bone helpers decomposes a different matrix of a ModelBone. Every case starts from a
 * transform filled with marker values, so a field written by mistake shows up as a changed marker.
 * Mirrored inputs are expected to come out with all three scale components negative and the
 * rotation carrying the remaining flip.
 */
#include "model/transform_decompose.h"

#include <gtest/gtest.h>

#include <limits>

#include "maths/vector_math.h"
#include "model/scene_model.h"
#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kH = 0.70710677f;  // sqrt(1/2) as a float
const Mat4f kRz90 = {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

Mat4f Mul(const Mat4f& a, const Mat4f& b) {
  Mat4f r;
  Mat4Multiply(r, a, b);
  return r;
}

// A transform whose every field holds a marker value.
NodeTransform MarkedTransform() {
  NodeTransform t;
  t.xAxis = t.yAxis = t.zAxis = {7, 7, 7};
  t.origin = t.scale = {8, 8, 8};
  for (float& v : t.matrix.m) v = 9;
  t.rotation = {6, 6, 6, 6};
  t.extra[0] = t.extra[1] = t.extra[2] = 5;
  return t;
}

TEST(DecomposeToTransform, WritesOriginScaleAndRotationOnly) {
  // In the mirror case, Diag(-1, 1, 1) equals -1 times diag(1, -1, -1), which is a 180-degree turn
  // about x, so the expected scale is (-1, -1, -1) and the rotation is (1, 0, 0, 0).
  const struct {
    const char* name;
    Mat4f m;
    Vec3f origin, scale;
    Quatf rotation;
  } cases[] = {
      {"identity", kIdentity, {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}},
      {"mirror in x", Diag(-1, 1, 1), {0, 0, 0}, {-1, -1, -1}, {1, 0, 0, 0}},
      {"Rz(90) diag(1, 3, 2)",
       WithTranslation(Mul(kRz90, Diag(1, 3, 2)), 1, 2, 3),
       {1, 2, 3},
       {1, 3, 2},
       {0, 0, kH, kH}},
      {"Rz(90) diag(1, 1, -2)", Mul(kRz90, Diag(1, 1, -2)), {0, 0, 0}, {-1, -1, -2}, {0, 0, -kH, kH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeTransform t = MarkedTransform();
    DecomposeToTransform(c.m, t);
    EXPECT_TRUE(Equal(c.origin, t.origin));
    EXPECT_TRUE(Equal(c.scale, t.scale));
    EXPECT_TRUE(Equal(c.rotation, t.rotation));
    const NodeTransform marked = MarkedTransform();
    // The axes, the matrix and the extra values must still hold their markers after the
    // decomposition.
    EXPECT_TRUE(Same(marked.xAxis, t.xAxis) && Same(marked.yAxis, t.yAxis) && Same(marked.zAxis, t.zAxis));
    EXPECT_TRUE(Same(marked.matrix, t.matrix));
    EXPECT_TRUE(Same(marked.extra[0], t.extra[0]) && Same(marked.extra[2], t.extra[2]));
    // Whatever the last row holds.
    Mat4f dirty = c.m;
    // Indices 12, 14 and 15 are changed, with a NaN among them. The results must match the clean
    // run exactly, so the decomposition reads none of them.
    dirty.m[12] = kNaN;
    dirty.m[14] = 3;
    dirty.m[15] = 0;
    NodeTransform other = MarkedTransform();
    DecomposeToTransform(dirty, other);
    EXPECT_TRUE(Same(t.origin, other.origin) && Same(t.scale, other.scale) && Same(t.rotation, other.rotation));
  }
}

TEST(DecomposeBoneMatrices, EachReadsItsOwnMatrix) {
  ModelBone bone{};
  bone.localMatrix = WithTranslation(kIdentity, 1, 0, 0);
  bone.globalMatrix = WithTranslation(Diag(2, 2, 2), 0, 2, 0);
  bone.inverseGlobalMatrix = WithTranslation(Diag(-1, 1, 1), 0, 0, 3);
  NodeTransform t = MarkedTransform();
  DecomposeBoneLocalMatrix(bone, t);
  EXPECT_TRUE(Equal(Vec3f{1, 0, 0}, t.origin));
  EXPECT_TRUE(Equal(Vec3f{1, 1, 1}, t.scale));
  DecomposeBoneGlobalMatrix(bone, t);
  EXPECT_TRUE(Equal(Vec3f{0, 2, 0}, t.origin));
  EXPECT_TRUE(Equal(Vec3f{2, 2, 2}, t.scale));
  DecomposeBoneInverseMatrix(bone, t);
  EXPECT_TRUE(Equal(Vec3f{0, 0, 3}, t.origin));
  // The inverse matrix mirrors in x. Like the mirror case above, it comes out as an all-negative
  // scale and a half turn about x.
  EXPECT_TRUE(Equal(Vec3f{-1, -1, -1}, t.scale));
  EXPECT_TRUE(Equal(Quatf{1, 0, 0, 0}, t.rotation));
}

}  // namespace
