/*
 * Checks the steps that ready a SceneModel for saving. They bind unskinned meshes to the bone
 * whose key matches theirs, re-express animation keys relative to each bone's rest placement, and
 * shift key times so none is negative while deriving the frame range. PrepareForSave runs these
 * steps, copies mesh vertices into the model, adds a group per mesh and merges the meshes into
 * one. The failure tests arm FailAllocation(n) for n = 1, 2, and so on. They stop once the armed
 * failure is still pending after the call, because that run made fewer than n allocations and
 * every allocation point has been tried.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_compare.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using Model = ScopedModel;

// sqrt(0.5) is both the sine and the cosine of 45 degrees, so (0, 0, k, k) is a unit quaternion
// turning 90 degrees about z.
const float kHalfSqrt2 = std::sqrt(0.5f);

// A null weights pointer yields an empty list whatever weightCount says.
std::vector<std::pair<int32_t, float>> WeightsOf(const ModelVertex& v) {
  std::vector<std::pair<int32_t, float>> out;
  for (int32_t w = 0; v.weights && w < v.weightCount; ++w) out.push_back({v.weights[w].bone, v.weights[w].weight});
  return out;
}

TEST(BindUnskinnedMeshes, BindsAMeshToTheBoneOfItsKeyAndNormalisesWeights) {
  Model m;
  // Bones get keys 10 to 14, so key 14 belongs to bone index 4. Only that bone's origin is moved,
  // so its translation can be seen in its global matrix.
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

  // Mesh 0 gets one weight of 1 on bone 4 per vertex, and mesh 1 finds no bone and stays
  // unweighted. Mesh 2's weights of 2 and 2 are divided by their sum, 4, to give 0.5 each.
  EXPECT_EQ(m.BindUnskinnedMeshes(), 1);
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(WeightsOf(m.meshes[0].vertices[v]), (std::vector<std::pair<int32_t, float>>{{4, 1.0f}}));
  }
  // Binding adds weights but leaves the skinned flag as it was.
  EXPECT_EQ(m.meshes[0].skinned, 0);
  EXPECT_EQ(m.meshes[1].vertices[0].weightCount, 0);
  EXPECT_EQ(WeightsOf(m.meshes[2].vertices[0]), (std::vector<std::pair<int32_t, float>>{{1, 0.5f}, {2, 0.5f}}));
  EXPECT_EQ(m.bones[4].globalMatrix.m[7], 3.0f);  // the bone matrices are computed
}

// Every allocation failing in turn: a weight that cannot be appended makes
// the answer 0; the other vertices are bound and the bone matrices made.
TEST(BindUnskinnedMeshes, AWeightThatCannotBeAppendedAnswers0) {
  int failed = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Model m;
    m.AddBone(-1)->key = 5;
    m.bones[0].transform.origin = {0, 3, 0};
    ASSERT_EQ(m.AllocMeshes(1), 1);
    m.meshes[0].key = 5;
    ASSERT_EQ(m.meshes[0].AllocVertices(3), 1);
    int32_t result;
    bool pending;
    {
      FailAllocation fail(n);
      result = m.BindUnskinnedMeshes();
      pending = ModelAllocationFailurePending();
    }
    int32_t weighted = 0;
    for (int32_t v = 0; v < 3; ++v) weighted += m.meshes[0].vertices[v].weightCount;
    // The test requires that a single failure cost at most one vertex its weight, so at least two
    // of the three keep theirs.
    EXPECT_GE(weighted, 2);
    // The answer is 1 only when every vertex got its weight, and 0 otherwise.
    EXPECT_EQ(result, weighted == 3 ? 1 : 0);
    // Bone matrices are computed even in runs that answer 0.
    EXPECT_EQ(m.bones[0].globalMatrix.m[7], 3.0f);
    failed += result == 0 ? 1 : 0;
    if (pending) break;
  }
  // Exactly three failure points answer 0, as many as the mesh has vertices.
  EXPECT_EQ(failed, 3);
}

TEST(BindUnskinnedMeshes, WithoutBonesOnlyNormalises) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(1), 1);
  m.meshes[0].key = 1;
  ASSERT_EQ(m.meshes[0].AllocVertices(1), 1);
  ASSERT_EQ(m.meshes[0].vertices[0].AllocWeights(1), 1);
  m.meshes[0].vertices[0].weights[0] = {-1, 0.5f};
  EXPECT_EQ(m.BindUnskinnedMeshes(), 1);
  // Key 1 finds no bone, and the existing weight on bone -1 comes out as 0 rather than being
  // scaled up to 1.
  EXPECT_EQ(WeightsOf(m.meshes[0].vertices[0]), (std::vector<std::pair<int32_t, float>>{{-1, 0.0f}}));
}

// An animation of one track per bone, with the keys given.
AnimTrack& OneTrack(Model& m) {
  ModelAnimation* animation = m.AddAnimation();
  EXPECT_NE(animation, nullptr);
  for (int32_t j = 0; j < m.boneCount; ++j) EXPECT_NE(animation->AddTrack(), nullptr);
  // The reference is taken only after all tracks are added, because appending can move the tracks
  // array.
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

  // Position (0, 1, 5) minus the origin is (0, 1, 0), and undoing the 90-degree turn gives (1, 0,
  // 0); the bone's scale does not enter it. The rotation key equals the rest rotation and becomes
  // identity. Scale (2, 4, 6) divided by (2, 0, 3) gives (1, 4, 2), and a NaN component stays NaN.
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
  // There are two bones but only one track, so no conversion happens and the key keeps its value
  // 3.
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
  // In the first case the earliest key is -0.5, so every time gains 0.5: -0.5, 1.5 and 0 become 0,
  // 2 and 0.5, and the range is 0 to 2 × 24 = 48. The second case has no negative key and stays as
  // it is, giving frames 30 to 60. The third shifts by 3. Without keys the range is 0 to 0, and a
  // rate of 0 becomes 30.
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

// The first and last key time times the frame rate: a product within 1/1000
// of a whole frame is that frame, any other is kept as it is.
TEST(NormalizeAnimationTimes, FramesWithinAThousandthOfAWholeFrameAreWhole) {
  // Multiplying by the float reciprocal of the rate rounds, so frame 23 at 25 fps comes back as
  // 22.999998 rather than 23.
  const auto sampled = [](int frame, float rate) { return float(frame) * (1.0f / rate); };
  struct Case {
    const char* label;
    float first, last, rate;
    float start, end;  // NAN: the product as it is
  } cases[] = {
      {"keys sampled at frames 23 and 49 at 25 fps (products 22.999998, 48.999996)", sampled(23, 25), sampled(49, 25),
       25, 23, 49},
      {"frames 5 and 98 at 50 fps", sampled(5, 50), sampled(98, 50), 50, 5, 98},
      {"a thousandth below and above (22.999, 26.001)", 0.91996f, 1.04004f, 25, 23, 26},
      {"whole products", 0.5f, 2, 24, 12, 48},
      {"half frames", 0.5f, 0.9f, 25, NAN, NAN},
      {"two thousandths from a frame (10.002, 22.9975)", 0.40008f, 0.9199f, 25, NAN, NAN},
      {"a frame rate of 0 counts as 30 (61.000008)", sampled(7, 30), sampled(61, 30), 0, 7, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Model m;
    ModelAnimation* animation = m.AddAnimation();
    animation->frameRate = c.rate;
    AnimTrack* track = animation->AddTrack();
    ASSERT_NE(track, nullptr);
    track->AddPositionKey(c.first, {});
    track->AddScaleKey(c.last, {1, 1, 1});
    m.NormalizeAnimationTimes();
    const float rate = animation->frameRate;
    // A NaN expectation stands for the product of the time and the rate after normalisation, which
    // is 30 in the rate-0 case.
    EXPECT_EQ(animation->startFrame, std::isnan(c.start) ? c.first * rate : c.start);
    EXPECT_EQ(animation->endFrame, std::isnan(c.end) ? c.last * rate : c.end);
    EXPECT_EQ(track->positionKeys[0].time, c.first);  // the times stay
  }
}

TEST(NormalizeAnimationTimes, AnAnimationWithoutTracksStartsAndEndsAtZero) {
  Model m;
  ModelAnimation* animation = m.AddAnimation();  // frames 0 to 30 at 30
  // With no tracks there are no key times, so both ends become 0 while the default rate of 30
  // stays.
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

  // Bone key 7 binds the mesh, and the mesh's vertices move into the model with a group named
  // after the mesh. The position key at -1 becomes (0, 1, 0) relative to the bone origin (0, 1,
  // 0). All times shift by 1, so the range ends at 2 × 30 = 60.
  EXPECT_EQ(m.PrepareForSave(), 1);
  ASSERT_EQ(m.vertexCount, 3);
  EXPECT_EQ(WeightsOf(m.vertices[2]), (std::vector<std::pair<int32_t, float>>{{0, 1.0f}}));
  ASSERT_EQ(m.groupCount, 1);
  EXPECT_EQ(std::u16string(m.groups[0].name.wide), u"Box");
  EXPECT_EQ(track.positionKeys[0].position.y, 1.0f);  // in the bone's space
  EXPECT_EQ(track.positionKeys[0].time, 0.0f);
  EXPECT_EQ(track.rotationKeys[1].time, 2.0f);
  // (0, 0, 0, -1) is the same turn as (0, 0, 0, 1) with every sign flipped, and it is flipped back
  // so it follows on from the previous key.
  EXPECT_EQ(track.rotationKeys[1].rotation.w, 1.0f);  // continuous
  EXPECT_EQ(m.animations[0].endFrame, 60.0f);
}

// Two bones; mesh "Body" of the first bone's key (not skinned) with four
// vertices, a quad and a UV set; mesh "Tail" with a triangle; an animation
// of one track per bone with keys from -0.5 s.
void BuildExportedMeshes(SceneModel& m) {
  m.AddBone(-1)->key = 1;
  m.AddBone(0)->key = 2;
  m.bones[1].transform.origin = {1, 0, 0};
  ASSERT_EQ(m.AllocMeshes(2), 1);
  const char16_t* names[2] = {u"Body", u"Tail"};
  for (int32_t i = 0; i < 2; ++i) {
    ModelMesh& mesh = m.meshes[i];
    CopyWideName(mesh.name, names[i]);
    mesh.key = uint64_t(i + 1);
    // Body gets four vertices at (v, 0, 0) and Tail three at (v, 1, 0). The first UV set holds (0,
    // 10i + c, 0), and the second is allocated but given no coordinates.
    const int32_t n = 4 - i;
    ASSERT_EQ(mesh.AllocVertices(n), 1);
    for (int32_t v = 0; v < n; ++v) mesh.vertices[v].position = {float(v), float(i), 0};
    ASSERT_EQ(mesh.AllocUvSets(2), 1);
    ASSERT_EQ(mesh.uvSets[0].AllocCoords(n), 1);
    for (int32_t c = 0; c < n; ++c) mesh.uvSets[0].coords[c] = {0, float(10 * i + c), 0};
    AddPolygon(mesh, i == 0 ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{0, 1, 2});
  }
  m.meshes[1].skinned = 1;
  ModelAnimation* animation = m.AddAnimation();
  ASSERT_NE(animation, nullptr);
  animation->frameRate = 25;
  for (int32_t j = 0; j < 2; ++j) {
    AnimTrack* track = animation->AddTrack();
    ASSERT_NE(track, nullptr);
    for (int32_t k = 0; k < 3; ++k) {
      // Key times of -0.5, 0 and 0.5 put one key before 0, so time shifting is exercised.
      const float t = float(k) * 0.5f - 0.5f;
      track->AddPositionKey(t, {float(j), float(k), 0});
      track->AddRotationKey(t, {0, 0, 0, 1});
      track->AddScaleKey(t, {1, 1, 1});
    }
  }
}

// Every allocation of the preparation failing in turn: a run answers 1 with
// the model the preparation makes without a failure, or 0.
TEST(PrepareForSave, EveryAllocationFailureAnswers0OrPreparesTheWholeModel) {
  Model whole;
  BuildExportedMeshes(whole);
  // A run without failures gives the reference, with the two meshes merged into one.
  ASSERT_EQ(whole.PrepareForSave(), 1);
  ASSERT_EQ(whole.meshCount, 1);
  int failed = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Model m;
    BuildExportedMeshes(m);
    int32_t result;
    bool pending;
    {
      FailAllocation fail(n);
      result = m.PrepareForSave();
      pending = ModelAllocationFailurePending();
    }
    // The last run made no failure, so it is not compared.
    if (pending) break;
    if (result == 0) {
      ++failed;
      continue;
    }
    EXPECT_EQ(result, 1);
    ExpectSameVertices(m, whole, true, true);
    ASSERT_EQ(m.groupCount, 2);
    EXPECT_EQ(std::u16string(m.groups[1].name.wide), u"Tail");
    ASSERT_EQ(m.meshCount, 1);
    ASSERT_EQ(m.meshes[0].polygonCount, 2);
    EXPECT_EQ(builder::MeshCorners(m.meshes[0]), builder::MeshCorners(whole.meshes[0]));
    // The merged mesh keeps the quad and the triangle, and its 7 UV coordinates are Body's 4
    // followed by Tail's 3. Index 6 is Tail's third coordinate, set from 10 × 1 + 2 = 12.
    ASSERT_EQ(m.meshes[0].uvSets[0].coordCount, 7);
    EXPECT_EQ(m.meshes[0].uvSets[0].coords[6].u, 12.0f);
    ExpectSameAnimations(m, whole);
  }
  // At least six distinct allocation points end the preparation with 0.
  EXPECT_GT(failed, 5);
}

}  // namespace
