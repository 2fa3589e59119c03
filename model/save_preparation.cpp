// The preparation of an exported model for writing: meshes bound to their
// node, keys in the space of their bone, key times from 0 on.
#include <cfloat>
#include <cmath>

#include "maths/vector_math.h"
#include "model/scene_model.h"

namespace {

// Calls visit(time) for the time of every key of every kind of the track.
template <typename Visit>
void ForEachKeyTime(AnimTrack& track, Visit visit) {
  for (int32_t k = 0; track.positionKeys && k < track.positionKeyCount; ++k) visit(track.positionKeys[k].time);
  for (int32_t k = 0; track.rotationKeys && k < track.rotationKeyCount; ++k) visit(track.rotationKeys[k].time);
  for (int32_t k = 0; track.scaleKeys && k < track.scaleKeyCount; ++k) visit(track.scaleKeys[k].time);
}

template <typename Visit>
void ForEachKeyTime(ModelAnimation& animation, Visit visit) {
  for (int32_t j = 0; animation.tracks && j < animation.trackCount; ++j) {
    ForEachKeyTime(animation.tracks[j], visit);
  }
}

void ToBoneSpace(AnimTrack& track, const NodeTransform& rest) {
  Mat4f rotation;
  QuatToMat4(rest.rotation, rotation);
  for (int32_t k = 0; track.positionKeys && k < track.positionKeyCount; ++k) {
    Vec3f& p = track.positionKeys[k].position;
    const Vec3f relative = {p.x - rest.origin.x, p.y - rest.origin.y, p.z - rest.origin.z};
    InverseTransformPoint(p, relative, rotation);
  }
  Quatf inverse;
  QuatInverse(rest.rotation, inverse);
  for (int32_t k = 0; track.rotationKeys && k < track.rotationKeyCount; ++k) {
    QuatMultiply(inverse, track.rotationKeys[k].rotation, track.rotationKeys[k].rotation);
  }
  for (int32_t k = 0; track.scaleKeys && k < track.scaleKeyCount; ++k) {
    Vec3f& s = track.scaleKeys[k].scale;
    if (rest.scale.x != 0) s.x /= rest.scale.x;
    if (rest.scale.y != 0) s.y /= rest.scale.y;
    if (rest.scale.z != 0) s.z /= rest.scale.z;
  }
}

// The frame of a key time: |time| x rate in single precision. A product
// within 1/1000 of a whole frame is that frame: a time sampled at a frame as
// frame x (1 / rate) can land just below it (23 x (1 / 25) x 25 gives
// 22.999998), and a reader that truncates would take the frame before.
float FrameOfKeyTime(float time, float rate) {
  const float frame = std::fabs(time) * rate;
  const float whole = std::round(frame);
  return std::fabs(frame - whole) <= 0.001f ? whole : frame;
}

}  // namespace

int32_t SceneModel::PrepareForSave() {
  if (BindUnskinnedMeshes() == 0 || MergeMeshes() == 0) return 0;
  ConvertKeysToBoneSpace();
  NormalizeAnimationTimes();
  MakeRotationsContinuous();
  return 1;
}

int32_t SceneModel::BindUnskinnedMeshes() {
  bool bound = true;
  for (int32_t m = 0; bones && meshes && m < meshCount; ++m) {
    ModelMesh& mesh = meshes[m];
    if (mesh.skinned != 0) continue;
    const int32_t bone = FindBoneByKey(mesh.key);
    if (bone < 0) continue;
    for (int32_t v = 0; mesh.vertices && v < mesh.vertexCount; ++v) {
      VertexWeight* weight = mesh.vertices[v].AddWeight();
      if (weight) {
        *weight = {bone, 1.0f};
      } else {
        bound = false;
      }
    }
  }
  for (int32_t m = 0; meshes && m < meshCount; ++m) {
    ModelMesh& mesh = meshes[m];
    for (int32_t v = 0; mesh.vertices && v < mesh.vertexCount; ++v) mesh.vertices[v].NormalizeWeights();
  }
  const int32_t matrices = ComputeBoneMatrices();
  return bound ? matrices : 0;
}

void SceneModel::ConvertKeysToBoneSpace() {
  if (!animations || !bones || boneCount <= 0) return;
  for (int32_t a = 0; a < animationCount; ++a) {
    ModelAnimation& animation = animations[a];
    if (!animation.tracks || animation.trackCount != boneCount) continue;
    for (int32_t j = 0; j < boneCount; ++j) ToBoneSpace(animation.tracks[j], bones[j].transform);
  }
}

void SceneModel::NormalizeAnimationTimes() {
  if (!animations) return;
  for (int32_t a = 0; a < animationCount; ++a) {
    ModelAnimation& animation = animations[a];
    float lo = 0;
    float hi = 0;
    if (animation.tracks && animation.trackCount > 0) {
      lo = FLT_MAX;
      ForEachKeyTime(animation, [&](float time) {
        if (time < lo) lo = time;
        if (time > hi) hi = time;
      });
    }
    if (lo == FLT_MAX) {
      lo = 0;  // no key at all
    } else if (lo < 0) {
      const float shift = lo;
      hi = 0;
      ForEachKeyTime(animation, [&](float& time) {
        time -= shift;
        if (time > hi) hi = time;
      });
      lo = 0;
    }
    if (animation.frameRate == 0) animation.frameRate = 30.0f;
    animation.startFrame = FrameOfKeyTime(lo, animation.frameRate);
    animation.endFrame = FrameOfKeyTime(hi, animation.frameRate);
  }
}
