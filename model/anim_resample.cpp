// Sampling of animation tracks, the key time range of an animation, and the
// resampling of an animation to one key per frame.
#include <cmath>

#include "maths/vector_math.h"
#include "model/counted_array.h"
#include "model/scene_model.h"

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kDefaultFrameRate = 30.0f;

// Where the key search of one key array starts. The first key whose time is
// not below t can only move forward as t grows (a key that is not below t is
// not below any smaller time either), so a search for a time not smaller
// than the last one goes on from the last answer; any other search starts at
// key 0. Either way the answer is that of a scan from key 0.
struct KeyCursor {
  int32_t first = 0;
  float lastTime = 0;
  bool used = false;
};

template <typename Key>
int32_t FirstKeyNotBelow(const Key* keys, int32_t n, float t, KeyCursor& cursor) {
  if (!cursor.used || !(t >= cursor.lastTime)) cursor.first = 0;
  cursor.used = true;
  cursor.lastTime = t;
  int32_t a = cursor.first;
  while (a < n && keys[a].time < t) ++a;
  cursor.first = a;
  return a;
}

Vec3f PositionOf(const PositionKey& key) { return key.position; }
Quatf RotationOf(const RotationKey& key) { return key.rotation; }
Vec3f ScaleOf(const ScaleKey& key) { return key.scale; }

Vec3f LerpVec3(const Vec3f& a, const Vec3f& b, float u) {
  Vec3f out;
  return Vec3Lerp(out, a, b, u);
}
Quatf SlerpQuat(const Quatf& a, const Quatf& b, float u) {
  Quatf out;
  QuatSlerp(a, b, out, u);
  return out;
}

// The value of keys[0, n) at time t: the value of the key found, of the key
// before it, or their interpolation at the fraction of t between their
// times. `fallback` when there are no keys.
template <typename Key, typename Value, typename ValueOf, typename Interpolate>
Value SampleKeys(const Key* keys, int32_t n, float t, KeyCursor& cursor, Value fallback, ValueOf valueOf,
                 Interpolate interpolate) {
  if (!keys || n <= 0) return fallback;
  const int32_t a = FirstKeyNotBelow(keys, n, t, cursor);
  const int32_t lo = a - 1 < 0 ? 0 : a - 1;
  const int32_t hi = a == n ? n - 1 : a;
  if (lo == hi) return valueOf(keys[lo]);
  float d = keys[hi].time - keys[lo].time;
  if (d == 0) d = 1;
  float u = (t - keys[lo].time) / d;
  if (u < 0) {
    u = 0;
  } else if (u > 1) {
    u = 1;
  }
  return interpolate(valueOf(keys[lo]), valueOf(keys[hi]), u);
}

const Vec3f kDefaultPosition = {0, 0, 0};
const Quatf kDefaultRotation = {0, 0, 0, 1};
const Vec3f kDefaultScale = {1, 1, 1};

Vec3f SamplePositionAt(const AnimTrack& track, float t, KeyCursor& cursor) {
  return SampleKeys(track.positionKeys, track.positionKeyCount, t, cursor, kDefaultPosition, PositionOf, LerpVec3);
}
Quatf SampleRotationAt(const AnimTrack& track, float t, KeyCursor& cursor) {
  return SampleKeys(track.rotationKeys, track.rotationKeyCount, t, cursor, kDefaultRotation, RotationOf, SlerpQuat);
}
Vec3f SampleScaleAt(const AnimTrack& track, float t, KeyCursor& cursor) {
  return SampleKeys(track.scaleKeys, track.scaleKeyCount, t, cursor, kDefaultScale, ScaleOf, LerpVec3);
}

// The track, or null for an index outside the track array.
const AnimTrack* TrackAt(const ModelAnimation& animation, int32_t track) {
  if (!animation.tracks || track < 0 || track >= animation.trackCount) return nullptr;
  return &animation.tracks[track];
}

template <typename Key>
void WidenRange(const Key* keys, int32_t n, float& min, float& max) {
  if (!keys) return;
  for (int32_t k = 0; k < n; ++k) {
    const float t = keys[k].time;
    if (t < min) min = t;
    if (t > max) max = t;
  }
}

// One sample of a track.
struct Sample {
  Vec3f position;
  Quatf rotation;
  Vec3f scale;
  float time;
};

