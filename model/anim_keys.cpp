// Animation keys: whether a track has any, rotation continuity and sorting by
// time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "maths/vector_math.h"
#include "model/scene_model.h"

namespace {

// Strict weak order on key times for the sorts: ascending, NaN last, so that
// a stable sort keeps keys of equal time in their order.
template <typename Key>
void SortByTime(Key* keys, int32_t count) {
  if (!keys || count <= 1) return;
  std::stable_sort(keys, keys + count, [](const Key& a, const Key& b) {
    return !std::isnan(a.time) && (std::isnan(b.time) || a.time < b.time);
  });
}

}  // namespace

int CompareKeyTime(const void* a, const void* b) {
  float ta;
  float tb;
  std::memcpy(&ta, a, sizeof ta);
  std::memcpy(&tb, b, sizeof tb);
  return ta > tb ? 1 : -1;
}

int AnimTrack::HasKeys() const { return positionKeyCount > 0 || rotationKeyCount > 0 || scaleKeyCount > 0 ? 1 : 0; }

void AnimTrack::MakeRotationsContinuous() {
  if (!rotationKeys) return;
  for (int32_t k = 1; k < rotationKeyCount; ++k) {
    Quatf& q = rotationKeys[k].rotation;
    if (QuatDot(rotationKeys[k - 1].rotation, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
  }
}

void ModelAnimation::MakeRotationsContinuous() {
  if (!tracks) return;
  for (int32_t j = 0; j < trackCount; ++j) tracks[j].MakeRotationsContinuous();
}

void SceneModel::MakeRotationsContinuous() {
  if (!animations) return;
  for (int32_t i = 0; i < animationCount; ++i) animations[i].MakeRotationsContinuous();
}

void AnimTrack::SortPositionKeys() { SortByTime(positionKeys, positionKeyCount); }
void AnimTrack::SortRotationKeys() { SortByTime(rotationKeys, rotationKeyCount); }
void AnimTrack::SortScaleKeys() { SortByTime(scaleKeys, scaleKeyCount); }
