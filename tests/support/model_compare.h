// Field comparisons of model records for the writer and round-trip tests;
// floats compare exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/scene_model.h"

// Both return plain strings copied out of the record, so EXPECT_EQ compares and prints text rather
// than NameString objects.
inline std::string Narrow(const NameString& name) { return name.narrow; }
inline std::u16string Wide(const NameString& name) { return name.wide; }

// Checks n consecutive floats with exact equality, one expectation each, and does not stop at the
// first mismatch; a failure reads like "transform float 12", naming what and the index.
inline void ExpectSameFloats(const float* actual, const float* expected, int n, const char* what) {
  for (int i = 0; i < n; ++i) EXPECT_EQ(actual[i], expected[i]) << what << " float " << i;
}

// Reads the whole record as 38 consecutive floats from xAxis.x onward, the same 38-float size the
// fixture writer asserts with static_assert.
inline void ExpectSameTransform(const NodeTransform& actual, const NodeTransform& expected) {
  ExpectSameFloats(&actual.xAxis.x, &expected.xAxis.x, 38, "transform");
}

inline void ExpectSameVec3(const Vec3f& actual, const Vec3f& expected) {
  ExpectSameFloats(&actual.x, &expected.x, 3, "vector");
}

// Compares the four components in memory order starting at x.
inline void ExpectSameQuat(const Quatf& actual, const Quatf& expected) {
  ExpectSameFloats(&actual.x, &expected.x, 4, "quaternion");
}

inline void ExpectSameColor(const Rgba& actual, const Rgba& expected) {
  ExpectSameFloats(&actual.r, &expected.r, 4, "colour");
}

// The identity placement the writer of version 31 gives groups, and around
// a bone's origin, scale and rotation.
inline NodeTransform WrittenNodeTransform(Vec3f origin, Vec3f scale, Quatf rotation) {
  // Starts from zero, so every float not set below, including the off-diagonal matrix cells, is
  // expected to be 0.
  NodeTransform t = {};
  t.xAxis = {1, 0, 0};
  t.yAxis = {0, 1, 0};
  t.zAxis = {0, 0, 1};
  t.origin = origin;
  t.scale = scale;
  // m[5 * i] for i = 0..3 reaches indexes 0, 5, 10 and 15, the diagonal of a 4 by 4 array, so the
  // matrix is the identity.
  for (int i = 0; i < 4; ++i) t.matrix.m[5 * i] = 1;
  t.rotation = rotation;
  return t;
}

// Vertices: position, colour (or 1, 1, 1, 1 when colours were not written)
// and weights (none when they were not written); normals are not stored.
inline void ExpectSameVertices(const SceneModel& actual, const SceneModel& expected, bool colors, bool weights) {
  // ASSERT ends the function on a count mismatch, so the loop never indexes past the shorter
  // vertex array.
  ASSERT_EQ(actual.vertexCount, expected.vertexCount);
  for (int32_t i = 0; i < expected.vertexCount; ++i) {
    SCOPED_TRACE(testing::Message() << "vertex " << i);
    const ModelVertex& a = actual.vertices[i];
    const ModelVertex& e = expected.vertices[i];
    ExpectSameVec3(a.position, e.position);
    // The expected normal is zero whatever the source had, because normals are not stored.
    ExpectSameVec3(a.normal, {0, 0, 0});
    ExpectSameColor(a.color, colors ? e.color : Rgba{1, 1, 1, 1});
    // Must be an ASSERT because the loop below runs over a's count while indexing e.weights; when
    // weights is false the expected count is 0 and the loop body never runs.
    ASSERT_EQ(a.weightCount, weights ? e.weightCount : 0);
    for (int32_t w = 0; w < a.weightCount; ++w) {
      EXPECT_EQ(a.weights[w].bone, e.weights[w].bone);
      EXPECT_EQ(a.weights[w].weight, e.weights[w].weight);
    }
  }
}

// Animations key by key.
inline void ExpectSameAnimations(const SceneModel& actual, const SceneModel& expected) {
  // ASSERT ends the function on a count mismatch, so the loop never indexes past the shorter
  // animation array.
  ASSERT_EQ(actual.animationCount, expected.animationCount);
  for (int32_t i = 0; i < expected.animationCount; ++i) {
    const ModelAnimation& a = actual.animations[i];
    const ModelAnimation& e = expected.animations[i];
    EXPECT_EQ(Wide(a.name), Wide(e.name));
    EXPECT_EQ(a.reserved, e.reserved);
    EXPECT_EQ(a.startFrame, e.startFrame);
    EXPECT_EQ(a.endFrame, e.endFrame);
    EXPECT_EQ(a.frameRate, e.frameRate);
    // The track count and the three key counts are asserted before their loops index both sides
    // with the expected counts.
    ASSERT_EQ(a.trackCount, e.trackCount);
    for (int32_t t = 0; t < e.trackCount; ++t) {
      SCOPED_TRACE(testing::Message() << "track " << t);
      const AnimTrack& at = a.tracks[t];
      const AnimTrack& et = e.tracks[t];
      ASSERT_EQ(at.positionKeyCount, et.positionKeyCount);
      ASSERT_EQ(at.rotationKeyCount, et.rotationKeyCount);
      ASSERT_EQ(at.scaleKeyCount, et.scaleKeyCount);
      for (int32_t k = 0; k < et.positionKeyCount; ++k) {
        EXPECT_EQ(at.positionKeys[k].time, et.positionKeys[k].time);
        ExpectSameVec3(at.positionKeys[k].position, et.positionKeys[k].position);
      }
      for (int32_t k = 0; k < et.rotationKeyCount; ++k) {
        EXPECT_EQ(at.rotationKeys[k].time, et.rotationKeys[k].time);
        ExpectSameQuat(at.rotationKeys[k].rotation, et.rotationKeys[k].rotation);
      }
      for (int32_t k = 0; k < et.scaleKeyCount; ++k) {
        EXPECT_EQ(at.scaleKeys[k].time, et.scaleKeys[k].time);
        ExpectSameVec3(at.scaleKeys[k].scale, et.scaleKeys[k].scale);
      }
    }
  }
}
