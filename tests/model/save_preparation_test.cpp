#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using Model = ScopedModel;

const float kHalfSqrt2 = std::sqrt(0.5f);

std::vector<std::pair<int32_t, float>> WeightsOf(const ModelVertex& v) {
  std::vector<std::pair<int32_t, float>> out;
  for (int32_t w = 0; v.weights && w < v.weightCount; ++w) out.push_back({v.weights[w].bone, v.weights[w].weight});
  return out;
}

TEST(BindUnskinnedMeshes, BindsAMeshToTheBoneOfItsKeyAndNormalisesWeights) {
  Model m;
  for (int i = 0; i < 5; ++i) m.AddBone(-1)->key = 10 + i;
  m.bones[4].transform.origin = {0, 3, 0};
  ASSERT_EQ(m.AllocMeshes(3), 1);
  m.meshes[0].key = 14;  // bone 4
  ASSERT_EQ(m.meshes[0].AllocVertices(3), 1);
  m.meshes[1].key = 0;  // key 0 matches no bone
  ASSERT_EQ(m.meshes[1].AllocVertices(1), 1);
  m.meshes[2].key = 14;
  m.meshes[2].skinned = 1;  // carries its own weights
  ASSERT_EQ(m.meshes[2].AllocVertices(1), 1);
  ASSERT_EQ(m.meshes[2].vertices[0].AllocWeights(2), 1);
  m.meshes[2].vertices[0].weights[0] = {1, 2.0f};
  m.meshes[2].vertices[0].weights[1] = {2, 2.0f};

  EXPECT_EQ(m.BindUnskinnedMeshes(), 1);
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(WeightsOf(m.meshes[0].vertices[v]), (std::vector<std::pair<int32_t, float>>{{4, 1.0f}}));
  }
  EXPECT_EQ(m.meshes[0].skinned, 0);
  EXPECT_EQ(m.meshes[1].vertices[0].weightCount, 0);
  EXPECT_EQ(WeightsOf(m.meshes[2].vertices[0]), (std::vector<std::pair<int32_t, float>>{{1, 0.5f}, {2, 0.5f}}));
  EXPECT_EQ(m.bones[4].globalMatrix.m[7], 3.0f);  // the bone matrices are computed
}

TEST(BindUnskinnedMeshes, WithoutBonesOnlyNormalises) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(1), 1);
  m.meshes[0].key = 1;
  ASSERT_EQ(m.meshes[0].AllocVertices(1), 1);
  ASSERT_EQ(m.meshes[0].vertices[0].AllocWeights(1), 1);
  m.meshes[0].vertices[0].weights[0] = {-1, 0.5f};
  EXPECT_EQ(m.BindUnskinnedMeshes(), 1);
  EXPECT_EQ(WeightsOf(m.meshes[0].vertices[0]), (std::vector<std::pair<int32_t, float>>{{-1, 0.0f}}));
}

// An animation of one track per bone, with the keys given.
AnimTrack& OneTrack(Model& m) {
  ModelAnimation* animation = m.AddAnimation();
  EXPECT_NE(animation, nullptr);
  for (int32_t j = 0; j < m.boneCount; ++j) EXPECT_NE(animation->AddTrack(), nullptr);
  return animation->tracks[0];
}

TEST(ConvertKeysToBoneSpace, KeysRelativeToTheRestPlacementOfTheirBone) {
  Model m;
  ModelBone* bone = m.AddBone(-1);
  bone->transform.origin = {0, 0, 5};
  bone->transform.rotation = {0, 0, kHalfSqrt2, kHalfSqrt2};  // 90 degrees about z
  bone->transform.scale = {2, 0, 3};
  AnimTrack& track = OneTrack(m);
  track.AddPositionKey(0.25f, {0, 1, 5});
  track.AddRotationKey(0.5f, {0, 0, kHalfSqrt2, kHalfSqrt2});
  track.AddScaleKey(0.75f, {2, 4, 6});
  track.AddScaleKey(1.0f, {NAN, 1, 1});

  m.ConvertKeysToBoneSpace();
  const Vec3f& p = track.positionKeys[0].position;
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);
  const Quatf& q = track.rotationKeys[0].rotation;
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
  const Vec3f& s = track.scaleKeys[0].scale;
  EXPECT_EQ(s.x, 1.0f);
  EXPECT_EQ(s.y, 4.0f);  // a scale component of 0 divides nothing
  EXPECT_EQ(s.z, 2.0f);
  EXPECT_TRUE(std::isnan(track.scaleKeys[1].scale.x));
  EXPECT_EQ(track.positionKeys[0].time, 0.25f);
  EXPECT_EQ(track.scaleKeys[0].time, 0.75f);
}

