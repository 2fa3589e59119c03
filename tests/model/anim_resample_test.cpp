/*
 * Tests for sampling an animation's tracks at a given time, finding its time range, and resampling
 * every track to evenly spaced frames. AnimationWithPositions builds one-track animations whose
 * position x values tag the keys, and ExpectFrames checks the resampled key counts and times. The
 * cases cover clamping before the first key and after the last, lookup over unsorted keys, frame
 * counts with rounding, negative rates and overflow, defaults for kinds without keys, and what is
 * left after a failed allocation. A randomised test ties resampling to SamplePosition,
 * SampleRotation and SampleScale by requiring identical bytes at every frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Used for the infinite frame-rate cases.
const float kInf = std::numeric_limits<float>::infinity();

void ExpectVec(const Vec3f& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

// For interpolated values that are not exact in floats.
void ExpectNear(const Vec3f& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

// Compares bytes, so −0 and +0 differ and frame times must match exactly.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An animation with one track of position keys (times[i], (values[i], 0, 0)).
ModelAnimation& AnimationWithPositions(SceneModel& m, float rate, const std::vector<float>& times,
                                       const std::vector<float>& values = {}) {
  ModelAnimation& a = *m.AddAnimation();
  a.frameRate = rate;
  AnimTrack& t = *a.AddTrack();
  for (size_t i = 0; i < times.size(); ++i) {
    // When no values are given, key i's x is i, so later checks can tell the keys apart.
    t.AddPositionKey(times[i], {i < values.size() ? values[i] : float(i), 0, 0});
  }
  return a;
}

// ---- sampling one track ------------------------------------------------------

TEST(TrackSampling, PositionsAtTimes) {
  struct Case {
    const char* what;
    std::vector<float> times;
    std::vector<float> values;
    float t;
    float x;
  } cases[] = {
      {"before the first key: its value", {1, 2}, {10, 20}, 0, 10},
      {"on the first key", {1, 2}, {10, 20}, 1, 10},
      {"between two keys", {1, 2}, {10, 20}, 1.25f, 12.5f},
      {"on a later key", {1, 2}, {10, 20}, 2, 20},
      {"after the last key: its value", {1, 2}, {10, 20}, 5, 20},
      {"a single key", {3}, {7}, -1, 7},
      {"two keys of one time: the first of them ends the span", {0, 0.5f, 0.5f}, {0, 4, 8}, 0.25f, 2},
      {"at the repeated time: the first of them", {0, 0.5f, 0.5f}, {0, 4, 8}, 0.5f, 4},
      {"after the repeated time: the last key", {0, 0.5f, 0.5f}, {0, 4, 8}, 0.6f, 8},
      // Keys are not sorted: the first key in array order that is not below t.
      {"unsorted: the first key not below t", {0, 1, 0.5f}, {0, 10, 20}, 0.75f, 7.5f},
      {"unsorted: below a later, smaller key", {0, 1, 0.5f}, {0, 10, 20}, 0.25f, 2.5f},
      {"unsorted: past every key, the last in array order", {0, 1, 0.5f}, {0, 10, 20}, 2, 20},
  };
  // Between keys the result is linear: t = 1.25 between (1, 10) and (2, 20) gives 12.5. With
  // unsorted times {0, 1, 0.5} and t = 0.75, key 1 (time 1) is the first key not below t, so the
  // span runs from key 0 and gives 7.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedModel m;
    const ModelAnimation& a = AnimationWithPositions(m, 30, c.times, c.values);
    Vec3f out{9, 9, 9};
    // SamplePosition takes the track index, the time and the output. out starts at 9s, so an
    // untouched output would fail.
    a.SamplePosition(0, c.t, out);
    ExpectVec(out, c.x, 0, 0);
  }
}

TEST(TrackSampling, RotationsAndScales) {
  ScopedModel m;
  ModelAnimation& a = *m.AddAnimation();
  AnimTrack& t = *a.AddTrack();
  const float s = std::sqrt(0.5f);
  t.AddRotationKey(0, {0, 0, 0, 1});
  t.AddRotationKey(1, {0, 0, s, s});  // 90 degrees about z
  t.AddScaleKey(0, {1, 1, 1});
  t.AddScaleKey(2, {3, 5, 7});

  Quatf q;
  // Halfway between the identity and 90 degrees about z is 45 degrees, so z = sin(π/8) and w =
  // cos(π/8).
  a.SampleRotation(0, 0.5f, q);  // 45 degrees about z
  EXPECT_NEAR(q.z, std::sin(0.3926991), 1e-6);
  EXPECT_NEAR(q.w, std::cos(0.3926991), 1e-6);
  EXPECT_EQ(q.x, 0);
  a.SampleRotation(0, 4, q);
  // Past the last key, the last rotation comes back with the same bits, not renormalised.
  EXPECT_TRUE(SameBits(q.z, s) && SameBits(q.w, s));

  Vec3f v;
  a.SampleScale(0, 1, v);
  // Halfway from (1, 1, 1) to (3, 5, 7) at t = 1 gives (2, 3, 4).
  ExpectVec(v, 2, 3, 4);
  a.SamplePosition(0, 1, v);  // no position keys
  ExpectVec(v, 0, 0, 0);
}

TEST(TrackSampling, MissingTrackGivesDefaults) {
  ScopedModel m;
  ModelAnimation& a = *m.AddAnimation();
  AnimTrack& t = *a.AddTrack();
  t.AddPositionKey(0, {5, 5, 5});
  t.AddRotationKey(0, {1, 0, 0, 0});
  t.AddScaleKey(0, {5, 5, 5});
  ModelAnimation& noTracks = *m.AddAnimation();
  // Index 1 is past the one track, -1 before it; the second animation has no
  // track array at all.
  for (int32_t index : {1, -1, INT32_MIN}) {
    for (const ModelAnimation* anim : {&m.animations[0], &noTracks}) {
      SCOPED_TRACE(index);
      Vec3f p{9, 9, 9};
      Quatf q{9, 9, 9, 9};
      Vec3f s{9, 9, 9};
      anim->SamplePosition(index, 0, p);
      anim->SampleRotation(index, 0, q);
      anim->SampleScale(index, 0, s);
      ExpectVec(p, 0, 0, 0);
      EXPECT_EQ(q.w, 1);
      EXPECT_EQ(q.x, 0);
      ExpectVec(s, 1, 1, 1);
    }
  }
}

// ---- the time range ----------------------------------------------------------

TEST(AnimationTimeRange, Cases) {
  struct Case {
    const char* what;
    std::vector<float> positionTimes;
    std::vector<float> rotationTimes;
    std::vector<float> scaleTimes;
    float min, max;
  } cases[] = {
      {"no keys", {}, {}, {}, 0, 0},
      {"one key", {2}, {}, {}, 2, 2},
      {"over all three kinds", {1, 2}, {-0.5f}, {3}, -0.5f, 3},
      {"all negative: the max stays negative", {-2, -1.5f}, {-1}, {}, -2, -1},
      {"a time that is not a number is passed over", {kNaN, 1}, {}, {kNaN}, 1, 1},
  };
  // The empty first track must not affect the range.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedModel m;
    ModelAnimation& a = *m.AddAnimation();
    a.AddTrack();  // an empty track first
    AnimTrack& t = *a.AddTrack();
    for (float time : c.positionTimes) t.AddPositionKey(time, {0, 0, 0});
    for (float time : c.rotationTimes) t.AddRotationKey(time, {0, 0, 0, 1});
    for (float time : c.scaleTimes) t.AddScaleKey(time, {1, 1, 1});
    // Both outputs start at 99, so any value left untouched would fail. The all-negative case
    // shows that max does not start from 0.
    float min = 99;
    float max = 99;
    a.GetTimeRange(min, max);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
  }
  ScopedModel m;
  float min = 99;
  float max = 99;
  // With no track array the range is 0 to 0.
  m.AddAnimation()->GetTimeRange(min, max);  // no track array
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
}

// ---- resampling --------------------------------------------------------------

// The keys of every kind of every track of animation 0: n of each, at
// k * (1 / rate).
void ExpectFrames(const SceneModel& m, int32_t n, float rate) {
  const ModelAnimation& a = m.animations[0];
  // Times are compared bit for bit against k·(1/rate), so the resampler must produce each time
  // this way rather than by adding the step repeatedly.
  const float step = 1.0f / rate;
  for (int32_t j = 0; j < a.trackCount; ++j) {
    const AnimTrack& t = a.tracks[j];
    ASSERT_EQ(t.positionKeyCount, n) << j;
    ASSERT_EQ(t.rotationKeyCount, n) << j;
    ASSERT_EQ(t.scaleKeyCount, n) << j;
    for (int32_t k = 0; k < n; ++k) {
      const float time = float(k) * step;
      EXPECT_TRUE(SameBits(t.positionKeys[k].time, time)) << k;
      EXPECT_TRUE(SameBits(t.rotationKeys[k].time, time)) << k;
      EXPECT_TRUE(SameBits(t.scaleKeys[k].time, time)) << k;
    }
  }
}

TEST(Resampling, FrameCounts) {
  struct Case {
    const char* what;
    float rate;
    std::vector<float> times;
    int result;
    int32_t frames;  // -1: the track ends without keys; -2: keys unchanged
  } cases[] = {
      {"a whole end: the last key's frame is not sampled", 30, {0, 1}, 1, 30},
      {"a fractional end: rounded up", 30, {0, 1.01f}, 1, 31},
      {"one key at 0", 30, {0}, 1, 1},
      {"no keys", 30, {}, 1, 1},
      {"rate 0 counts as 30", 0, {0, 1}, 1, 30},
      {"an end less than one frame below 0", 30, {-1, -0.01f}, 1, 1},
      {"every key below 0: no keys left", 30, {-2, -1}, 1, -1},
      {"a negative rate with a positive end", -10, {0, 1}, 1, -1},
      {"a negative rate with a negative end", -10, {-1, -0.45f}, 1, 5},
      {"more frames than allowed", 30, {0, 559241.0f}, 0, -2},
      {"beyond the int32 range", 30, {0, 1e30f}, 0, -2},
      {"the largest time", 30, {0, 3.4028235e38f}, 0, -2},
      {"a product below the float range", 30, {-3e38f}, 1, -1},
      {"a rate that is not a number", kNaN, {0, 1}, 0, -2},
      {"an infinite rate", kInf, {0, 1}, 0, -2},
      {"an infinite rate and a 0 end", kInf, {-1, 0}, 0, -2},
  };
  // At 30 fps an end of 1 gives 30 frames, from 0 to 29/30, and an end of 1.01 gives 30.3, rounded
  // up to 31. At −10 fps an end of −0.45 gives 4.5, so there are 5 frames at 0, −0.1 … −0.4. Cases
  // that return 0 leave every key as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedModel m;
    AnimationWithPositions(m, c.rate, c.times);
    // A second track whose key lies within the range of the first one's.
    m.animations[0].AddTrack()->AddScaleKey(c.times.empty() ? 0 : c.times[0], {2, 2, 2});
    ASSERT_EQ(m.ResampleAnimation(0), c.result);
    const ModelAnimation& a = m.animations[0];
    // frameRate is left as given, even when 0 is treated as 30.
    EXPECT_TRUE(SameBits(a.frameRate, c.rate));
    EXPECT_EQ(a.trackCount, 2);
    if (c.frames == -2) {
      EXPECT_EQ(a.tracks[0].positionKeyCount, int32_t(c.times.size()));
      EXPECT_EQ(a.tracks[1].scaleKeyCount, 1);
      EXPECT_EQ(a.tracks[1].positionKeyCount, 0);
    } else if (c.frames == -1) {
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(a.tracks[j].HasKeys(), 0);
        EXPECT_EQ(a.tracks[j].positionKeys, nullptr);
        EXPECT_EQ(a.tracks[j].scaleKeys, nullptr);
      }
    } else {
      ExpectFrames(m, c.frames, c.rate == 0 ? 30 : c.rate);
    }
  }
}

TEST(Resampling, SampledValues) {
  ScopedModel m;
  ModelAnimation& a = AnimationWithPositions(m, 10, {0.5f, 1.0f}, {2, 4});
  a.AddTrack();  // a track without keys
  ASSERT_EQ(m.ResampleAnimation(0), 1);
  // An end of 1 at 10 fps gives 10 frames, at 0 to 0.9.
  ExpectFrames(m, 10, 10);
  const AnimTrack& t = a.tracks[0];
  // Frames at or before 0.5 clamp to the first key's 2. At 0.7 the value is 2 + 0.4·2 = 2.8, and
  // at 0.9 it is 3.6.
  for (int k = 0; k <= 5; ++k) ExpectVec(t.positionKeys[k].position, 2, 0, 0);
  ExpectNear(t.positionKeys[7].position, 2.8f, 0, 0);
  ExpectNear(t.positionKeys[9].position, 3.6f, 0, 0);
  // Kinds without keys get their defaults, on every frame.
  for (const AnimTrack* track : {&a.tracks[0], &a.tracks[1]}) {
    for (int k = 0; k < 10; ++k) {
      const Quatf& q = track->rotationKeys[k].rotation;
      EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1) << k;
      ExpectVec(track->scaleKeys[k].scale, 1, 1, 1);
    }
  }
  for (int k = 0; k < 10; ++k) ExpectVec(a.tracks[1].positionKeys[k].position, 0, 0, 0);
}

TEST(Resampling, SingleKeyIsCopied) {
  ScopedModel m;
  ModelAnimation& a = *m.AddAnimation();
  AnimTrack& t = *a.AddTrack();
  t.AddRotationKey(0, {0.6f, 0, 0, 0.8f});
  ASSERT_EQ(m.ResampleAnimation(0), 1);
  // One key at time 0 gives one frame. The rotation is copied, and position and scale get their
  // defaults.
  ExpectFrames(m, 1, 30);
  const Quatf& q = t.rotationKeys[0].rotation;
  EXPECT_TRUE(q.x == 0.6f && q.y == 0 && q.z == 0 && q.w == 0.8f);
  ExpectVec(t.positionKeys[0].position, 0, 0, 0);
  ExpectVec(t.scaleKeys[0].scale, 1, 1, 1);
}

// Tracks with many keys, unsorted stretches, repeated and NaN times: every
// resampled key equals a sample taken on its own at that time, which searches
// from the first key.
TEST(Resampling, SameAsSamplingEachFrameAlone) {
  struct Case {
    float rate;
    float lo, hi;  // key times are drawn from [lo, hi)
  } cases[] = {{30, 0, 4}, {24, -1, 3}, {0, 0.5f, 2}, {-12, -3, -1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // A fixed seed makes every run draw the same keys.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> time(c.lo, c.hi);
    std::uniform_real_distribution<float> value(-10, 10);
    ScopedModel m;
    // original receives the same keys but is never resampled, so it gives the reference samples.
    ScopedModel original;
    for (ScopedModel* model : {&m, &original}) model->AddAnimation()->frameRate = c.rate;
    for (int j = 0; j < 4; ++j) {
      AnimTrack& t = *m.animations[0].AddTrack();
      AnimTrack& o = *original.animations[0].AddTrack();
      // Tracks get 20, 35, 50 and 65 keys.
      std::vector<float> times(size_t(20 + 15 * j));
      for (float& x : times) x = time(random);
      std::sort(times.begin(), times.end());
      std::swap(times[3], times[9]);  // a key out of order
      times[5] = times[6];            // a repeated time
      if (j == 2) times[11] = kNaN;
      for (size_t i = 0; i < times.size(); ++i) {
        const float x = times[i];
        // Scale keys use the times in reverse, so most of their array runs downward.
        const float falling = times[times.size() - 1 - i];
        const Vec3f p = {value(random), value(random), value(random)};
        Quatf q = {value(random), value(random), value(random), value(random)};
        t.AddPositionKey(x, p);
        o.AddPositionKey(x, p);
        // Track 1 has no rotation keys and must resample to the identity.
        if (j != 1) {
          // Rotation times are shifted by 0.01 so they differ from the position times.
          t.AddRotationKey(x + 0.01f, q);
          o.AddRotationKey(x + 0.01f, q);
        }
        t.AddScaleKey(falling, p);
        o.AddScaleKey(falling, p);
      }
    }
    ASSERT_EQ(m.ResampleAnimation(0), 1);
    const ModelAnimation& a = m.animations[0];
    // n is read from track 0, and every kind of every track is compared at those same frame times.
    const int32_t n = a.tracks[0].positionKeyCount;
    ASSERT_GT(n, 10);
    for (int32_t j = 0; j < a.trackCount; ++j) {
      const AnimTrack& t = a.tracks[j];
      for (int32_t k = 0; k < n; ++k) {
        const float time = t.positionKeys[k].time;
        Vec3f p;
        Quatf q;
        Vec3f s;
        original.animations[0].SamplePosition(j, time, p);
        original.animations[0].SampleRotation(j, time, q);
        original.animations[0].SampleScale(j, time, s);
        ASSERT_EQ(std::memcmp(&t.positionKeys[k].position, &p, sizeof p), 0) << j << " " << k;
        ASSERT_EQ(std::memcmp(&t.rotationKeys[k].rotation, &q, sizeof q), 0) << j << " " << k;
        ASSERT_EQ(std::memcmp(&t.scaleKeys[k].scale, &s, sizeof s), 0) << j << " " << k;
      }
    }
  }
}

TEST(Resampling, BadIndexChangesNothing) {
  ScopedModel m;
  // With no animations a single index fails, yet resampling them all reports success.
  EXPECT_EQ(m.ResampleAnimation(0), 0);  // no animations
  EXPECT_EQ(m.ResampleAnimations(), 1);
  AnimationWithPositions(m, 30, {0, 1});
  for (int32_t index : {-1, 1}) {
    EXPECT_EQ(m.ResampleAnimation(index), 0);
    EXPECT_EQ(m.animations[0].tracks[0].positionKeyCount, 2);
  }
}

TEST(Resampling, EveryAnimation) {
  ScopedModel m;
  AnimationWithPositions(m, 30, {0, 1});
  AnimationWithPositions(m, 10, {0, 2});
  AnimationWithPositions(m, kNaN, {0, 2});  // fails alone
  // 30 fps to end 1 gives 30 frames, and 10 fps to end 2 gives 20. The NaN-rate animation keeps
  // its keys, and the overall result is still 1.
  EXPECT_EQ(m.ResampleAnimations(), 1);
  EXPECT_EQ(m.animations[0].tracks[0].rotationKeyCount, 30);
  EXPECT_EQ(m.animations[1].tracks[0].rotationKeyCount, 20);
  EXPECT_EQ(m.animations[2].tracks[0].rotationKeyCount, 0);
}

TEST(Resampling, FailedAllocations) {
  auto make = [](SceneModel& m) {
    ModelAnimation& a = *m.AddAnimation();
    for (int j = 0; j < 3; ++j) {
      AnimTrack& t = *a.AddTrack();
      t.AddPositionKey(0, {1, 1, 1});
      t.AddPositionKey(1, {2, 2, 2});
      t.AddPositionKey(2, {3, 3, 3});
    }
  };
  {
    // The sample buffer: nothing changes.
    ScopedModel m;
    make(m);
    // The first allocation is the sample buffer, and failing it leaves all three tracks with their
    // 3 keys.
    FailAllocation fail(1);
    EXPECT_EQ(m.ResampleAnimation(0), 0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.animations[0].tracks[j].positionKeyCount, 3);
  }
  {
    // Track 1's rotation keys (allocations: buffer, then three per track):
    // track 0 is done, track 1 has lost its keys and holds the position keys
    // as allocated, track 2 is untouched.
    ScopedModel m;
    make(m);
    // Counting the buffer first and then each track's position, rotation and scale keys,
    // allocation 6 is track 1's rotation keys. Track 0 has its 60 frames, three keys over 2
    // seconds at 30 fps.
    FailAllocation fail(6);
    EXPECT_EQ(m.ResampleAnimation(0), 0);
    const AnimTrack* t = m.animations[0].tracks;
    EXPECT_EQ(t[0].positionKeyCount, 60);
    EXPECT_EQ(t[0].scaleKeyCount, 60);
    EXPECT_EQ(t[1].positionKeyCount, 60);
    // This key reads 0 rather than 59/30, so the new position array is in place but has not been
    // given its frame times.
    EXPECT_EQ(t[1].positionKeys[59].time, 0);
    EXPECT_EQ(t[1].rotationKeyCount, 0);
    EXPECT_EQ(t[1].scaleKeyCount, 0);
    EXPECT_EQ(t[2].positionKeyCount, 3);
    EXPECT_EQ(t[2].rotationKeyCount, 0);
  }
}

}  // namespace