// How many frames a resampling takes: the ceiling of last * rate, 0 raised
// to 1. kNoFrames when the ceiling is below 0 (or not a number): the tracks
// then lose their keys. kTooManyFrames above kMaxResampledFrames, infinite
// included.
constexpr int32_t kNoFrames = -1;
constexpr int32_t kTooManyFrames = -2;

int32_t FrameCount(float last, float rate) {
  const float frames = std::ceil(last * rate);
  if (frames > float(kMaxResampledFrames)) return kTooManyFrames;
  if (!(frames >= 0)) return std::isnan(frames) ? kTooManyFrames : kNoFrames;
  const int32_t n = int32_t(frames);
  return n == 0 ? 1 : n;
}

}  // namespace

void ModelAnimation::SamplePosition(int32_t track, float t, Vec3f& out) const {
  const AnimTrack* keys = TrackAt(*this, track);
  KeyCursor cursor;
  out = keys ? SamplePositionAt(*keys, t, cursor) : kDefaultPosition;
}

void ModelAnimation::SampleRotation(int32_t track, float t, Quatf& out) const {
  const AnimTrack* keys = TrackAt(*this, track);
  KeyCursor cursor;
  out = keys ? SampleRotationAt(*keys, t, cursor) : kDefaultRotation;
}

void ModelAnimation::SampleScale(int32_t track, float t, Vec3f& out) const {
  const AnimTrack* keys = TrackAt(*this, track);
  KeyCursor cursor;
  out = keys ? SampleScaleAt(*keys, t, cursor) : kDefaultScale;
}

void ModelAnimation::GetTimeRange(float& min, float& max) const {
  min = kLargestFloat;
  max = -kLargestFloat;
  if (tracks) {
    for (int32_t j = 0; j < trackCount; ++j) {
      const AnimTrack& track = tracks[j];
      WidenRange(track.positionKeys, track.positionKeyCount, min, max);
      WidenRange(track.rotationKeys, track.rotationKeyCount, min, max);
      WidenRange(track.scaleKeys, track.scaleKeyCount, min, max);
    }
  }
  if (min == kLargestFloat || max == -kLargestFloat) {
    min = 0;
    max = 0;
  }
}

int SceneModel::ResampleAnimation(int32_t index) {
  if (!animations || index < 0 || index >= animationCount) return 0;
  ModelAnimation& animation = animations[index];
  const float rate = animation.frameRate == 0 ? kDefaultFrameRate : animation.frameRate;
  const float step = 1.0f / rate;
  float first;
  float last;
  animation.GetTimeRange(first, last);
  const int32_t n = FrameCount(last, rate);
  if (n == kTooManyFrames) return 0;

  Sample* samples = nullptr;
  if (n > 0) {
    samples = static_cast<Sample*>(ModelAllocate(sizeof(Sample) * size_t(n)));
    if (!samples) return 0;
  }
  int result = 1;
  for (int32_t j = 0; animation.tracks && j < animation.trackCount; ++j) {
    AnimTrack& track = animation.tracks[j];
    // Sample in the order of rising time, so that every key search goes on
    // where the last one ended (a negative rate makes the times fall as k
    // grows).
    KeyCursor positions;
    KeyCursor rotations;
    KeyCursor scales;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t k = step < 0 ? n - 1 - i : i;
      const float t = float(k) * step;
      samples[k] = {SamplePositionAt(track, t, positions), SampleRotationAt(track, t, rotations),
                    SampleScaleAt(track, t, scales), t};
    }
    track.FreeAllKeys();
    if (n <= 0) continue;
    if (!track.AllocPositionKeys(n) || !track.AllocRotationKeys(n) || !track.AllocScaleKeys(n)) {
      result = 0;
      break;
    }
    for (int32_t k = 0; k < n; ++k) {
      track.positionKeys[k] = {samples[k].time, samples[k].position};
      track.rotationKeys[k] = {samples[k].time, samples[k].rotation};
      track.scaleKeys[k] = {samples[k].time, samples[k].scale};
    }
  }
  ModelRelease(samples);
  return result;
}

int SceneModel::ResampleAnimations() {
  if (!animations) return 1;
  for (int32_t i = 0; i < animationCount; ++i) ResampleAnimation(i);
  return 1;
}
