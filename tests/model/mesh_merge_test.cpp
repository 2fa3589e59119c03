/*
 * Tests joining a model's meshes. MergeMeshes moves each mesh's vertices into the scene vertex
 * list, makes one group per mesh and joins the polygons into one mesh with colour and UV indices
 * shifted; MergeMeshPolygons joins polygons with their indices unchanged; CopyPolygon copies one
 * polygon. FillMesh builds meshes whose positions, colours and UV coordinates carry the mesh
 * number, so after a merge each value shows where it came from. The failure tests run both merges
 * under each failing allocation in turn and expect the meshes either joined or apart, never
 * half-way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using builder::MeshCorners;
using builder::Values;
using Model = ScopedModel;
using Polygon = ScopedPolygon;
using Corners = std::vector<std::vector<int32_t>>;

std::vector<float> Us(const UvSet& set) {
  std::vector<float> out;
  // An empty list when the set has no coordinate array.
  for (int32_t i = 0; set.coords && i < set.coordCount; ++i) out.push_back(set.coords[i].u);
  return out;
}

// Mesh m of the model: n vertices at x = 10 m + i with one weight each (bone
// m), colours and UV set coordinates numbered the same way, the polygons
// given, and a material reference.
void FillMesh(Model& model, int32_t m, const char16_t* name, int32_t vertices, int32_t colors, int32_t uvSets,
              const Corners& polygons) {
  ModelMesh& mesh = model.meshes[m];
  CopyWideName(mesh.name, name);
  ASSERT_EQ(mesh.AllocVertices(vertices), 1);
  for (int32_t v = 0; v < vertices; ++v) {
    // The x coordinate 10 m + v names both the mesh and the vertex, so the merged order can be
    // read back.
    mesh.vertices[v].position = {float(10 * m + v), 1, 2};
    mesh.vertices[v].normal = {0, 0, 1};
    mesh.vertices[v].flags = 0x40;
    mesh.vertices[v].reserved[0] = 5;
    *mesh.vertices[v].AddWeight() = {m, 0.5f};
  }
  if (colors > 0) {
    ASSERT_EQ(mesh.AllocColors(colors), 1);
    for (int32_t c = 0; c < colors; ++c) mesh.colors[c].r = float(10 * m + c);
  }
  if (uvSets > 0) {
    ASSERT_EQ(mesh.AllocUvSets(uvSets), 1);
    for (int32_t k = 0; k < uvSets; ++k) {
      ASSERT_EQ(mesh.uvSets[k].AllocCoords(2 + k), 1);
      // Set k has 2 + k coordinates; coordinate i carries k and u = 10 m + i.
      for (int32_t i = 0; i < 2 + k; ++i) mesh.uvSets[k].coords[i] = {uint32_t(k), float(10 * m + i), 0};
    }
  }
  for (size_t p = 0; p < polygons.size(); ++p) {
    ModelPolygon& polygon = AddPolygon(mesh, polygons[p], -1, 0, 0);
    for (int32_t c = 0; c < polygon.cornerCount; ++c) {
      polygon.cornerColors[c] = c;  // colour, UV and UV-edge index c of its own mesh
      polygon.uvChannels[0].uvIndices[c] = c;
      // Corner 0 of channel 1 names no UV, and that -1 must survive the shift.
      polygon.uvChannels[1].uvIndices[c] = c == 0 ? -1 : c;
      polygon.uvChannels[0].uvEdgeIndices[c] = c;
    }
  }
  // The merge must drop material references: the joined mesh has none.
  ASSERT_NE(mesh.AddMaterialRef(u"ref"), nullptr);
}

TEST(MergeMeshes, TwoMeshesBecomeOneWithTheirVerticesInTheSceneList) {
  Model m;
  ASSERT_EQ(m.AllocVertices(2), 1);  // replaced
  ASSERT_EQ(m.AllocMeshes(2), 1);
  FillMesh(m, 0, u"Head", 3, 2, 2, {{0, 1, 2}});
  // The -1 corner of Body's second polygon must stay -1 after the shift.
  FillMesh(m, 1, u"Body", 4, 3, 1, {{0, 1, 2, 3}, {3, -1, 1}});
  EXPECT_EQ(m.MergeMeshes(), 1);

  // 3 vertices of Head then 4 of Body, in mesh order: x is 0 to 2, then 10 to 13.
  ASSERT_EQ(m.vertexCount, 7);
  const float xs[] = {0, 1, 2, 10, 11, 12, 13};
  for (int32_t v = 0; v < 7; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(m.vertices[v].position.x, xs[v]);
    EXPECT_EQ(m.vertices[v].normal.z, 1.0f);
    // Flags and reserved values are cleared, while the normal is kept.
    EXPECT_EQ(m.vertices[v].flags, 0u);
    EXPECT_EQ(m.vertices[v].reserved[0], 0.0f);
    ASSERT_EQ(m.vertices[v].weightCount, 1);
    EXPECT_EQ(m.vertices[v].weights[0].bone, v < 3 ? 0 : 1);
  }
  ASSERT_EQ(m.groupCount, 2);
  EXPECT_EQ(std::u16string(m.groups[0].name.wide), u"Head");
  EXPECT_EQ(std::u16string(m.groups[1].name.wide), u"Body");

  ASSERT_EQ(m.meshCount, 1);
  const ModelMesh& mesh = m.meshes[0];
  EXPECT_EQ(std::u16string(mesh.name), u"TVXMesh0");
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.materialRefCount, 0);
  // Body's corners shift by Head's 3 vertices: 0 becomes 3, 3 becomes 6.
  EXPECT_EQ(MeshCorners(mesh), (Corners{{0, 1, 2}, {3, 4, 5, 6}, {6, -1, 4}}));
  EXPECT_EQ(mesh.polygons[0].group, 0);
  EXPECT_EQ(mesh.polygons[2].group, 1);
  ASSERT_EQ(mesh.colorCount, 5);
  EXPECT_EQ(mesh.colors[3].r, 11.0f);
  // Head has 2 colours, so Body's colour indices 0 to 3 become 2 to 5; colour 3 is Body's colour
  // 1, with red 11.
  EXPECT_EQ(Values(mesh.polygons[1].cornerColors, 4), (std::vector<int32_t>{2, 3, 4, 5}));
  ASSERT_EQ(mesh.uvSetCount, 2);
  // Set 0 joins Head's 2 coordinates with Body's 2; set 1 keeps only Head's 3, since Body has one
  // set.
  EXPECT_EQ(Us(mesh.uvSets[0]), (std::vector<float>{0, 1, 10, 11}));
  EXPECT_EQ(Us(mesh.uvSets[1]), (std::vector<float>{0, 1, 2}));  // the second mesh has one set
  // Set 0 indices shift by Head's 2 coordinates, set 1 by its 3 (1 to 3 become 4 to 6), and -1
  // stays.
  EXPECT_EQ(Values(mesh.polygons[1].uvChannels[0].uvIndices, 4), (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(Values(mesh.polygons[1].uvChannels[1].uvIndices, 4), (std::vector<int32_t>{-1, 4, 5, 6}));
  // UV edge indices are not shifted.
  EXPECT_EQ(Values(mesh.polygons[1].uvChannels[0].uvEdgeIndices, 4), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(MergeMeshes, OneMeshKeepsItsPolygonsColoursAndUvSets) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(1), 1);
  FillMesh(m, 0, u"Only", 3, 2, 2, {{0, 1, 2}});
  m.meshes[0].key = 4;
  const ModelPolygon* polygons = m.meshes[0].polygons;
  // One mesh keeps its polygon array and key; its vertices still move to the scene list, and its
  // material references go.
  EXPECT_EQ(m.MergeMeshes(), 1);
  ASSERT_EQ(m.meshCount, 1);
  EXPECT_EQ(m.meshes[0].polygons, polygons);
  EXPECT_EQ(m.meshes[0].polygons[0].group, 0);
  EXPECT_EQ(m.meshes[0].key, 4u);
  EXPECT_EQ(m.meshes[0].colorCount, 2);
  EXPECT_EQ(m.meshes[0].uvSetCount, 2);
  EXPECT_EQ(m.meshes[0].vertexCount, 0);
  EXPECT_EQ(m.meshes[0].materialRefCount, 0);
  EXPECT_EQ(m.vertexCount, 3);
  EXPECT_EQ(m.groupCount, 1);
}

TEST(MergeMeshes, MeshesWithoutVerticesLeaveTheSceneListAlone) {
  Model m;
  ASSERT_EQ(m.AllocVertices(2), 1);
  ASSERT_EQ(m.AllocMeshes(2), 1);
  AddPolygon(m.meshes[1], {0, 1, 1});
  const ModelVertex* before = m.vertices;
  // With no mesh vertices the scene list keeps its pointer and corners are not shifted, yet both
  // groups are made.
  EXPECT_EQ(m.MergeMeshes(), 1);
  EXPECT_EQ(m.vertices, before);
  EXPECT_EQ(m.groupCount, 2);
  ASSERT_EQ(m.meshCount, 1);
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 1}}));
}

TEST(MergeMeshes, AFailedJoinLeavesTheMeshesApartWithTheirVerticesMoved) {
  // Every allocation after the scene vertex list in turn: a run either joins
  // the meshes or leaves them apart with the earlier steps done; it answers
  // 1 only when the meshes were joined and both groups made.
  int apart = 0;
  // Allocation 1 is the scene vertex list; from 2 on, each run fails one later step.
  for (int failing = 2; failing <= 40; ++failing) {
    SCOPED_TRACE(failing);
    Model m;
    ASSERT_EQ(m.AllocMeshes(2), 1);
    FillMesh(m, 0, u"A", 3, 1, 2, {{0, 1, 2}});
    FillMesh(m, 1, u"B", 3, 1, 2, {{2, 1, 0}});
    int32_t result;
    {
      FailAllocation fail(failing);
      result = m.MergeMeshes();
    }
    // The vertices are moved in every run, whether the meshes end up joined or not.
    EXPECT_EQ(m.vertexCount, 6);
    EXPECT_EQ(result, m.meshCount == 1 && m.groupCount == 2 ? 1 : 0);
    if (m.meshCount == 1) continue;
    ++apart;
    ASSERT_EQ(m.meshCount, 2);
    // Left apart, mesh 1 already has its corners shifted by 3 and its group set, but its colour
    // index and UV set are still its own.
    EXPECT_EQ(MeshCorners(m.meshes[1]), (Corners{{5, 4, 3}}));
    EXPECT_EQ(m.meshes[1].polygons[0].group, 1);
    EXPECT_EQ(m.meshes[1].polygons[0].cornerColors[0], 0);
    EXPECT_EQ(m.meshes[1].uvSets[0].coordCount, 2);
  }
  // At least six failure points must leave the meshes apart.
  EXPECT_GT(apart, 5);

  Model m;
  ASSERT_EQ(m.AllocMeshes(2), 1);
  FillMesh(m, 0, u"A", 3, 0, 0, {{0, 1, 2}});
  {
    FailAllocation fail(1);
    // When the first allocation fails the call answers 0 and nothing moves.
    EXPECT_EQ(m.MergeMeshes(), 0);
  }
  EXPECT_EQ(m.vertexCount, 0);  // nothing changed
  EXPECT_EQ(m.meshes[0].vertexCount, 3);
  EXPECT_EQ(m.groupCount, 0);
}

TEST(MergeMeshPolygons, JoinsThePolygonsWithTheirIndicesAsTheyAre) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(3), 1);
  AddPolygon(m.meshes[0], {0, 1, 2}, 1, 2, 1).flags = 0x8;
  AddPolygon(m.meshes[2], {3, 4, 5, 6}, 3, 4, 2);
  AddPolygon(m.meshes[2], {7, 8, 9});
  // The empty middle mesh adds nothing; corner, material and UV values come over as they were.
  m.MergeMeshPolygons();
  ASSERT_EQ(m.meshCount, 1);
  const ModelMesh& mesh = m.meshes[0];
  EXPECT_EQ(std::u16string(mesh.name), u"TVXMesh0");
  EXPECT_EQ(MeshCorners(mesh), (Corners{{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(mesh.polygons[0].flags, 0x8u);
  EXPECT_EQ(mesh.polygons[1].material, 4);
  EXPECT_EQ(mesh.polygons[1].uvChannels[1].uvIndices[3], builder::TracedUv(2, 1, 3));
}

TEST(MergeMeshPolygons, FewerThanTwoMeshesNoPolygonsOrNoMemory) {
  Model one;
  ASSERT_EQ(one.AllocMeshes(1), 1);
  one.meshes[0].key = 3;
  // One mesh is left alone: its key stays.
  one.MergeMeshPolygons();
  EXPECT_EQ(one.meshes[0].key, 3u);

  Model empty;
  ASSERT_EQ(empty.AllocMeshes(2), 1);
  // Two meshes without polygons still become one mesh with no polygon array.
  empty.MergeMeshPolygons();
  ASSERT_EQ(empty.meshCount, 1);
  EXPECT_EQ(empty.meshes[0].polygons, nullptr);

  // A polygon without colours is copied, one with every array moves; a
  // failure on the way loses neither.
  int failing = 1;
  // Failing allocations 1, 2, 3 and so on until a run joins the meshes.
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    Model m;
    ASSERT_EQ(m.AllocMeshes(2), 1);
    AddPolygon(m.meshes[0], {0, 1, 2});
    // Mesh 1's polygon has no colour array, so it must be copied rather than moved.
    FreeBuffer(AddPolygon(m.meshes[1], {3, 4, 5}).cornerColors);
    {
      FailAllocation fail(failing);
      m.MergeMeshPolygons();
    }
    if (m.meshCount == 1) {
      EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2}, {3, 4, 5}}));
      // The copy fills the missing colours with -1.
      EXPECT_EQ(Values(m.meshes[0].polygons[1].cornerColors, 3), (std::vector<int32_t>{-1, -1, -1}));
      break;
    }
    ASSERT_EQ(m.meshCount, 2);
    EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2}}));
    EXPECT_EQ(MeshCorners(m.meshes[1]), (Corners{{3, 4, 5}}));
  }
  // At least three failure points must have left both meshes whole.
  EXPECT_GT(failing, 3);
}

TEST(CopyPolygon, CopiesTheArraysAndChannelsTheSourceHas) {
  ScopedMesh mesh;
  ModelPolygon& source = AddPolygon(mesh, {4, 5, 6, 7}, 1, 2, 3);
  source.flags = 0x2000;
  source.reserved = 6;
  // Without a colour array the copy gets -1 for each corner.
  FreeBuffer(source.cornerColors);
  Polygon target;
  CopyPolygon(&target, &source);
  EXPECT_EQ(target.flags, 0x2000u);
  EXPECT_EQ(target.group, 1);
  EXPECT_EQ(target.material, 2);
  EXPECT_EQ(target.reserved, 6u);
  EXPECT_EQ(Values(target.cornerVertices, target.cornerCount), (std::vector<int32_t>{4, 5, 6, 7}));
  EXPECT_EQ(Values(target.cornerColors, 4), (std::vector<int32_t>{-1, -1, -1, -1}));
  // The corner array is a copy, not the source's own.
  EXPECT_NE(target.cornerVertices, source.cornerVertices);
  EXPECT_EQ(target.uvChannels[1].uvEdgeIndices[2], builder::TracedUvEdge(3, 1, 2));

  // A source without corners gives its scalar fields only.
  Polygon bare;
  bare.group = 9;
  Polygon second;
  CopyPolygon(&second, &bare);
  EXPECT_EQ(second.group, 9);
  EXPECT_EQ(second.cornerVertices, nullptr);
  // The calls with a null target or source have no expectation beyond returning.
  CopyPolygon(nullptr, &bare);
  CopyPolygon(&second, nullptr);
}

}  // namespace
