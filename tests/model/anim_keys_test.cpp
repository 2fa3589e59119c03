/*
 * Tests for the key arrays of an animation track: HasKeys, making rotation keys continuous in
 * sign, and comparing and stably sorting position, rotation and scale keys. ScopedTrack
 * zero-initialises an AnimTrack and frees its keys when it goes out of scope. Each test therefore
 * builds tracks through AddPositionKey, AddRotationKey and AddScaleKey and reads the raw arrays.
 * Rotation results are checked bit by bit, because the continuity pass negates whole quaternions
 * and turns +0 into −0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/scene_model.h"
#include "tests/support/model_scope.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ScopedTrack : AnimTrack {
  // AnimTrack{} starts every count and key pointer at zero before any key is added. The destructor
  // releases all key arrays through FreeAllKeys.
  ScopedTrack() : AnimTrack{} {}
  ~ScopedTrack() { FreeAllKeys(); }
};

TEST(AnimKeys, HasKeys) {
  ScopedTrack none;
  // HasKeys gives 1 as soon as any one of the three kinds has a key.
  EXPECT_EQ(none.HasKeys(), 0);
  ScopedTrack scale;
  scale.AddScaleKey(0, {1, 1, 1});
  EXPECT_EQ(scale.HasKeys(), 1);
  ScopedTrack position;
  position.AddPositionKey(0, {0, 0, 0});
  EXPECT_EQ(position.HasKeys(), 1);
  ScopedTrack rotation;
  rotation.AddRotationKey(0, {0, 0, 0, 1});
  EXPECT_EQ(rotation.HasKeys(), 1);
}

// Bit-exact, so that -0 and +0 differ.
void ExpectSameBits(const Quatf& q, const Quatf& expected) {
  // A NaN in expected accepts any NaN. Other components must compare equal and share the sign bit,
  // which EXPECT_EQ alone would miss because −0 == +0.
  const float got[4] = {q.x, q.y, q.z, q.w};
  const float want[4] = {expected.x, expected.y, expected.z, expected.w};
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << i;
      EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << i;
    }
  }
}

struct ContinuityCase {
  const char* what;
  // in holds the rotation keys as added, and out the expected rotations afterwards, key by key.
  std::vector<Quatf> in;
  std::vector<Quatf> out;
};

TEST(RotationContinuity, Cases) {
  const ContinuityCase cases[] = {
      {"a flipped key is negated, zeros becoming -0",
       {{0, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 0, 1}},
       {{0, 0, 0, 1}, {-0.0f, -0.0f, -0.0f, 1}, {0, 0, 0, 1}}},
      {"each key follows the one before it as treated",
       {{0, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 0, -1}},
       {{0, 0, 0, 1}, {-0.0f, -0.0f, -0.0f, 1}, {-0.0f, -0.0f, -0.0f, 1}}},
      {"the first key keeps its sign", {{0, 0, 0, -1}, {0, 0.6f, 0, -0.8f}}, {{0, 0, 0, -1}, {0, 0.6f, 0, -0.8f}}},
      {"a dot product of exactly 0 changes nothing", {{0, 0, 0, 1}, {1, 0, 0, 0}}, {{0, 0, 0, 1}, {1, 0, 0, 0}}},
      {"a dot product that is not a number changes nothing",
       {{0, 0, 0, 1}, {kNaN, 0, 0, -1}},
       {{0, 0, 0, 1}, {kNaN, 0, 0, -1}}},
      {"a single key", {{0, 0, 0, -1}}, {{0, 0, 0, -1}}},
  };
  // A key is negated when its dot product with the previous key, taken after that key was itself
  // treated, is negative. For example (0, 0, 0, −1)·(0, 0, 0, 1) = −1, so the key becomes (−0, −0,
  // −0, 1). A dot product of 0 or NaN leaves the key as it is.
  for (const ContinuityCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTrack t;
    // Every key gets time 0.5, so times must come through untouched and sorting plays no part.
    for (const Quatf& q : c.in) t.AddRotationKey(0.5f, q);
    t.MakeRotationsContinuous();
    for (size_t k = 0; k < c.out.size(); ++k) {
      SCOPED_TRACE(k);
      ExpectSameBits(t.rotationKeys[k].rotation, c.out[k]);
      EXPECT_EQ(t.rotationKeys[k].time, 0.5f);
    }
  }
  ScopedTrack empty;
  // An empty track allocates nothing, and rotationKeys stays null.
  empty.MakeRotationsContinuous();
  EXPECT_EQ(empty.rotationKeys, nullptr);
}

TEST(RotationContinuity, EveryTrackOfEveryAnimation) {
  ScopedModel m;
  m.MakeRotationsContinuous();  // no animations: nothing
  m.AddAnimation();             // without tracks: passed over
  ModelAnimation& a = *m.AddAnimation();
  ASSERT_EQ(a.AllocTracks(3), 1);
  a.tracks[0].AddPositionKey(0, {1, 2, 3});  // no rotation keys
  for (int j = 1; j < 3; ++j) {
    a.tracks[j].AddRotationKey(0, {0, 0, 0, 1});
    a.tracks[j].AddRotationKey(1, {0, 1, 0, 0});
    a.tracks[j].AddRotationKey(2, {0.6f, -0.8f, 0, 0});
  }
  m.MakeRotationsContinuous();
  for (int j = 1; j < 3; ++j) {
    SCOPED_TRACE(j);
    // Key 1, (0, 1, 0, 0), has a dot product of 0 with the identity and is kept. Key 2 has a dot
    // product of −0.8 with key 1 and is negated to (−0.6, 0.8, −0, −0).
    ExpectSameBits(a.tracks[j].rotationKeys[1].rotation, {0, 1, 0, 0});
    ExpectSameBits(a.tracks[j].rotationKeys[2].rotation, {-0.6f, 0.8f, -0.0f, -0.0f});
  }
  // A track with only position keys is left as it was.
  EXPECT_EQ(a.tracks[0].positionKeys[0].position.y, 2.0f);

  // One animation alone.
  a.tracks[1].rotationKeys[1].rotation = {0, 0, 0, -1};
  // The animation-level call handles its tracks on its own. Key 1, now (0, 0, 0, −1), has a dot
  // product of −1 with key 0 and flips.
  a.MakeRotationsContinuous();
  ExpectSameBits(a.tracks[1].rotationKeys[1].rotation, {-0.0f, -0.0f, -0.0f, 1});
}

// ---- sorting ----------------------------------------------------------------

TEST(KeySorting, CompareKeyTimeNeverAnswersEqual) {
  struct Case {
    float a, b;
    int result;
  } cases[] = {{2, 1, 1}, {1, 2, -1}, {1, 1, -1}, {-0.0f, 0.0f, -1}, {kNaN, 1, -1}, {1, kNaN, -1}};
  // CompareKeyTime gives 1 only when a's time is greater. Equal times, −0 against +0, and a NaN on
  // either side all give −1, never 0.
  for (const Case& c : cases) {
    PositionKey a{c.a, {0, 0, 0}};
    PositionKey b{c.b, {0, 0, 0}};
    EXPECT_EQ(CompareKeyTime(&a, &b), c.result) << c.a << " " << c.b;
  }
  RotationKey r1{3, {0, 0, 0, 1}};
  RotationKey r2{2, {0, 0, 0, 1}};
  // The same comparison works on rotation keys.
  EXPECT_EQ(CompareKeyTime(&r1, &r2), 1);
}

struct SortCase {
  const char* what;
  std::vector<float> times;
  std::vector<int> order;  // which input key ends at each place
};

// Equal times keep their input order. −0 and +0 tie, so {0, −0, −1} sorts to key 2 and then keys 0
// and 1. NaN keys go after every number, still in input order, as in {NaN, 1, NaN, 0} → {3, 1, 0,
// 2}.
const SortCase kSortCases[] = {
    {"times 2, 0, 1", {2, 0, 1}, {1, 2, 0}},
    {"equal times keep their order", {1, 0, 1, 0, 1}, {1, 3, 0, 2, 4}},
    {"NaN goes last in its order", {kNaN, 1, kNaN, 0}, {3, 1, 0, 2}},
    {"-0 and +0 are equal", {0.0f, -0.0f, -1}, {2, 0, 1}},
    {"one key", {5}, {0}},
};

// The key's value records which input key it was.
template <typename Add, typename Sort, typename Tag>
void CheckSort(const SortCase& c, Add add, Sort sort, Tag tag) {
  ScopedTrack t;
  // Each key's value carries its input index as a float, and tag reads it back after sorting.
  for (size_t i = 0; i < c.times.size(); ++i) add(t, c.times[i], float(i));
  sort(t);
  for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(tag(t, i), float(c.order[i])) << i;
}

TEST(KeySorting, EachKindSortsStablyByTime) {
  for (const SortCase& c : kSortCases) {
    SCOPED_TRACE(c.what);
    CheckSort(
        c,
        [](AnimTrack& t, float time, float tag) {
          t.AddPositionKey(time, {tag, 0, 0});
        },
        [](AnimTrack& t) { t.SortPositionKeys(); },
        [](const AnimTrack& t, size_t i) { return t.positionKeys[i].position.x; });
    CheckSort(
        c,
        [](AnimTrack& t, float time, float tag) {
          t.AddRotationKey(time, {0, tag, 0, 1});
        },
        [](AnimTrack& t) { t.SortRotationKeys(); },
        [](const AnimTrack& t, size_t i) { return t.rotationKeys[i].rotation.y; });
    CheckSort(
        c,
        [](AnimTrack& t, float time, float tag) {
          t.AddScaleKey(time, {1, 1, tag});
        },
        [](AnimTrack& t) { t.SortScaleKeys(); }, [](const AnimTrack& t, size_t i) { return t.scaleKeys[i].scale.z; });
  }
  // Enough keys that a sort which is not stable would show it.
  SortCase many{"300 keys of four times", {}, {}};
  const float times[4] = {2, kNaN, 0, 1};
  // (i·7) mod 4 cycles 0, 3, 2, 1, so the times repeat as 2, 1, 0, NaN.
  for (int i = 0; i < 300; ++i) many.times.push_back(times[(i * 7) % 4]);
  // The expected order is every index with time 0 in ascending order, then 1, then 2, then NaN.
  for (float wanted : {0.0f, 1.0f, 2.0f, kNaN}) {
    for (int i = 0; i < 300; ++i) {
      float t = many.times[size_t(i)];
      if (t == wanted || (std::isnan(t) && std::isnan(wanted))) many.order.push_back(i);
    }
  }
  CheckSort(
      many,
      [](AnimTrack& t, float time, float tag) {
        t.AddPositionKey(time, {tag, 0, 0});
      },
      [](AnimTrack& t) { t.SortPositionKeys(); },
      [](const AnimTrack& t, size_t i) { return t.positionKeys[i].position.x; });

  ScopedTrack empty;
  // Sorting an empty track leaves positionKeys null.
  empty.SortPositionKeys();
  EXPECT_EQ(empty.positionKeys, nullptr);
}

}  // namespace
