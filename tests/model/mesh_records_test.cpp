#include "model/mesh_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using Model = ScopedModel;
using Mesh = ScopedMesh;
using Polygon = ScopedPolygon;

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

void ExpectAll(const int32_t* values, int32_t n, int32_t expected) {
  ASSERT_NE(values, nullptr);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(values[i], expected) << i;
}

TEST(PolygonCorners, AtLeastThreeCornersAllUnsetWithTwoUvChannels) {
  struct Case {
    int32_t requested;
    int32_t corners;
  } cases[] = {{-4, 3}, {0, 3}, {2, 3}, {3, 3}, {7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Polygon p;
    ASSERT_EQ(p.AllocCorners(c.requested), 1);
    EXPECT_EQ(p.cornerCount, c.corners);
    ExpectAll(p.cornerVertices, c.corners, -1);
    ExpectAll(p.cornerEdges, c.corners, -1);
    ExpectAll(p.cornerColors, c.corners, -1);
    ExpectAll(p.cornerEdgeFlags, c.corners, 0);
    ASSERT_EQ(p.uvChannelCount, 2);
    for (int k = 0; k < 2; ++k) {
      ExpectAll(p.uvChannels[k].uvIndices, c.corners, -1);
      ExpectAll(p.uvChannels[k].uvEdgeIndices, c.corners, -1);
    }
  }
}

TEST(PolygonCorners, ASecondAllocationIsRefused) {
  Polygon p;
  ASSERT_EQ(p.AllocCorners(4), 1);
  p.cornerVertices[0] = 9;
  int32_t* vertices = p.cornerVertices;
  EXPECT_EQ(p.AllocCorners(5), 0);
  EXPECT_EQ(p.cornerCount, 4);
  EXPECT_EQ(p.cornerVertices, vertices);
  EXPECT_EQ(p.cornerVertices[0], 9);

  // Any one array already there is enough to refuse.
  Polygon q;
  ASSERT_EQ(AllocIndexBuffer(q.cornerEdgeFlags, 3), 1);
  EXPECT_EQ(q.AllocCorners(3), 0);
  EXPECT_EQ(q.cornerVertices, nullptr);
  EXPECT_EQ(q.cornerCount, 0);
}

// Whichever of its allocations fails, the polygon is left as it was and can
// be given its corners afterwards.
TEST(PolygonCorners, AFailedAllocationLeavesThePolygonAsItWas) {
  int failures = 0;
  for (int n = 1;; ++n) {
    Polygon p;
    p.group = 4;
    p.material = 2;
    int result;
    {
      FailAllocation fail(n);
      result = p.AllocCorners(3);
    }
    if (result == 1) break;
    ++failures;
    SCOPED_TRACE(n);
    EXPECT_EQ(p.cornerCount, 0);
    EXPECT_EQ(p.uvChannelCount, 0);
    EXPECT_TRUE(!p.cornerVertices && !p.cornerEdges && !p.cornerColors && !p.cornerEdgeFlags && !p.uvChannels);
    EXPECT_EQ(p.group, 4);
    EXPECT_EQ(p.material, 2);
    EXPECT_EQ(p.AllocCorners(3), 1);
  }
  EXPECT_EQ(failures, 9);  // four corner arrays, the channels, two arrays per channel
}

TEST(PolygonCorners, FreeingCorners) {
  Polygon p;
  ASSERT_EQ(p.AllocCorners(3), 1);
  p.group = 1;
  p.material = 1;
  p.reserved = 5;
  p.FreeCorners();
  EXPECT_EQ(p.cornerCount, 0);
  EXPECT_EQ(p.uvChannelCount, 0);
  EXPECT_TRUE(!p.cornerVertices && !p.cornerEdges && !p.cornerColors && !p.cornerEdgeFlags && !p.uvChannels);
  EXPECT_EQ(p.group, -1);
  EXPECT_EQ(p.material, -1);
  EXPECT_EQ(p.reserved, 0u);

  using Free = void (ModelPolygon::*)();
  Free frees[] = {&ModelPolygon::FreeCornerVertices, &ModelPolygon::FreeCornerEdges, &ModelPolygon::FreeCornerColors,
                  &ModelPolygon::FreeCornerEdgeFlags};
  for (Free free : frees) {
    Polygon q;
    ASSERT_EQ(q.AllocCorners(4), 1);
    (q.*free)();
    EXPECT_EQ(q.cornerCount, 0);
    EXPECT_EQ(q.uvChannelCount, 2);
  }
  Polygon r;
  ASSERT_EQ(r.AllocCorners(4), 1);
  r.FreeUvChannels();
  EXPECT_EQ(r.uvChannelCount, 0);
  EXPECT_EQ(r.uvChannels, nullptr);
  EXPECT_EQ(r.cornerCount, 4);
}

// Index buffers from a pool: each polygon's arrays are its own (no two
// overlap), they outlive the pool, and they are released one by one in any
// order, moved between records or replaced, without a leak or a double
// release (the sanitizers' builds see both). A buffer too large to share
// gets a block of its own.
TEST(CornerPool, BuffersAreReleasedOneByOneInAnyOrder) {
  constexpr int32_t kPolygons = 3000;  // several shared blocks, of growing size
  std::vector<ModelPolygon> polygons(kPolygons, ModelPolygon{});
  {
    CornerPool pool;
    for (int32_t p = 0; p < kPolygons; ++p) {
      // Polygon 0: arrays larger than the first shared block; polygon 7:
      // above 256 KiB an array.
      const int32_t corners = p == 0 ? 10000 : p == 7 ? 70000 : 3 + p % 5;
      ASSERT_EQ(polygons[size_t(p)].AllocCorners(corners, &pool), 1) << p;
    }
  }  // the pool goes first; its buffers stay
  auto fill = [](ModelPolygon& polygon, int32_t p) {
    int32_t* arrays[] = {polygon.cornerVertices,
                         polygon.cornerEdges,
                         polygon.cornerColors,
                         polygon.cornerEdgeFlags,
                         polygon.uvChannels[0].uvIndices,
                         polygon.uvChannels[0].uvEdgeIndices,
                         polygon.uvChannels[1].uvIndices,
                         polygon.uvChannels[1].uvEdgeIndices};
    for (int a = 0; a < 8; ++a) {
      for (int32_t c = 0; c < polygon.cornerCount; ++c) arrays[a][c] = p * 8 + a;
    }
  };
  for (int32_t p = 0; p < kPolygons; ++p) fill(polygons[size_t(p)], p);
  for (int32_t p = 0; p < kPolygons; ++p) {
    const ModelPolygon& polygon = polygons[size_t(p)];
    for (int32_t c = 0; c < polygon.cornerCount; ++c) {
      ASSERT_EQ(polygon.cornerVertices[c], p * 8);
      ASSERT_EQ(polygon.uvChannels[1].uvEdgeIndices[c], p * 8 + 7);
    }
  }
  // Every third polygon's arrays replaced or freed one at a time, the others
  // moved to a record of their own and freed there, from the back.
  for (int32_t p = 0; p < kPolygons; p += 3) {
    ModelPolygon& polygon = polygons[size_t(p)];
    ASSERT_EQ(AllocIndexBuffer(polygon.cornerColors, polygon.cornerCount), 1);
    polygon.FreeCornerEdges();
    FreeSecondBuffer(polygon.uvChannels[0]);
  }
  // The channel arrays (pooled as well): every third polygon, starting at
  // the second, gets a third channel (the array moves to a block of its
  // own, its buffers along); starting at the third, the channels are freed
  // and made anew from a second pool.
  CornerPool second;
  for (int32_t p = 1; p < kPolygons; p += 3) {
    ModelPolygon& polygon = polygons[size_t(p)];
    ASSERT_NE(AppendToArray(polygon.uvChannelCount, polygon.uvChannels, NoDefaults{}), nullptr);
    ASSERT_EQ(AllocIndexBuffer(polygon.uvChannels[2].uvIndices, polygon.cornerCount, &second), 1);
    ASSERT_EQ(polygon.uvChannels[1].uvEdgeIndices[0], p * 8 + 7);
  }
  for (int32_t p = 2; p < kPolygons; p += 3) {
    ModelPolygon& polygon = polygons[size_t(p)];
    polygon.FreeUvChannels();
    ASSERT_EQ(AllocArray(polygon.uvChannelCount, polygon.uvChannels, 1 + p % 2, &second, FreeBufferPair, NoDefaults{}),
              1);
    ASSERT_EQ(AllocIndexBuffer(polygon.uvChannels[0].uvIndices, polygon.cornerCount, &second), 1);
    ASSERT_EQ(polygon.uvChannels[polygon.uvChannelCount - 1].uvEdgeIndices, nullptr);
    ASSERT_EQ(polygon.cornerVertices[0], p * 8);
  }
  for (int32_t p = kPolygons - 1; p >= 0; --p) {
    ScopedPolygon moved;
    static_cast<ModelPolygon&>(moved) = polygons[size_t(p)];
    polygons[size_t(p)] = ModelPolygon{};
  }
}

// Whichever allocation fails, a polygon given its corners from a pool is
// left as it was, and neither it nor the pool leaks.
TEST(CornerPool, AFailedAllocationLeavesThePolygonAsItWas) {
  int failures = 0;
  for (int n = 1;; ++n) {
    CornerPool pool;
    Polygon first, second;
    int result;
    {
      FailAllocation fail(n);
      result = first.AllocCorners(3, &pool) && second.AllocCorners(900, &pool) ? 1 : 0;
    }
    if (result == 1) break;
    ++failures;
    SCOPED_TRACE(n);
    for (Polygon* p : {&first, &second}) {
      if (p->cornerCount == 0) {
        EXPECT_TRUE(!p->cornerVertices && !p->cornerEdges && !p->cornerColors && !p->cornerEdgeFlags && !p->uvChannels);
      }
    }
    EXPECT_EQ(second.cornerCount, 0);
  }
  // The first block (which holds the first polygon's arrays and channels);
  // the blocks the second polygon's arrays need.
  EXPECT_GE(failures, 3);
}

TEST(MeshRecords, PolygonsStartWithoutGroupMaterialOrCorners) {
  Mesh mesh;
  ASSERT_EQ(mesh.AllocPolygons(2), 1);
  EXPECT_EQ(mesh.polygons[1].group, -1);
  EXPECT_EQ(mesh.polygons[1].material, -1);
  EXPECT_EQ(mesh.polygons[1].cornerCount, 0);
  EXPECT_EQ(mesh.polygons[1].cornerVertices, nullptr);

  ASSERT_EQ(mesh.AllocPolygonsWithCorners(3), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh.polygons[i].cornerCount, 3);
  // The corners of the second polygon cannot be had.
  FailAllocation fail(1 + 9 + 1);
  EXPECT_EQ(mesh.AllocPolygonsWithCorners(3), 0);
  EXPECT_EQ(mesh.polygons[0].cornerCount, 3);
  EXPECT_EQ(mesh.polygons[1].cornerCount, 0);
}

TEST(MeshRecords, VerticesWeightsAndColours) {
  Mesh mesh;
  ASSERT_EQ(mesh.AllocVertices(2), 1);
  const ModelVertex& v = mesh.vertices[1];
  EXPECT_EQ(v.color.r + v.color.g + v.color.b + v.color.a, 4.0f);
  EXPECT_EQ(v.flags, 0u);
  EXPECT_EQ(v.position.x + v.normal.y + v.reserved[5], 0.0f);
  EXPECT_EQ(v.weightCount, 0);

  ModelVertex& w = mesh.vertices[0];
  ASSERT_EQ(w.AllocWeights(2), 1);
  EXPECT_EQ(w.weights[1].bone, -1);
  EXPECT_EQ(w.weights[1].weight, 1.0f);
  w.weights[0] = {3, 0.25f};
  w.weights[1] = {4, 0.75f};
  VertexWeight* third = w.AddWeight();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(w.weightCount, 3);
  EXPECT_EQ(third->bone, -1);
  EXPECT_EQ(third->weight, 1.0f);
  EXPECT_EQ(w.weights[0].bone, 3);
  EXPECT_EQ(w.weights[1].weight, 0.75f);

  ASSERT_EQ(mesh.AllocColors(3), 1);
  EXPECT_EQ(mesh.colors[2].r + mesh.colors[2].g + mesh.colors[2].b + mesh.colors[2].a, 4.0f);
}

TEST(MeshRecords, EdgesStartUnlinked) {
  Model m;
  ASSERT_EQ(m.AllocEdges(1), 1);
  const ModelEdge& e = m.edges[0];
  EXPECT_EQ(e.flags, 0u);
  EXPECT_EQ(e.index, 0);
  EXPECT_EQ(e.vertex0, 0);
  EXPECT_EQ(e.vertex1, 0);
  for (int32_t link : {e.polygon0, e.polygon1, e.next0, e.next1, e.prev0, e.prev1}) EXPECT_EQ(link, -1);
  EXPECT_EQ(e.length, 0.0f);
}

TEST(MeshRecords, SceneUvSetsAreNamedFromOneMeshUvSetsAreNot) {
  Model m;
  ASSERT_EQ(m.AllocUvSets(2), 1);
  EXPECT_EQ(std::u16string(m.uvSets[0].name.wide), u"UVSet1");
  EXPECT_STREQ(m.uvSets[1].name.narrow, "UVSet2");
  EXPECT_EQ(m.uvSets[1].coordCount + m.uvSets[1].edgeCount, 0);

  Mesh mesh;
  ASSERT_EQ(mesh.AllocUvSets(2), 1);
  EXPECT_EQ(mesh.uvSets[1].name.wide[0], 0);
  EXPECT_EQ(mesh.uvSets[1].name.narrow[0], 0);

  UvSet& set = mesh.uvSets[0];
  ASSERT_EQ(set.AllocCoords(2), 1);
  ASSERT_EQ(set.AllocEdges(3), 1);
  EXPECT_EQ(set.coords[1].u + set.coords[1].v, 0.0f);
  EXPECT_EQ(set.edges[2].polygon0, 0);  // UV edges are all 0, unlike scene edges
  set.FreeEdges();
  EXPECT_EQ(set.edgeCount, 0);
  EXPECT_EQ(set.coordCount, 2);
  set.FreeArrays();
  EXPECT_EQ(set.coordCount, 0);
  EXPECT_EQ(set.coords, nullptr);
}

TEST(MeshRecords, MeshesAreNamedAfterTheirIndex) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(2), 1);
  ModelMesh* added = m.AddMesh();
  ASSERT_NE(added, nullptr);
  const char* names[] = {"TVXMesh0", "TVXMesh1", "TVXMesh2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::u16string(m.meshes[i].name), Wide(names[i]));
    EXPECT_EQ(m.meshes[i].key, 0u);
    EXPECT_EQ(m.meshes[i].polygons, nullptr);
  }
}

