/*
 * Tests the model's cleanup steps, judged by what the model does to vertices, polygons and edge
 * lists. RemoveOrphanVertices drops every vertex that no polygon corner names, packs the rest in
 * their old order and rewrites the corners to the new indices. RemoveDegeneratePolygons drops
 * polygons that repeat a vertex index, which the tests expect only while the model has a single
 * mesh. RemoveOrphanGeometry runs both steps and frees the edge lists once anything went. Each
 * test builds a model with the builder helpers and reads counts, pointers and corner lists
 * afterwards; FailAllocation makes one chosen allocation fail, to show that a failed step changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using builder::AddVertices;
using builder::MeshCorners;
using Model = ScopedModel;
using Corners = std::vector<std::vector<int32_t>>;

// Ten vertices, but corners name only 2, 5 and 7, so they become 0, 1 and 2 and the other seven
// go.
TEST(RemoveOrphanVertices, KeepsTheNamedVerticesInOrderWithTheirWeightsAndRemapsCorners) {
  Model m;
  AddVertices(m, 10);
  for (int32_t v = 0; v < 10; ++v) {
    // The weight's bone is set to the vertex's own index, so a moved vertex can be seen to carry
    // its own weights.
    VertexWeight* w = m.vertices[v].AddWeight();
    *w = {v, 0.5f};
    // Another flag bit, set so the test can show that only the step's working flag is cleared
    // afterwards.
    m.vertices[v].flags = 0x40;
  }
  m.vertices[5].AddWeight()->bone = 7;
  ASSERT_EQ(m.AllocMeshes(2), 1);
  AddPolygon(m.meshes[0], {7, 2, 5});
  // With ten vertices, -1 and 42 are out of range: they keep no vertex and are written back
  // unchanged (5→1, 2→0).
  AddPolygon(m.meshes[1], {5, -1, 42, 2});  // corners naming nothing stay

  // The return value is the number removed: 10 - 3 = 7.
  EXPECT_EQ(m.RemoveOrphanVertices(), 7);
  ASSERT_EQ(m.vertexCount, 3);
  // The checks read position.x as the index the vertex had before the removal.
  const int32_t formerIndex[] = {2, 5, 7};
  for (int32_t v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(m.vertices[v].position.x, float(formerIndex[v]));
    EXPECT_EQ(m.vertices[v].flags, 0x40u);  // the working flag is gone, the rest stays
    ASSERT_NE(m.vertices[v].weights, nullptr);
    EXPECT_EQ(m.vertices[v].weights[0].bone, formerIndex[v]);
  }
  EXPECT_EQ(m.vertices[1].weightCount, 2);
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{2, 0, 1}}));
  EXPECT_EQ(MeshCorners(m.meshes[1]), (Corners{{1, -1, 42, 0}}));
}

// Orphans only after some kept vertices, and after each other at the end:
// the kept vertices before the first orphan stay where they are.
TEST(RemoveOrphanVertices, VerticesBeforeTheFirstOrphanKeepTheirIndex) {
  // Corners name 0, 1, 4 and 5. Vertices 0 and 1 keep their index, 4 becomes 2 and 5 becomes 3;
  // vertices 2, 3, 6 and 7 go.
  Model m;
  AddVertices(m, 8);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {1, 0, 4});
  AddPolygon(m.meshes[0], {4, 1, 5});
  EXPECT_EQ(m.RemoveOrphanVertices(), 4);
  ASSERT_EQ(m.vertexCount, 4);
  const int32_t formerIndex[] = {0, 1, 4, 5};
  for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(m.vertices[v].position.x, float(formerIndex[v])) << v;
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{1, 0, 2}, {2, 1, 3}}));
}

// Both cases return 0 and keep the same vertex pointer, so nothing is reallocated. With no meshes
// at all, unnamed vertices are not treated as orphans.
TEST(RemoveOrphanVertices, NothingToRemoveOrNothingToLookAt) {
  struct Case {
    const char* name;
    bool meshes;
    Corners polygons;
  } cases[] = {
      {"every vertex named", true, {{0, 1, 2}, {2, 3, 0}}},
      {"no meshes", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    AddVertices(m, 4);
    if (c.meshes) {
      ASSERT_EQ(m.AllocMeshes(1), 1);
      for (const auto& p : c.polygons) AddPolygon(m.meshes[0], p);
    }
    const ModelVertex* before = m.vertices;
    EXPECT_EQ(m.RemoveOrphanVertices(), 0);
    EXPECT_EQ(m.vertices, before);
    EXPECT_EQ(m.vertexCount, 4);
  }
}

// Meshes exist but have no polygons, so every vertex is an orphan, even one that carries a weight;
// the list is freed to nullptr.
TEST(RemoveOrphanVertices, MeshesWithoutPolygonsLeaveNoVertex) {
  Model m;
  AddVertices(m, 3);
  m.vertices[1].AddWeight();
  ASSERT_EQ(m.AllocMeshes(2), 1);
  EXPECT_EQ(m.RemoveOrphanVertices(), 3);
  EXPECT_EQ(m.vertexCount, 0);
  EXPECT_EQ(m.vertices, nullptr);
}

// Only one allocation can fail here, the remap table, because the list is packed in place.
TEST(RemoveOrphanVertices, FailedAllocationsChangeNothingButTheFlags) {
  for (int failing : {1}) {  // the remap table (the list is compacted in place)
    SCOPED_TRACE(failing);
    Model m;
    AddVertices(m, 4);
    m.vertices[3].AddWeight();
    ASSERT_EQ(m.AllocMeshes(1), 1);
    AddPolygon(m.meshes[0], {0, 1, 3});
    const ModelVertex* before = m.vertices;
    {
      FailAllocation fail(failing);
      EXPECT_EQ(m.RemoveOrphanVertices(), 0);
    }
    EXPECT_EQ(m.vertices, before);
    EXPECT_EQ(m.vertexCount, 4);
    // Vertex 2 is the orphan; its flags still show the mark left by the failed run, while the
    // weights and corners are untouched.
    EXPECT_EQ(m.vertices[2].flags, 4u);
    EXPECT_EQ(m.vertices[3].weightCount, 1);
    EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 3}}));
  }
}

// AddPolygon takes the corners, then group, material and trace tag. {4,4,6} repeats 4 and
// {1,2,3,1} repeats its first corner, so two go.
TEST(RemoveDegeneratePolygons, RemovesPolygonsThatRepeatAVertexInASingleMesh) {
  Model m;
  AddVertices(m, 8);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {0, 1, 2}, 3, 1, 0).flags = 1 | 0x20;
  AddPolygon(m.meshes[0], {4, 4, 6}, 0, 0, 1);
  AddPolygon(m.meshes[0], {1, 2, 3, 1}, 0, 0, 2);
  AddPolygon(m.meshes[0], {5, 6, 7}, 2, 4, 3);
  m.meshes[0].key = 99;

  EXPECT_EQ(m.RemoveDegeneratePolygons(), 2);
  ASSERT_EQ(m.meshCount, 1);
  const ModelMesh& mesh = m.meshes[0];
  EXPECT_EQ(MeshCorners(mesh), (Corners{{0, 1, 2}, {5, 6, 7}}));
  // Kept polygons move whole, without the working flag; the mesh is a fresh one.
  EXPECT_EQ(mesh.polygons[0].flags, 0x20u);
  EXPECT_EQ(mesh.polygons[0].group, 3);
  EXPECT_EQ(mesh.polygons[1].material, 4);
  EXPECT_EQ(mesh.polygons[1].cornerEdges[2], builder::TracedEdge(3, 2));
  EXPECT_EQ(mesh.key, 0u);
  EXPECT_EQ(std::u16string(mesh.name), u"TVXMesh0");
  // No vertex is removed by this step, even those now named by no polygon.
  EXPECT_EQ(m.vertexCount, 8);
}

// With two meshes the repeat in mesh 1 is left alone. With one clean mesh the polygon pointer
// stays, so nothing is rebuilt.
TEST(RemoveDegeneratePolygons, KeepsEverythingWithTwoMeshesOrNoRepeat) {
  for (int meshes : {1, 2}) {
    SCOPED_TRACE(meshes);
    Model m;
    AddVertices(m, 8);
    ASSERT_EQ(m.AllocMeshes(meshes), 1);
    AddPolygon(m.meshes[0], {0, 1, 2});
    if (meshes == 2) AddPolygon(m.meshes[1], {4, 4, 6});
    const ModelPolygon* before = m.meshes[0].polygons;
    EXPECT_EQ(m.RemoveDegeneratePolygons(), 0);
    EXPECT_EQ(m.meshes[0].polygons, before);
    EXPECT_EQ(m.meshCount, meshes);
  }
}

// -1 repeated counts as a repeat even though it names no vertex; with both polygons gone the mesh
// list is freed.
TEST(RemoveDegeneratePolygons, AllDegenerateLeavesNoMesh) {
  Model m;
  AddVertices(m, 3);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {0, 0, 1});
  AddPolygon(m.meshes[0], {-1, 2, -1});
  EXPECT_EQ(m.RemoveDegeneratePolygons(), 2);
  EXPECT_EQ(m.meshCount, 0);
  EXPECT_EQ(m.meshes, nullptr);
}

// Failing allocation 1 is the fresh mesh and 2 its polygon list. Either way the old mesh pointer
// and both polygons remain.
TEST(RemoveDegeneratePolygons, FailedAllocationKeepsTheMesh) {
  for (int failing : {1, 2}) {  // the fresh mesh, its polygon list
    SCOPED_TRACE(failing);
    Model m;
    AddVertices(m, 3);
    ASSERT_EQ(m.AllocMeshes(1), 1);
    AddPolygon(m.meshes[0], {0, 0, 1});
    AddPolygon(m.meshes[0], {0, 1, 2});
    const ModelMesh* before = m.meshes;
    {
      FailAllocation fail(failing);
      EXPECT_EQ(m.RemoveDegeneratePolygons(), 0);
    }
    EXPECT_EQ(m.meshes, before);
    EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 0, 1}, {0, 1, 2}}));
  }
}

// The plain definition: two corners at different positions with one index.
bool RepeatsAVertex(const std::vector<int32_t>& corners) {
  // Compares every ordered pair of distinct positions, O(n²), as the plain rule that the model's
  // method must agree with.
  for (size_t a = 0; a < corners.size(); ++a) {
    for (size_t b = 0; b < corners.size(); ++b) {
      if (a != b && corners[a] == corners[b]) return true;
    }
  }
  return false;
}

TEST(RemoveDegeneratePolygons, AgreesWithComparingEveryCornerPair) {
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    Model m;
    AddVertices(m, 4);
    ASSERT_EQ(m.AllocMeshes(1), 1);
    Corners expected;
    Corners all;
    // One to twelve polygons of 3 to 60 corners in a single mesh with only four vertices, so most
    // indices name no vertex.
    const int polygons = 1 + int(random() % 12);
    for (int p = 0; p < polygons; ++p) {
      // Up to 60 corners over a range that makes repeats likely but not
      // certain, including indices that name no vertex.
      const int corners = 3 + int(random() % 58);
      std::vector<int32_t> v;
      // Values from -2 to 197: with up to 60 draws, repeats are likely but not certain.
      for (int c = 0; c < corners; ++c) v.push_back(int32_t(random() % 200) - 2);
      if (random() % 3 == 0) {
        // c*7-1 gives -1, 6, 13, ...: every corner distinct, so about a third of the polygons
        // surely stay.
        for (int c = 0; c < corners; ++c) v[size_t(c)] = c * 7 - 1;  // no repeat
      }
      AddPolygon(m.meshes[0], v);
      all.push_back(v);
      if (!RepeatsAVertex(v)) expected.push_back(v);
    }
    const int32_t removed = m.RemoveDegeneratePolygons();
    EXPECT_EQ(removed, int32_t(all.size() - expected.size()));
    // When every polygon repeats, the mesh itself goes, as in AllDegenerateLeavesNoMesh.
    if (expected.empty()) {
      EXPECT_EQ(m.meshCount, 0);
    } else {
      EXPECT_EQ(MeshCorners(m.meshes[0]), expected);
    }
  }
}

// In the second case {0,1,2} leaves vertex 3 unnamed; in the third, {1,3,3} repeats 3 while every
// vertex stays named.
TEST(RemoveOrphanGeometry, FreesEdgesOnlyWhenSomethingWasRemoved) {
  struct Case {
    const char* name;
    Corners polygons;
    bool edgesFreed;
  } cases[] = {
      {"nothing removed", {{0, 1, 2}, {3, 2, 1}}, false},
      {"an orphan vertex only", {{0, 1, 2}}, true},
      {"a degenerate polygon only", {{0, 1, 2}, {1, 3, 3}, {3, 2, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    AddVertices(m, 4);
    ASSERT_EQ(m.AllocMeshes(1), 1);
    for (const auto& p : c.polygons) AddPolygon(m.meshes[0], p);
    ASSERT_EQ(m.AllocEdges(5), 1);
    ASSERT_EQ(m.AllocUvSets(2), 1);
    for (int s = 0; s < 2; ++s) {
      ASSERT_EQ(m.uvSets[s].AllocCoords(3), 1);
      ASSERT_EQ(m.uvSets[s].AllocEdges(2), 1);
    }
    // The combined step returns 1 in all three cases, whether or not anything was removed.
    EXPECT_EQ(m.RemoveOrphanGeometry(), 1);
    EXPECT_EQ(m.edgeCount, c.edgesFreed ? 0 : 5);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(m.uvSets[s].edgeCount, c.edgesFreed ? 0 : 2);
      EXPECT_EQ(m.uvSets[s].coordCount, 3);  // coordinates stay
    }
  }
}

// Vertices 4 and 6 are named only by the degenerate {4,4,6}, yet they stay, because the orphan
// test runs before that polygon goes.
TEST(RemoveOrphanGeometry, VerticesOfARemovedPolygonStay) {
  // The orphan test runs before the degenerate polygons go.
  Model m;
  AddVertices(m, 7);
  ASSERT_EQ(m.AllocMeshes(1), 1);
  AddPolygon(m.meshes[0], {0, 1, 2, 3});
  AddPolygon(m.meshes[0], {4, 4, 6});
  EXPECT_EQ(m.RemoveOrphanGeometry(), 1);
  // 7 vertices, vertex 5 unnamed: 6 remain.
  EXPECT_EQ(m.vertexCount, 6);  // only vertex 5 was an orphan
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2, 3}}));
}

}  // namespace
