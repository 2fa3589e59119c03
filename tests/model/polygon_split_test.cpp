/*
 * Tests the splitting of polygons into triangles. TriangulateLargePolygons(0) splits polygons of
 * five or more corners and copies quads unchanged; TriangulateAllPolygons splits quads too. Both
 * rebuild the mesh with all triangles first, in polygon order, then the copied quads.
 * MakeTriangleFromCorners builds one triangle from three corner positions of a source polygon,
 * copying corner arrays and keeping edge flags only on sides that lie on the source outline.
 * TriangulateAndCountPolygons runs the split over every mesh and recounts group and material
 * polygon counts. AddPolygon fills corner arrays with traced values tagged per polygon, so every
 * output value shows which source corner it came from. A plain reference split (Snapshot,
 * ReferenceSplit) is checked against the real one on random meshes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using builder::AddVertices;
using builder::MeshCorners;
using builder::Values;
using Model = ScopedModel;
using Polygon = ScopedPolygon;
using Corners = std::vector<std::vector<int32_t>>;

// A model with vertices 0 to 29 and one mesh.
void OneMesh(Model& m) {
  AddVertices(m, 30);
  ASSERT_EQ(m.AllocMeshes(1), 1);
}

// Vertices first, first + 1, ...: n corners.
std::vector<int32_t> Sequence(int32_t first, int32_t n) {
  std::vector<int32_t> v;
  // For example, Sequence(10, 5) gives 10, 11, 12, 13, 14.
  for (int32_t c = 0; c < n; ++c) v.push_back(first + c);
  return v;
}

// Gives the polygon k UV channels of n corners with traced values (tag t).
void SetUvChannels(ModelPolygon& p, int32_t channels, int32_t tag) {
  // Existing channels are freed first, so a count of 0 leaves the polygon with none.
  p.FreeUvChannels();
  if (channels == 0) return;
  // Each channel then gets a UV index buffer and a UV edge buffer of cornerCount entries.
  ASSERT_EQ(AllocArray(p.uvChannelCount, p.uvChannels, channels, FreeBufferPair, NoDefaults{}), 1);
  for (int32_t k = 0; k < channels; ++k) {
    ASSERT_EQ(AllocIndexBuffer(p.uvChannels[k].uvIndices, p.cornerCount), 1);
    ASSERT_EQ(AllocIndexBuffer(p.uvChannels[k].uvEdgeIndices, p.cornerCount), 1);
    for (int32_t c = 0; c < p.cornerCount; ++c) {
      // Traced by tag, channel and corner, so a copy shows exactly where it came from.
      p.uvChannels[k].uvIndices[c] = builder::TracedUv(tag, k, c);
      p.uvChannels[k].uvEdgeIndices[c] = builder::TracedUvEdge(tag, k, c);
    }
  }
}

// Takes one corner array away, to model polygons that lack it.
void Drop(int32_t*& values) { FreeBuffer(values); }

// The expected triangles for one corner count, given as corner positions of the source polygon.
struct Pattern {
  int32_t corners;
  Corners triangles;                            // as corner positions of the split polygon
  std::vector<std::vector<int32_t>> edgeFlags;  // empty: not checked here
};

// For five corners, triangle {4,0,3} has sides 4→0 (outline, wrapping round), 0→3 (diagonal) and
// 3→4 (outline), so its edge flags are corner 4's 0x204, 0, then corner 3's 0x203.
const Pattern kPatterns[] = {
    {5, {{4, 0, 3}, {0, 1, 3}, {3, 1, 2}}, {{0x204, 0, 0x203}, {0x200, 0, 0}, {0, 0x201, 0x202}}},
    {6,
     {{5, 0, 4}, {0, 1, 4}, {4, 1, 3}, {1, 2, 3}},
     {{0x205, 0, 0x204}, {0x200, 0, 0}, {0, 0, 0x203}, {0x201, 0x202, 0}}},
    {7, {{6, 0, 5}, {0, 1, 5}, {5, 1, 4}, {1, 2, 4}, {4, 2, 3}}, {}},
    {8, {{7, 0, 6}, {0, 1, 6}, {6, 1, 5}, {1, 2, 5}, {5, 2, 4}, {2, 3, 4}}, {}},
};

TEST(TriangulateLargePolygons, CornerPatternsAndDiagonalEdgeFlags) {
  for (const Pattern& pattern : kPatterns) {
    SCOPED_TRACE(pattern.corners);
    Model m;
    OneMesh(m);
    ModelPolygon& source = AddPolygon(m.meshes[0], Sequence(10, pattern.corners), 2, 3, 1);
    // A reserved value and a flag, to show the first is copied to every triangle and the second is
    // cleared.
    source.reserved = 77;
    source.flags = 0x8;
    ASSERT_EQ(m.TriangulateLargePolygons(0), 1);
    // An n-corner polygon gives n - 2 triangles.
    ASSERT_EQ(m.meshes[0].polygonCount, pattern.corners - 2);
    for (int32_t t = 0; t < m.meshes[0].polygonCount; ++t) {
      SCOPED_TRACE(t);
      const ModelPolygon& tri = m.meshes[0].polygons[t];
      const std::vector<int32_t>& at = pattern.triangles[size_t(t)];
      ASSERT_EQ(tri.cornerCount, 3);
      EXPECT_EQ(tri.group, 2);
      EXPECT_EQ(tri.material, 3);
      EXPECT_EQ(tri.reserved, 77u);
      EXPECT_EQ(tri.flags, 0u);
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t c = at[size_t(k)];
        EXPECT_EQ(tri.cornerVertices[k], 10 + c);
        // Each triangle corner takes the source corner's edge index, even where the triangle side
        // is a diagonal.
        EXPECT_EQ(tri.cornerEdges[k], builder::TracedEdge(1, c));  // diagonals too
        EXPECT_EQ(tri.cornerColors[k], builder::TracedColor(1, c));
        for (int32_t ch = 0; ch < 2; ++ch) {
          EXPECT_EQ(tri.uvChannels[ch].uvIndices[k], builder::TracedUv(1, ch, c));
          EXPECT_EQ(tri.uvChannels[ch].uvEdgeIndices[k], builder::TracedUvEdge(1, ch, c));
        }
      }
      if (!pattern.edgeFlags.empty()) {
        EXPECT_EQ(Values(tri.cornerEdgeFlags, 3), pattern.edgeFlags[size_t(t)]);
      }
    }
  }
}

// A pentagon, a triangle and two quads: the output puts the pentagon's three triangles and the
// remade triangle first, then both quads in their old order.
TEST(TriangulateLargePolygons, TrianglesFirstThenQuadsEachInTheirOrder) {
  Model m;
  OneMesh(m);
  ModelPolygon& quad = AddPolygon(m.meshes[0], {0, 1, 2, 3}, 4, 5, 1);
  quad.flags = 0x2000;
  quad.reserved = 9;
  AddPolygon(m.meshes[0], {10, 11, 12, 13, 14}, 0, 0, 2);
  AddPolygon(m.meshes[0], {20, 21, 22}, 1, 1, 3);
  AddPolygon(m.meshes[0], {5, 6, 7, 8}, 6, 7, 4);
  ASSERT_EQ(m.TriangulateLargePolygons(0), 1);
  EXPECT_EQ(MeshCorners(m.meshes[0]),
            (Corners{{14, 10, 13}, {10, 11, 13}, {13, 11, 12}, {20, 21, 22}, {0, 1, 2, 3}, {5, 6, 7, 8}}));
  const ModelPolygon& copied = m.meshes[0].polygons[4];
  // The copied quad loses its flags but keeps group, material, reserved, edges, edge flags and UV
  // values.
  EXPECT_EQ(copied.flags, 0u);
  EXPECT_EQ(copied.group, 4);
  EXPECT_EQ(copied.material, 5);
  EXPECT_EQ(copied.reserved, 9u);
  EXPECT_EQ(Values(copied.cornerEdges, 4), (std::vector<int32_t>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(Values(copied.cornerEdgeFlags, 4), (std::vector<int32_t>{0x200, 0x201, 0x202, 0x203}));
  EXPECT_EQ(copied.uvChannels[1].uvEdgeIndices[3], builder::TracedUvEdge(1, 1, 3));
  // The triangle of the file is made again like the others: its sides are
  // all on its outline, so its edge flags stay.
  EXPECT_EQ(Values(m.meshes[0].polygons[3].cornerEdgeFlags, 3), (std::vector<int32_t>{0x200, 0x201, 0x202}));
}

// With no polygon to split, the polygon pointer and the key stay: the mesh is not rebuilt.
TEST(TriangulateLargePolygons, NothingToSplitLeavesTheMeshAsItWas) {
  Model m;
  OneMesh(m);
  AddPolygon(m.meshes[0], {0, 1, 2, 3});
  AddPolygon(m.meshes[0], {4, 5, 6});
  m.meshes[0].key = 5;
  const ModelPolygon* before = m.meshes[0].polygons;
  EXPECT_EQ(m.TriangulateLargePolygons(0), 1);
  EXPECT_EQ(m.meshes[0].polygons, before);
  EXPECT_EQ(m.meshes[0].key, 5u);

  // A mesh with no polygons also succeeds.
  Model empty;
  OneMesh(empty);
  EXPECT_EQ(empty.TriangulateLargePolygons(0), 1);
}

TEST(TriangulateLargePolygons, RebuildsTheMeshWithItsPolygonsAndNameOnly) {
  Model m;
  OneMesh(m);
  ModelMesh& mesh = m.meshes[0];
  AddPolygon(mesh, {0, 1, 2, 3, 4});
  ModelPolygon& shortOne = AddPolygon(mesh, {5, 6, 7});
  // A polygon that reports fewer than 3 corners is dropped from the rebuilt mesh.
  shortOne.cornerCount = 2;  // fewer than 3 corners: dropped
  mesh.key = 12;
  mesh.skinned = 1;
  ASSERT_EQ(mesh.AllocColors(2), 1);
  ASSERT_EQ(mesh.AllocUvSets(1), 1);
  ASSERT_EQ(mesh.AllocVertices(2), 1);
  ASSERT_NE(mesh.AddMaterialRef(u"wood"), nullptr);
  CopyWideName(mesh.name, u"Body.001");
  // Key, skin flag, colours, UV sets, vertices and material refs are all cleared by the rebuild;
  // only the name stays.
  ASSERT_EQ(m.TriangulateLargePolygons(0), 1);
  EXPECT_EQ(MeshCorners(mesh), (Corners{{4, 0, 3}, {0, 1, 3}, {3, 1, 2}}));
  EXPECT_EQ(std::u16string(mesh.name), u"Body.001");
  EXPECT_EQ(mesh.key, 0u);
  EXPECT_EQ(mesh.skinned, 0);
  EXPECT_EQ(mesh.colorCount, 0);
  EXPECT_EQ(mesh.uvSetCount, 0);
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.materialRefCount, 0);
}

TEST(TriangulateLargePolygons, RefusalsAndFailuresKeepTheMesh) {
  Model noVertices;
  ASSERT_EQ(noVertices.AllocMeshes(1), 1);
  AddPolygon(noVertices.meshes[0], {0, 1, 2, 3, 4});
  // No vertices in the model: refused, and the pentagon stays.
  EXPECT_EQ(noVertices.TriangulateLargePolygons(0), 0);
  EXPECT_EQ(noVertices.meshes[0].polygonCount, 1);

  Model m;
  OneMesh(m);
  AddPolygon(m.meshes[0], {0, 1, 2, 3, 4, 5});
  AddPolygon(m.meshes[0], {6, 7, 8, 9});
  for (int32_t bad : {-1, 1}) EXPECT_EQ(m.TriangulateLargePolygons(bad), 0) << bad;

  // Every allocation of the split in turn.
  int failing = 1;
  // Fails allocation 1, 2, 3, ... until the split succeeds; each failure must leave the same
  // polygon pointer and corners.
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    const ModelPolygon* before = m.meshes[0].polygons;
    int32_t result;
    {
      FailAllocation fail(failing);
      result = m.TriangulateLargePolygons(0);
    }
    if (result == 1) break;
    EXPECT_EQ(m.meshes[0].polygons, before);
    EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}}));
  }
  // More than ten allocations were tried, so the loop covered many of the split's steps.
  EXPECT_GT(failing, 10);
  // Hexagon → 4 triangles plus the quad = 5.
  EXPECT_EQ(m.meshes[0].polygonCount, 5);
}

TEST(TriangulateLargePolygons, ATriangleThatCannotBeMadeKeepsTheMesh) {
  Model m;
  OneMesh(m);
  AddPolygon(m.meshes[0], {0, 1, 2});
  ModelPolygon& broken = AddPolygon(m.meshes[0], {3, 4, 5, 6, 7});
  // Without edges the pentagon cannot give a triangle, so the whole split is refused and even the
  // sound triangle stays as it was.
  Drop(broken.cornerEdges);
  EXPECT_EQ(m.TriangulateLargePolygons(0), 0);
  EXPECT_EQ(MeshCorners(m.meshes[0]), (Corners{{0, 1, 2}, {3, 4, 5, 6, 7}}));
}

TEST(TriangulateLargePolygons, CopiesOnlyTheArraysAndChannelsAPolygonHas) {
  // Polygons of version-34 files may lack colours and edge flags and carry
  // another number of UV channels than two.
  Model m;
  OneMesh(m);
  ModelPolygon& pentagon = AddPolygon(m.meshes[0], {0, 1, 2, 3, 4}, 0, 0, 1);
  Drop(pentagon.cornerColors);
  Drop(pentagon.cornerEdgeFlags);
  SetUvChannels(pentagon, 3, 1);
  ModelPolygon& wideQuad = AddPolygon(m.meshes[0], {5, 6, 7, 8}, 1, 1, 2);
  SetUvChannels(wideQuad, 3, 2);
  ModelPolygon& bareQuad = AddPolygon(m.meshes[0], {9, 10, 11, 12}, 2, 2, 3);
  SetUvChannels(bareQuad, 0, 3);
  ModelPolygon& oneChannel = AddPolygon(m.meshes[0], {13, 14, 15, 16}, 3, 3, 4);
  SetUvChannels(oneChannel, 1, 4);
  ModelPolygon& wideTriangle = AddPolygon(m.meshes[0], {17, 18, 19}, 4, 4, 5);
  SetUvChannels(wideTriangle, 3, 5);
  wideTriangle.flags = 0x40;
  Drop(AddPolygon(m.meshes[0], {20, 21, 22}, 5, 5, 6).cornerEdgeFlags);

  ASSERT_EQ(m.TriangulateLargePolygons(0), 1);
  const ModelMesh& mesh = m.meshes[0];
  // Pentagon → 3 triangles, the two triangles, then three quads: 8 in all.
  ASSERT_EQ(mesh.polygonCount, 8);
  const ModelPolygon& first = mesh.polygons[0];
  // Missing source arrays leave the values a new triangle starts with: colours -1, edge flags 0.
  EXPECT_EQ(Values(first.cornerColors, 3), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(Values(first.cornerEdgeFlags, 3), (std::vector<int32_t>{0, 0, 0}));
  // The source had three channels; only the first two are kept, and {4,0,3}'s first corner reads
  // corner 4.
  ASSERT_EQ(first.uvChannelCount, 2);
  EXPECT_EQ(first.uvChannels[1].uvIndices[0], builder::TracedUv(1, 1, 4));

  const ModelPolygon& triangle = mesh.polygons[3];
  EXPECT_EQ(triangle.uvChannelCount, 2);
  EXPECT_EQ(triangle.uvChannels[1].uvIndices[2], builder::TracedUv(5, 1, 2));
  EXPECT_EQ(triangle.flags, 0u);
  EXPECT_EQ(Values(mesh.polygons[4].cornerEdgeFlags, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Values(mesh.polygons[4].cornerEdges, 3), (std::vector<int32_t>{6000, 6001, 6002}));

  const ModelPolygon& wide = mesh.polygons[5];
  EXPECT_EQ(wide.uvChannelCount, 2);
  EXPECT_EQ(wide.uvChannels[1].uvIndices[3], builder::TracedUv(2, 1, 3));
  // A quad without UV channels is still copied with the arrays it has.
  const ModelPolygon& bare = mesh.polygons[6];
  EXPECT_EQ(bare.group, 2);
  EXPECT_EQ(Values(bare.cornerVertices, 4), (std::vector<int32_t>{9, 10, 11, 12}));
  // With no channels in the source, the copied quad still has channels holding -1.
  EXPECT_EQ(bare.uvChannels[0].uvIndices[0], -1);
  const ModelPolygon& one = mesh.polygons[7];
  EXPECT_EQ(one.uvChannels[0].uvIndices[2], builder::TracedUv(4, 0, 2));
  // A source with one channel fills only the first; the second stays -1.
  EXPECT_EQ(one.uvChannels[1].uvIndices[2], -1);
}

TEST(MakeTriangleFromCorners, RefusesWithoutWritingAnything) {
  struct Case {
    const char* name;
    int32_t p, q, r;
    int32_t targetCorners;
    // Pointers to member choose which corner array to take from the source or the target.
    int32_t* ModelPolygon::*dropFromSource;
    int32_t* ModelPolygon::*dropFromTarget;
    bool dropSourceChannels;
  } cases[] = {
      {"corner beyond the source", 0, 1, 5, 3, nullptr, nullptr, false},
      {"negative corner", 0, -1, 2, 3, nullptr, nullptr, false},
      {"target of four corners", 0, 1, 2, 4, nullptr, nullptr, false},
      {"source without vertices", 0, 1, 2, 3, &ModelPolygon::cornerVertices, nullptr, false},
      {"source without edges", 0, 1, 2, 3, &ModelPolygon::cornerEdges, nullptr, false},
      {"target without vertices", 0, 1, 2, 3, nullptr, &ModelPolygon::cornerVertices, false},
      {"target without edges", 0, 1, 2, 3, nullptr, &ModelPolygon::cornerEdges, false},
      {"source without UV channels", 0, 1, 2, 3, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMesh mesh;
    AddPolygon(mesh, {0, 1, 2, 3, 4}, 5, 6, 1);
    Polygon target;
    ASSERT_EQ(target.AllocCorners(c.targetCorners), 1);
    // The target's group and material are set to -1, so any write before a refusal would show.
    target.group = target.material = -1;
    if (c.dropFromSource) Drop(mesh.polygons[0].*c.dropFromSource);
    if (c.dropFromTarget) Drop(target.*c.dropFromTarget);
    if (c.dropSourceChannels) mesh.polygons[0].FreeUvChannels();
    // Corner 5 of a five-corner source is out of range, and a four-corner target is not a
    // triangle.
    EXPECT_EQ(MakeTriangleFromCorners(&mesh.polygons[0], &target, c.p, c.q, c.r), 0);
    EXPECT_EQ(target.group, -1);
    EXPECT_EQ(target.material, -1);
    if (target.cornerVertices) {
      EXPECT_EQ(target.cornerVertices[0], -1);
    }
  }
  Polygon target;
  ASSERT_EQ(target.AllocCorners(3), 1);
  // A null source or target is refused as well.
  EXPECT_EQ(MakeTriangleFromCorners(nullptr, &target, 0, 1, 2), 0);
  EXPECT_EQ(MakeTriangleFromCorners(&target, nullptr, 0, 1, 2), 0);
}

TEST(MakeTriangleFromCorners, LastAndFirstCornerAreNeighbours) {
  ScopedMesh mesh;
  ModelPolygon& source = AddPolygon(mesh, {0, 1, 2, 3, 4, 5}, 0, 0, 1);
  Polygon target;
  ASSERT_EQ(target.AllocCorners(3), 1);
  target.flags = 0x55;
  // In a hexagon, corners 5 and 0 are neighbours: sides 0→5 and 5→4 are outline and keep flags
  // 0x200 and 0x205, while 4→0 is a diagonal and gets 0.
  ASSERT_EQ(MakeTriangleFromCorners(&source, &target, 0, 5, 4), 1);
  EXPECT_EQ(Values(target.cornerEdgeFlags, 3), (std::vector<int32_t>{0x200, 0x205, 0}));
  EXPECT_EQ(target.flags, 0x55u);  // not touched
}

TEST(TriangulateAndCountPolygons, SplitsEveryMeshAndRecountsGroupsAndMaterials) {
  Model m;
  AddVertices(m, 30);
  ASSERT_EQ(m.AllocMeshes(2), 1);
  ASSERT_EQ(m.AllocGroups(2), 1);
  ASSERT_EQ(m.AllocMaterials(3), 1);
  ASSERT_EQ(m.groups[0].AllocMembers(2), 1);
  m.groups[1].polygonCount = 40;
  m.materials[0].polygonCount = 40;
  // Group 0 and material 0: these become the only members of each once counted.
  ModelPolygon& broken = AddPolygon(m.meshes[0], {0, 1, 2, 3, 4}, 0, 0);
  Drop(broken.cornerEdges);  // mesh 0 cannot be split and keeps its polygon
  AddPolygon(m.meshes[0], {0, 1, 2}, 7, -1);
  AddPolygon(m.meshes[1], {5, 6, 7, 8, 9, 10}, 1, 2);
  AddPolygon(m.meshes[1], {11, 12, 13}, -1, 2);

  // Mesh 0 cannot be split, yet the whole call returns 1.
  EXPECT_EQ(m.TriangulateAndCountPolygons(), 1);
  EXPECT_EQ(m.meshes[0].polygonCount, 2);
  EXPECT_EQ(m.meshes[1].polygonCount, 5);
  // The counts are rebuilt from polygons: group 1 goes from 40 to 4 (the hexagon's triangles).
  // Group 7 is out of range and -1 counts nowhere.
  EXPECT_EQ(m.groups[0].polygonCount, 1);
  EXPECT_EQ(m.groups[1].polygonCount, 4);
  // The group's member list is freed by the recount.
  EXPECT_EQ(m.groups[0].memberCount, 0);
  EXPECT_EQ(m.groups[0].members, nullptr);
  EXPECT_EQ(m.materials[0].polygonCount, 1);
  EXPECT_EQ(m.materials[1].polygonCount, 0);
  // Material 2: the four hexagon triangles plus the triangle = 5; material 0 drops from 40 to 1.
  EXPECT_EQ(m.materials[2].polygonCount, 5);
}

TEST(TriangulateAndCountPolygons, NeedsMeshesAndVertices) {
  // One run has vertices without meshes, the other meshes without vertices; both are refused with
  // the group left as it was.
  for (bool vertices : {false, true}) {
    SCOPED_TRACE(vertices);
    Model m;
    if (vertices) {
      AddVertices(m, 3);
    } else {
      ASSERT_EQ(m.AllocMeshes(1), 1);
    }
    ASSERT_EQ(m.AllocGroups(1), 1);
    ASSERT_EQ(m.groups[0].AllocMembers(1), 1);
    m.groups[0].polygonCount = 3;
    EXPECT_EQ(m.TriangulateAndCountPolygons(), 0);
    EXPECT_EQ(m.groups[0].memberCount, 1);
    EXPECT_EQ(m.groups[0].polygonCount, 3);
  }
}

TEST(TriangulateAllPolygons, EveryPolygonBecomesTrianglesInPolygonOrder) {
  Model m;
  OneMesh(m);
  AddPolygon(m.meshes[0], {0, 1, 2, 3}, 0, 1);
  AddPolygon(m.meshes[0], {10, 11, 12, 13, 14}, 0, 1);
  AddPolygon(m.meshes[0], {20, 21, 22}, 0, 2);
  CopyWideName(m.meshes[0].name, u"kept");
  // This variant splits quads as well: {0,1,2,3} → {3,0,2}, {0,1,2}.
  EXPECT_EQ(m.TriangulateAllAndCountPolygons(), 1);
  EXPECT_EQ(MeshCorners(m.meshes[0]),
            (Corners{{3, 0, 2}, {0, 1, 2}, {14, 10, 13}, {10, 11, 13}, {13, 11, 12}, {20, 21, 22}}));
  // Side 3→0 wraps round the outline (0x203), 0→2 is a diagonal (0) and 2→3 is outline (0x202).
  EXPECT_EQ(Values(m.meshes[0].polygons[0].cornerEdgeFlags, 3), (std::vector<int32_t>{0x203, 0, 0x202}));
  EXPECT_EQ(std::u16string(m.meshes[0].name), u"kept");

  Model triangles;
  OneMesh(triangles);
  AddPolygon(triangles.meshes[0], {0, 1, 2});
  const ModelPolygon* before = triangles.meshes[0].polygons;
  // A mesh of only triangles is not rebuilt; argument 1 is refused.
  EXPECT_EQ(triangles.TriangulateAllPolygons(0), 1);
  EXPECT_EQ(triangles.meshes[0].polygons, before);
  EXPECT_EQ(triangles.TriangulateAllPolygons(1), 0);
}

}  // namespace

namespace {

// A polygon as plain values: what a split must give, whether it moves,
// reuses or copies arrays. A missing array is an empty list.
struct Snapshot {
  // Fields are compared by value, so a moved array, a reused array and a copied one all match when
  // their values agree.
  uint32_t flags;
  int32_t group, material;
  uint32_t reserved;
  int32_t cornerCount;
  std::vector<int32_t> vertices, edges, colors, edgeFlags;
  std::vector<std::vector<int32_t>> uv, uvEdges;
  // The defaulted comparison needs C++20.
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const ModelPolygon& p) {
  Snapshot s{p.flags,
             p.group,
             p.material,
             p.reserved,
             p.cornerCount,
             Values(p.cornerVertices, p.cornerCount),
             Values(p.cornerEdges, p.cornerCount),
             Values(p.cornerColors, p.cornerCount),
             Values(p.cornerEdgeFlags, p.cornerCount),
             {},
             {}};
  // Without a channel array the UV lists stay empty.
  for (int32_t k = 0; p.uvChannels && k < p.uvChannelCount; ++k) {
    s.uv.push_back(Values(p.uvChannels[k].uvIndices, p.cornerCount));
    s.uvEdges.push_back(Values(p.uvChannels[k].uvEdgeIndices, p.cornerCount));
  }
  return s;
}

// What a new polygon of n corners holds before anything is copied into it.
Snapshot Fresh(int32_t n) {
  // Every index array starts at -1, edge flags at 0, with two UV channels, group and material -1,
  // and flags and reserved 0.
  const std::vector<int32_t> none(size_t(n), -1);
  return {0, -1, -1, 0, n, none, none, none, std::vector<int32_t>(size_t(n), 0), {none, none}, {none, none}};
}

// The plain rules: the triangle of corners (p, q, r) of the source, made
// from a new triangle.
Snapshot ReferenceTriangle(const Snapshot& source, int32_t p, int32_t q, int32_t r) {
  // Flags are never copied, so every triangle has flags 0.
  Snapshot t = Fresh(3);
  t.group = source.group;
  t.material = source.material;
  t.reserved = source.reserved;
  const int32_t at[3] = {p, q, r};
  auto pick = [&](std::vector<int32_t>& to, const std::vector<int32_t>& from) {
    // A missing source array leaves the new triangle's defaults in place.
    if (from.empty()) return;
    for (int k = 0; k < 3; ++k) to[size_t(k)] = from[size_t(at[k])];
  };
  pick(t.vertices, source.vertices);
  pick(t.edges, source.edges);
  pick(t.colors, source.colors);
  pick(t.edgeFlags, source.edgeFlags);
  // Only the first two source channels are copied.
  for (size_t k = 0; k < 2 && k < source.uv.size(); ++k) {
    pick(t.uv[k], source.uv[k]);
    pick(t.uvEdges[k], source.uvEdges[k]);
  }
  const int32_t n = source.cornerCount;
  // Side k runs from at[k] to at[k+1]. It is outline when the two corners are neighbours or are
  // the last and the first; for n = 5, {4,0,3} keeps the flags of 4→0 and 3→4.
  for (int k = 0; k < 3; ++k) {
    const int32_t a = at[k], b = at[(k + 1) % 3];
    const bool outline = a == b + 1 || b == a + 1 || (a == n - 1 && b == 0) || (b == n - 1 && a == 0);
    if (!outline) t.edgeFlags[size_t(k)] = 0;
  }
  return t;
}

// The triangles of a polygon of n corners as the split lists them.
std::vector<std::array<int32_t, 3>> ReferencePattern(int32_t n) {
  // A triangle is remade whole, corners in order.
  if (n == 3) return {{0, 1, 2}};
  std::vector<std::array<int32_t, 3>> out;
  // k2 pairs of triangles strip inward from both ends. n = 6 gives k2 = 2: {5,0,4}, {0,1,4},
  // {4,1,3}, {1,2,3}.
  const int32_t k2 = (n - 2) / 2;
  for (int32_t k = 0; k < k2; ++k) {
    out.push_back({n - 1 - k, k, n - 2 - k});
    out.push_back({k, k + 1, n - 2 - k});
  }
  // Odd n closes with one more; n = 5 adds {3,1,2}.
  if (n % 2 == 1) out.push_back({n - 1 - k2, k2, n - 2 - k2});
  return out;
}

std::vector<Snapshot> ReferenceSplit(const std::vector<Snapshot>& sources, bool keepQuads) {
  std::vector<Snapshot> triangles, quads;
  for (const Snapshot& s : sources) {
    // Polygons of fewer than 3 corners vanish.
    if (s.cornerCount < 3) continue;
    if (s.cornerCount == 4 && keepQuads) {
      Snapshot q = Fresh(4);
      // A quad without vertices stays a fresh quad: nothing else of it is copied.
      if (!s.vertices.empty()) {
        q.group = s.group;
        q.material = s.material;
        q.reserved = s.reserved;
        auto copy = [](std::vector<int32_t>& to, const std::vector<int32_t>& from) {
          if (!from.empty()) to = from;
        };
        copy(q.vertices, s.vertices);
        copy(q.edges, s.edges);
        copy(q.colors, s.colors);
        copy(q.edgeFlags, s.edgeFlags);
        for (size_t k = 0; k < 2 && k < s.uv.size(); ++k) {
          copy(q.uv[k], s.uv[k]);
          copy(q.uvEdges[k], s.uvEdges[k]);
        }
      }
      quads.push_back(q);
      continue;
    }
    for (const auto& at : ReferencePattern(s.cornerCount)) {
      triangles.push_back(ReferenceTriangle(s, at[0], at[1], at[2]));
    }
  }
  // All triangles, then all quads, each in source order.
  triangles.insert(triangles.end(), quads.begin(), quads.end());
  return triangles;
}

TEST(TriangulateLargePolygons, AgreesWithMakingEveryPolygonAfresh) {
  std::mt19937 random(21);
  for (int round = 0; round < 60; ++round) {
    for (bool keepQuads : {true, false}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (keepQuads ? " large" : " all"));
      Model m;
      OneMesh(m);
      const int polygons = 1 + int(random() % 12);
      for (int p = 0; p < polygons; ++p) {
        const int32_t n = 3 + int32_t(random() % 7);
        ModelPolygon& polygon = AddPolygon(m.meshes[0], Sequence(int32_t(random() % 20), n), int32_t(random() % 4) - 1,
                                           int32_t(random() % 4) - 1, p);
        // Random flags, which any split must clear.
        polygon.flags = random() % 2 ? 0x2000 : 0;
        polygon.reserved = random() % 3;
        // Case 4 claims 2 corners while the arrays keep their length; Take then reads only 2 of
        // each.
        switch (random() % 8) {  // most polygons have every array
          case 0:
            Drop(polygon.cornerColors);
            break;
          case 1:
            Drop(polygon.cornerEdgeFlags);
            break;
          case 2:
            SetUvChannels(polygon, 3, p);
            break;
          case 3:
            SetUvChannels(polygon, 1, p);
            break;
          case 4:
            polygon.cornerCount = 2;
            break;  // dropped
          default:
            break;
        }
      }
      // About half the rounds add a pentagon, so that case always splits.
      if (random() % 2) AddPolygon(m.meshes[0], {0, 1, 2, 3, 4});  // something to split
      std::vector<Snapshot> sources;
      for (int32_t p = 0; p < m.meshes[0].polygonCount; ++p) sources.push_back(Take(m.meshes[0].polygons[p]));
      // Quads count only when they are split too; with nothing to split the mesh must equal its
      // sources, flags and short polygons included.
      const bool anySplit = std::any_of(sources.begin(), sources.end(),
                                        [&](const Snapshot& s) { return s.cornerCount >= (keepQuads ? 5 : 4); });
      ASSERT_EQ(keepQuads ? m.TriangulateLargePolygons(0) : m.TriangulateAllPolygons(0), 1);
      std::vector<Snapshot> after;
      for (int32_t p = 0; p < m.meshes[0].polygonCount; ++p) after.push_back(Take(m.meshes[0].polygons[p]));
      EXPECT_TRUE(after == (anySplit ? ReferenceSplit(sources, keepQuads) : sources));
    }
  }
}

}  // namespace
