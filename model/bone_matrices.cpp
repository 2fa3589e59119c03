// The bone matrices and the bones' lengths.
#include "maths/vector_math.h"
#include "model/scene_model.h"

namespace {

constexpr Mat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

Vec3f TranslationOf(const Mat4f& m) { return {m.m[3], m.m[7], m.m[11]}; }

// T(origin) R(rotation) S(scale).
void LocalMatrix(const NodeTransform& transform, Mat4f& out) {
  QuatToMat4(transform.rotation, out);
  out.m[3] = transform.origin.x;
  out.m[7] = transform.origin.y;
  out.m[11] = transform.origin.z;
  Mat4f scale = kIdentity;
  scale.m[0] = transform.scale.x;
  scale.m[5] = transform.scale.y;
  scale.m[10] = transform.scale.z;
  Mat4MultiplyAffine(out, out, scale);
}

}  // namespace

// One pass in array order: a bone's parent is expected before it. A parent
// stored after its child still holds the identity when the child is reached,
// so that child's global matrix is its local one.
int32_t SceneModel::ComputeBoneMatrices() {
  if (!bones) return 1;
  for (int32_t j = 0; j < boneCount; ++j) {
    bones[j].globalMatrix = kIdentity;
    LocalMatrix(bones[j].transform, bones[j].localMatrix);
  }
  for (int32_t j = 0; j < boneCount; ++j) {
    ModelBone& bone = bones[j];
    const int32_t p = bone.parent;
    if (p < 0) {
      bone.globalMatrix = bone.localMatrix;
    } else if (p != j && p < boneCount) {
      Mat4MultiplyAffine(bone.globalMatrix, bones[p].globalMatrix, bone.localMatrix);
    }
  }
  for (int32_t j = 0; j < boneCount; ++j) Mat4Inverse(bones[j].globalMatrix, bones[j].inverseGlobalMatrix);
  ComputeBoneLengths();
  return 1;
}

void SceneModel::ComputeBoneLengths() {
  if (!bones) return;
  for (int32_t j = 0; j < boneCount; ++j) {
    ModelBone& bone = bones[j];
    bone.length = 0;
    const int32_t p = bone.parent;
    if (p >= 0 && p < boneCount) {
      bone.length = Vec3Distance(TranslationOf(bones[p].globalMatrix), TranslationOf(bone.globalMatrix));
    }
  }
}
