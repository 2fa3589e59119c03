/*
 * Tests ComputeBoneMatrices, which turns each bone's origin, rotation quaternion and scale into a
 * local matrix, chains it onto its parent's global matrix, inverts the result, and sets the bone's
 * length to the distance between its global origin and its parent's. Matrices are compared as
 * sixteen floats with the translation in elements 3, 7 and 11. Each test builds bones through
 * AddBone, runs the computation once and checks elements within kTolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maths/vector_math.h"
#include "model/scene_model.h"
#include "tests/maths/math_test_support.h"
#include "tests/support/model_scope.h"

namespace {

using Model = ScopedModel;
using mathtest::kIdentity;

constexpr float kTolerance = 1e-6f;
const float kHalfSqrt2 = std::sqrt(0.5f);

void ExpectMatrix(const Mat4f& actual, const Mat4f& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], kTolerance) << "element " << i;
}

// Keeps elements 3, 7 and 11, the translation, and zeroes the rest, including element 15, so only
// where a bone sits is compared.
Mat4f Translation(const Mat4f& m) { return {{0, 0, 0, m.m[3], 0, 0, 0, m.m[7], 0, 0, 0, m.m[11], 0, 0, 0, 0}}; }

TEST(ComputeBoneMatrices, ScaledRootAndItsInverse) {
  Model m;
  ModelBone* bone = m.AddBone(-1);
  ASSERT_NE(bone, nullptr);
  bone->transform.origin = {1, 2, 3};
  bone->transform.scale = {2, 2, 2};
  EXPECT_EQ(m.ComputeBoneMatrices(), 1);
  const Mat4f expected = {{2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}};
  ExpectMatrix(m.bones[0].localMatrix, expected);
  ExpectMatrix(m.bones[0].globalMatrix, expected);
  // Undoing scale 2 and then shift (1, 2, 3) means halving and shifting by minus half the origin,
  // giving -0.5, -1 and -1.5.
  ExpectMatrix(m.bones[0].inverseGlobalMatrix, {{0.5f, 0, 0, -0.5f, 0, 0.5f, 0, -1, 0, 0, 0.5f, -1.5f, 0, 0, 0, 1}});
  EXPECT_EQ(m.bones[0].length, 0.0f);
}

TEST(ComputeBoneMatrices, LocalIsTranslationThenRotationThenScale) {
  Model m;
  ModelBone* bone = m.AddBone(-1);
  bone->transform.origin = {1, 0, 0};
  bone->transform.rotation = {0, 0, kHalfSqrt2, kHalfSqrt2};  // 90 degrees about z
  bone->transform.scale = {2, 3, 4};
  m.ComputeBoneMatrices();
  // Columns: x axis to (0, 2, 0), y axis to (-3, 0, 0), z axis stays 4.
  ExpectMatrix(m.bones[0].localMatrix, {{0, -3, 0, 1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}});
}

TEST(ComputeBoneMatrices, ChildrenFollowTheirParentsGlobalMatrix) {
  Model m;
  m.AddBone(-1)->transform.origin = {0, 0, 1};
  m.bones[0].transform.rotation = {0, 0, kHalfSqrt2, kHalfSqrt2};
  m.AddBone(0)->transform.origin = {1, 0, 0};
  m.AddBone(1)->transform.origin = {0, 2, 0};
  m.ComputeBoneMatrices();
  // Bone 1's offset (1, 0, 0) is turned by the root's 90 degrees about z to (0, 1, 0) and then
  // moved by the root's (0, 0, 1), giving (0, 1, 1).
  ExpectMatrix(Translation(m.bones[1].globalMatrix), {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}});
  // Bone 2 inherits the same turn, so its (0, 2, 0) becomes (-2, 0, 0) and it lands at (-2, 1, 1);
  // its length is the 2 between it and bone 1.
  ExpectMatrix(Translation(m.bones[2].globalMatrix), {{0, 0, 0, -2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}});
  EXPECT_NEAR(m.bones[1].length, 1.0f, kTolerance);
  EXPECT_NEAR(m.bones[2].length, 2.0f, kTolerance);
  Mat4f product;
  Mat4Multiply(product, m.bones[2].globalMatrix, m.bones[2].inverseGlobalMatrix);
  ExpectMatrix(product, kIdentity);
}

TEST(ComputeBoneMatrices, ParentsThatAreNotBeforeTheirChild) {
  struct Case {
    const char* label;
    int32_t parent;  // of bone 0, in a list of three bones
    bool globalIsLocal;
  } cases[] = {
      {"parent stored after the child", 1, true},
      {"parent is the bone itself", 0, false},
      {"parent beyond the list", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Model m;
    for (int i = 0; i < 3; ++i) {
      m.AddBone(-1)->transform.origin = {float(i + 1), 0, 0};
    }
    m.bones[0].parent = c.parent;
    m.ComputeBoneMatrices();
    // A parent later in the list leaves bone 0's global matrix equal to its local one, while a
    // parent that is the bone itself or out of range leaves it the identity.
    const Mat4f& expected = c.globalIsLocal ? m.bones[0].localMatrix : kIdentity;
    ExpectMatrix(m.bones[0].globalMatrix, expected);
    if (!c.globalIsLocal) ExpectMatrix(m.bones[0].inverseGlobalMatrix, kIdentity);
    // Bone 1 is at (2, 0, 0), bone 0 at (1, 0, 0) or at the origin.
    EXPECT_NEAR(m.bones[0].length, c.parent == 1 ? 1.0f : 0.0f, kTolerance);
  }
}

TEST(ComputeBoneMatrices, ASingularGlobalMatrixHasTheIdentityAsInverse) {
  Model m;
  m.AddBone(-1)->transform.scale = {0, 0, 0};
  m.bones[0].transform.origin = {4, 5, 6};
  m.ComputeBoneMatrices();
  // Zero scale makes the global matrix singular, so the identity is stored as its inverse.
  ExpectMatrix(m.bones[0].inverseGlobalMatrix, kIdentity);

  Model none;
  // A model with no bones still reports success.
  EXPECT_EQ(none.ComputeBoneMatrices(), 1);
}

}  // namespace