TEST(MeshRecords, MaterialReferences) {
  Mesh mesh;
  MeshMaterialRef* ref = mesh.AddMaterialRef(u"Brick");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(std::u16string(ref->name), u"Brick");
  EXPECT_EQ(ref->key, 0u);
  ref->key = 7;
  EXPECT_EQ(mesh.AddMaterialRef(nullptr), nullptr);
  EXPECT_EQ(mesh.materialRefCount, 1);
  EXPECT_EQ(mesh.materialRefs[0].key, 7u);

  std::u16string longName(300, u'x');
  ASSERT_NE(mesh.AddMaterialRef(longName.c_str()), nullptr);
  EXPECT_EQ(std::u16string(mesh.materialRefs[1].name), std::u16string(259, u'x'));

  ASSERT_EQ(mesh.AllocMaterialRefs(3), 1);
  EXPECT_EQ(mesh.materialRefs[2].name[0], 0);
  EXPECT_EQ(mesh.materialRefs[2].key, 0u);
}

TEST(MeshRecords, ClearKeepsKeySkinnedAndName) {
  Mesh mesh;
  mesh.key = 12;
  mesh.skinned = 1;
  CopyWideName(mesh.name, u"Torso");
  ASSERT_EQ(mesh.AllocPolygonsWithCorners(2), 1);
  ASSERT_EQ(mesh.AllocVertices(2), 1);
  ASSERT_EQ(mesh.vertices[0].AllocWeights(2), 1);
  ASSERT_EQ(mesh.AllocUvSets(1), 1);
  ASSERT_EQ(mesh.uvSets[0].AllocCoords(2), 1);
  ASSERT_EQ(mesh.AllocColors(2), 1);
  ASSERT_NE(mesh.AddMaterialRef(u"m"), nullptr);
  mesh.Clear();
  EXPECT_EQ(mesh.polygonCount + mesh.vertexCount + mesh.uvSetCount + mesh.colorCount + mesh.materialRefCount, 0);
  EXPECT_TRUE(!mesh.polygons && !mesh.vertices && !mesh.uvSets && !mesh.colors && !mesh.materialRefs);
  EXPECT_EQ(mesh.key, 12u);
  EXPECT_EQ(mesh.skinned, 1);
  EXPECT_EQ(std::u16string(mesh.name), u"Torso");
}

}  // namespace