TEST(ConvertKeysToBoneSpace, AnAnimationWithAnotherTrackCountStaysAsItIs) {
  Model m;
  m.AddBone(-1)->transform.origin = {1, 1, 1};
  m.AddBone(0);
  ModelAnimation* animation = m.AddAnimation();
  animation->AddTrack()->AddPositionKey(0, {3, 3, 3});
  m.ConvertKeysToBoneSpace();
  EXPECT_EQ(animation->tracks[0].positionKeys[0].position.x, 3.0f);
}

TEST(NormalizeAnimationTimes, ShiftsNegativeTimesAndSetsTheFrameRange) {
  struct Case {
    const char* label;
    std::vector<float> positionTimes, rotationTimes, scaleTimes;
    float frameRate;
    std::vector<float> positionAfter, rotationAfter, scaleAfter;
    float rateAfter, start, end;
  } cases[] = {
      {"a key before 0", {-0.5f, 1.5f}, {0}, {}, 24, {0, 2.0f}, {0.5f}, {}, 24, 0, 48},
      {"keys from 1 to 2", {1}, {}, {2}, 30, {1}, {}, {2}, 30, 30, 60},
      {"every key before 0", {}, {-3}, {-1}, 10, {}, {0}, {2}, 10, 0, 20},
      {"tracks without keys", {}, {}, {}, 0, {}, {}, {}, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Model m;
    ModelAnimation* animation = m.AddAnimation();
    animation->frameRate = c.frameRate;
    ASSERT_EQ(animation->AllocTracks(2), 1);  // the second one without keys
    AnimTrack* track = &animation->tracks[0];
    for (float t : c.positionTimes) track->AddPositionKey(t, {});
    for (float t : c.rotationTimes) track->AddRotationKey(t, {0, 0, 0, 1});
    for (float t : c.scaleTimes) track->AddScaleKey(t, {1, 1, 1});
    m.NormalizeAnimationTimes();
    for (size_t k = 0; k < c.positionAfter.size(); ++k) EXPECT_EQ(track->positionKeys[k].time, c.positionAfter[k]);
    for (size_t k = 0; k < c.rotationAfter.size(); ++k) EXPECT_EQ(track->rotationKeys[k].time, c.rotationAfter[k]);
    for (size_t k = 0; k < c.scaleAfter.size(); ++k) EXPECT_EQ(track->scaleKeys[k].time, c.scaleAfter[k]);
    EXPECT_EQ(animation->frameRate, c.rateAfter);
    EXPECT_EQ(animation->startFrame, c.start);
    EXPECT_EQ(animation->endFrame, c.end);
  }
}

TEST(NormalizeAnimationTimes, AnAnimationWithoutTracksStartsAndEndsAtZero) {
  Model m;
  ModelAnimation* animation = m.AddAnimation();  // frames 0 to 30 at 30
  m.NormalizeAnimationTimes();
  EXPECT_EQ(animation->startFrame, 0.0f);
  EXPECT_EQ(animation->endFrame, 0.0f);
  EXPECT_EQ(animation->frameRate, 30.0f);
}

TEST(PrepareForSave, ABoundMeshOneAnimationAndFlippedRotations) {
  Model m;
  ModelBone* bone = m.AddBone(-1);
  bone->key = 7;
  bone->transform.origin = {0, 1, 0};
  ASSERT_EQ(m.AllocMeshes(1), 1);
  m.meshes[0].key = 7;
  CopyWideName(m.meshes[0].name, u"Box");
  ASSERT_EQ(m.meshes[0].AllocVertices(3), 1);
  AddPolygon(m.meshes[0], {0, 1, 2});
  AnimTrack& track = OneTrack(m);
  track.AddPositionKey(-1, {0, 2, 0});
  track.AddRotationKey(0, {0, 0, 0, 1});
  track.AddRotationKey(1, {0, 0, 0, -1});

  m.PrepareForSave();
  ASSERT_EQ(m.vertexCount, 3);
  EXPECT_EQ(WeightsOf(m.vertices[2]), (std::vector<std::pair<int32_t, float>>{{0, 1.0f}}));
  ASSERT_EQ(m.groupCount, 1);
  EXPECT_EQ(std::u16string(m.groups[0].name.wide), u"Box");
  EXPECT_EQ(track.positionKeys[0].position.y, 1.0f);  // in the bone's space
  EXPECT_EQ(track.positionKeys[0].time, 0.0f);
  EXPECT_EQ(track.rotationKeys[1].time, 2.0f);
  EXPECT_EQ(track.rotationKeys[1].rotation.w, 1.0f);  // continuous
  EXPECT_EQ(m.animations[0].endFrame, 60.0f);
}

}  // namespace
