/*
 * Tests CleanUpAfterRead, the pass run on a model after loading. In the cases shown it drops
 * vertices no corner names and every edge, removes degenerate polygons, turns a five-corner
 * polygon into triangles while keeping quads, tallies polygons per material and group, scales
 * vertex weights to sum to 1 and counts them per bone. It also rewrites names into letters, digits
 * and underscores without repeats, computes bone matrices and evens out the signs of rotation
 * keys. AddNonGeometry and ExpectNonGeometryProcessed are paired so the same non-mesh checks run
 * with and without meshes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using builder::AddVertices;
using builder::MeshCorners;
using Model = ScopedModel;
using Corners = std::vector<std::vector<int32_t>>;

// The parts of a model that need no meshes: bones with weights, a rotation
// track, names.
void AddNonGeometry(Model& m) {
  // Bone i has parent i - 1, so the four bones form one chain, each raised 1 along y; bone 3 ends
  // at height 4 with length 1.
  for (int i = 0; i < 4; ++i) m.AddBone(i - 1)->transform.origin = {0, 1, 0};
  // Bones 0 and 1 share a name so the handling of repeats can be seen.
  m.bones[0].name.SetWide(u"Left Arm (2)");
  m.bones[1].name.SetWide(u"Left Arm (2)");
  m.bones[2].name.SetWide(u"2nd");
  ASSERT_NE(m.AddLight(), nullptr);
  m.lights[0].name.SetWide(u"Key.1");
  ModelAnimation* animation = m.AddAnimation();
  AnimTrack* track = animation->AddTrack();
  track->AddRotationKey(0, {0, 0, 0, 1});
  // (0, 0, 0, 1) and (0, 0, 0, -1) are the same rotation; the cleanup is expected to flip the
  // second so its w is 1, matching the first key.
  track->AddRotationKey(1, {0, 0, 0, -1});
}

void ExpectNonGeometryProcessed(const Model& m) {
  // Spaces, brackets and dots become underscores, a leading digit is replaced too, and of two
  // equal names the first gets the suffix 0 while the later one keeps the plain name.
  EXPECT_EQ(std::u16string(m.bones[0].name.wide), u"Left_Arm__2_0");
  EXPECT_EQ(std::u16string(m.bones[1].name.wide), u"Left_Arm__2_");
  EXPECT_EQ(std::u16string(m.bones[2].name.wide), u"_nd");
  EXPECT_EQ(std::u16string(m.lights[0].name.wide), u"Key_1");
  EXPECT_EQ(m.bones[3].globalMatrix.m[7], 4.0f);
  EXPECT_EQ(m.bones[3].length, 1.0f);
  EXPECT_EQ(m.animations[0].tracks[0].rotationKeys[1].rotation.w, 1.0f);
}

TEST(CleanUpAfterRead, AFullModel) {
  Model m;
  AddNonGeometry(m);
  AddVertices(m, 12);  // vertex 11 is named by no corner
  ASSERT_EQ(m.vertices[0].AllocWeights(3), 1);
  m.vertices[0].weights[0] = {3, 1.0f};
  m.vertices[0].weights[1] = {3, 2.0f};
  // The weight on bone -1 is set to 0 and left out; the other two, 1 and 2, are divided by their
  // sum 3, giving 1/3 and 2/3.
  m.vertices[0].weights[2] = {-1, 5.0f};
  ASSERT_EQ(m.vertices[4].AllocWeights(1), 1);
  m.vertices[4].weights[0] = {1, 0.5f};
  ASSERT_EQ(m.AllocEdges(3), 1);
  ASSERT_EQ(m.AllocGroups(2), 1);
  m.groups[0].name.SetWide(u"G");
  m.groups[1].name.SetWide(u"G");
  ASSERT_EQ(m.AllocMaterials(3), 1);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {0, 1, 2, 3}, 0, 1);
  AddPolygon(m.meshes[0], {4, 5, 6, 7, 8}, 1, 2);
  AddPolygon(m.meshes[0], {9, 9, 10}, 1, 0);  // degenerate
  AddPolygon(m.meshes[0], {10, 2, 0}, -1, 2);

  m.CleanUpAfterRead();
  EXPECT_EQ(m.vertexCount, 11);
  EXPECT_EQ(m.edgeCount, 0);
  // The degenerate polygon is gone, the five-corner one has become three triangles, and the quad
  // stays whole; the order shown is the order expected after the pass.
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{8, 4, 7}, {4, 5, 7}, {7, 5, 6}, {10, 2, 0}, {0, 1, 2, 3}}));
  EXPECT_EQ(m.groups[0].polygonCount, 1);
  EXPECT_EQ(m.groups[1].polygonCount, 3);
  EXPECT_EQ(m.materials[0].polygonCount, 0);
  EXPECT_EQ(m.materials[1].polygonCount, 1);
  // Material 2 gets the three triangles plus the last polygon, 4 in all, while material 0 names no
  // polygon and gets none.
  EXPECT_EQ(m.materials[2].polygonCount, 4);
  EXPECT_EQ(m.bones[3].weightedVertexCount, 2);  // two entries for bone 3
  EXPECT_EQ(m.bones[1].weightedVertexCount, 1);
  EXPECT_EQ(m.vertices[0].weights[2].weight, 0.0f);
  EXPECT_FLOAT_EQ(m.vertices[0].weights[1].weight, 2.0f / 3.0f);
  // A lone weight of 0.5 is scaled up to 1.
  EXPECT_EQ(m.vertices[4].weights[0].weight, 1.0f);
  EXPECT_EQ(std::u16string(m.groups[0].name.wide), u"G0");
  ExpectNonGeometryProcessed(m);
  // Group 0 lists the materials of mesh 0; group 1 has no mesh.
  ASSERT_EQ(m.groups[0].memberCount, 2);
  EXPECT_EQ(m.groups[0].members[0].material, 1);
  EXPECT_EQ(m.groups[0].members[0].polygonCount, 1);
  EXPECT_EQ(m.groups[0].members[1].material, 2);
  EXPECT_EQ(m.groups[0].members[1].polygonCount, 4);
  EXPECT_EQ(m.groups[1].members, nullptr);
}

TEST(CleanUpAfterRead, AModelWithoutMeshes) {
  Model m;
  AddNonGeometry(m);
  AddVertices(m, 2);
  ASSERT_EQ(m.vertices[1].AllocWeights(2), 1);  // bone -1 and weight 1.0, twice
  m.vertices[1].weights[0].bone = 2;
  ASSERT_EQ(m.AllocGroups(1), 1);
  ASSERT_EQ(m.AllocMaterials(1), 1);
  m.CleanUpAfterRead();
  // With no meshes at all, no vertex is dropped for lacking a corner.
  EXPECT_EQ(m.vertexCount, 2);
  EXPECT_EQ(m.groups[0].polygonCount, 0);
  EXPECT_EQ(m.materials[0].polygonCount, 0);
  EXPECT_EQ(m.groups[0].members, nullptr);
  EXPECT_EQ(m.bones[2].weightedVertexCount, 1);
  // The weight left on bone -1 drops out, so bone 2 keeps the whole weight of 1.
  EXPECT_EQ(m.vertices[1].weights[0].weight, 1.0f);
  ExpectNonGeometryProcessed(m);
}

TEST(CleanUpAfterRead, MeshesWithoutSceneVerticesAreNotSplitButCounted) {
  Model m;
  ASSERT_EQ(m.AllocMaterials(2), 1);
  ASSERT_EQ(m.AllocGroups(1), 1);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {0, 1, 2, 3, 4}, 0, 1);
  AddPolygon(m.meshes[0], {0, 0, 1}, 0, 1);
  m.CleanUpAfterRead();
  // Without scene vertices the five-corner polygon is not split and the one with a repeated corner
  // is not removed.
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2, 3, 4}, {0, 0, 1}}));
  EXPECT_EQ(m.materials[1].polygonCount, 2);
  // Group 0's own count stays 0 here, while its member entry for material 1 holds both polygons.
  EXPECT_EQ(m.groups[0].polygonCount, 0);
  ASSERT_EQ(m.groups[0].memberCount, 1);
  EXPECT_EQ(m.groups[0].members[0].polygonCount, 2);
}

TEST(CleanUpAfterRead, MeshesWithoutPolygonsLoseEveryVertexAndTheEdges) {
  Model m;
  AddVertices(m, 3);
  ASSERT_EQ(m.AllocEdges(2), 1);
  ASSERT_EQ(m.AllocUvSets(1), 1);
  ASSERT_EQ(m.uvSets[0].AllocEdges(2), 1);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  // A mesh with no polygons names no vertex, so all three vertices go, and the edges of both the
  // model and its UV set are cleared.
  m.CleanUpAfterRead();
  EXPECT_EQ(m.vertexCount, 0);
  EXPECT_EQ(m.edgeCount, 0);
  EXPECT_EQ(m.uvSets[0].edgeCount, 0);
}

}  // namespace
