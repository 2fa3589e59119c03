#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using Polygons = std::vector<std::vector<int32_t>>;

// Scene vertices at the positions and one mesh of the polygons (3 corners at
// least); every (polygon, corner) in `hard` gets corner edge flag 0x200.
void Build(SceneModel& m, const std::vector<Vec3f>& positions, const Polygons& polygons,
           const std::vector<std::pair<int, int>>& hard = {}) {
  ASSERT_EQ(m.AllocVertices(int32_t(positions.size())), 1);
  for (size_t v = 0; v < positions.size(); ++v) {
    m.vertices[v].position = positions[v];
    m.vertices[v].normal = {0, 0, 1};
    m.vertices[v].flags = 0x8;
    m.vertices[v].reserved[0] = 5;
  }
  ASSERT_EQ(m.AllocMeshes(1), 1);
  ModelMesh& mesh = m.meshes[0];
  if (polygons.empty()) return;
  ASSERT_EQ(mesh.AllocPolygons(int32_t(polygons.size())), 1);
  for (size_t p = 0; p < polygons.size(); ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    ASSERT_EQ(polygon.AllocCorners(int32_t(polygons[p].size())), 1);
    for (size_t c = 0; c < polygons[p].size(); ++c) polygon.cornerVertices[c] = polygons[p][c];
  }
  for (auto [p, c] : hard) mesh.polygons[p].cornerEdgeFlags[c] = 0x200;
}

Polygons CornersOf(const SceneModel& m, int mesh = 0) {
  Polygons out;
  const ModelMesh& owner = m.meshes[mesh];
  for (int32_t p = 0; p < owner.polygonCount; ++p) {
    const ModelPolygon& polygon = owner.polygons[p];
    out.emplace_back(polygon.cornerVertices, polygon.cornerVertices + polygon.cornerCount);
  }
  return out;
}

using Point = std::array<float, 3>;

Point At(const Vec3f& v) { return {v.x, v.y, v.z}; }

std::vector<Point> PositionsOf(const SceneModel& m) {
  std::vector<Point> out;
  for (int32_t v = 0; v < m.vertexCount; ++v) out.push_back(At(m.vertices[v].position));
  return out;
}

std::vector<Point> Points(const std::vector<Vec3f>& positions) {
  std::vector<Point> out;
  for (const Vec3f& v : positions) out.push_back(At(v));
  return out;
}

//   2 --- 3
//   | \ B |
//   | A \ |
//   0 --- 1
const std::vector<Vec3f> kSquare = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
const Polygons kTwoTriangles = {{0, 1, 2}, {2, 1, 3}};

TEST(HardEdgeSplit, SharedHardEdgeSeparatesTheTriangles) {
  ScopedModel m;
  Build(m, kSquare, kTwoTriangles, {{0, 1}, {1, 0}});
  m.vertices[1].AddWeight()->bone = 4;
  ASSERT_EQ(m.SplitHardEdges(), 1);

  // Copies in vertex order, a copy per triangle at vertices 1 and 2; the
  // originals of 1 and 2 and the unused copies of 0 and 3 are gone.
  EXPECT_EQ(CornersOf(m), (Polygons{{0, 2, 4}, {5, 3, 1}}));
  EXPECT_EQ(PositionsOf(m), Points({kSquare[0], kSquare[3], kSquare[1], kSquare[1], kSquare[2], kSquare[2]}));
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(m.vertices[v].flags, 0u);
    EXPECT_EQ(m.vertices[v].normal.z, 0);
    EXPECT_EQ(m.vertices[v].reserved[0], 0);
    EXPECT_EQ(m.vertices[v].color.a, 1);
  }
  // Each copy of vertex 1 has a weight list of its own.
  for (int32_t v : {2, 3}) {
    ASSERT_EQ(m.vertices[v].weightCount, 1);
    EXPECT_EQ(m.vertices[v].weights[0].bone, 4);
  }
  EXPECT_NE(m.vertices[2].weights, m.vertices[3].weights);
  EXPECT_EQ(m.edges, nullptr);
  EXPECT_EQ(m.edgeCount, 0);
  EXPECT_EQ(m.meshes[0].polygons[0].flags & 0x2000, 0x2000u);
  EXPECT_EQ(m.meshes[0].polygons[1].flags & 0x2000, 0x2000u);
}

TEST(HardEdgeSplit, NothingToSplit) {
  struct Case {
    const char* what;
    Polygons polygons;
    std::vector<std::pair<int, int>> hard;
  } cases[] = {
      {"shared edge not hard", kTwoTriangles, {}},
      {"hard edges on the border only", kTwoTriangles, {{0, 0}, {0, 2}, {1, 1}, {1, 2}}},
      {"a single triangle, all hard", {{0, 1, 2}}, {{0, 0}, {0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedModel m;
    Build(m, kSquare, c.polygons, c.hard);
    const int32_t used = c.polygons.size() == 1 ? 3 : 4;
    ASSERT_EQ(m.SplitHardEdges(), 1);
    // The copies are made and removed again: the vertex list keeps its order
    // (vertex 3 goes when no polygon names it) and loses normals and flags.
    EXPECT_EQ(CornersOf(m), c.polygons);
    EXPECT_EQ(PositionsOf(m), Points({kSquare.begin(), kSquare.begin() + used}));
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      EXPECT_EQ(m.vertices[v].flags, 0u);
      EXPECT_EQ(m.vertices[v].normal.z, 0);
    }
    EXPECT_EQ(m.edges, nullptr);
  }
}

// A square of four triangles around a centre vertex 4, triangle i being
// (4, i, i + 1); the spokes to 1 and 3 are hard.
TEST(HardEdgeSplit, FanSplitsIntoTwoHalves) {
  ScopedModel m;
  const std::vector<Vec3f> positions = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}};
  Build(m, positions, {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}}, {{0, 2}, {1, 0}, {2, 2}, {3, 0}});
  ASSERT_EQ(m.SplitHardEdges(), 1);

  // Vertices 0 and 2 keep their place; 1, 3 and 4 get two copies each,
  // vertex by vertex.
  ASSERT_EQ(m.vertexCount, 8);
  const std::vector<Vec3f> expected = {positions[0], positions[2], positions[1], positions[1],
                                       positions[3], positions[3], positions[4], positions[4]};
  EXPECT_EQ(PositionsOf(m), Points(expected));
  const Polygons corners = CornersOf(m);
  EXPECT_EQ(corners[0][1], 0);
  EXPECT_EQ(corners[1][2], 1);
  EXPECT_EQ(corners[2][1], 1);
  EXPECT_EQ(corners[3][2], 0);
  // Triangles 3 and 0 meet across the soft spoke to 0, so they share one
  // copy of the centre; 1 and 2 share the other.
  EXPECT_EQ(corners[0][0], corners[3][0]);
  EXPECT_EQ(corners[1][0], corners[2][0]);
  EXPECT_NE(corners[0][0], corners[1][0]);
  // Across the hard spokes the triangles share no vertex.
  EXPECT_NE(corners[0][2], corners[1][1]);
  EXPECT_NE(corners[2][2], corners[3][1]);
  for (const auto& polygon : corners) EXPECT_EQ(At(m.vertices[polygon[0]].position), At(positions[4]));
}

// A closed fan of 20 triangles around vertex 0, triangle i being
// (0, i + 1, i + 2) and the last one closing the circle; the spokes to
// vertices 1, 6 and 13 are hard, so the fan falls into three runs of
// triangles, 0 to 4, 5 to 11 and 12 to 19.
TEST(HardEdgeSplit, ManyFacesAtOneVertex) {
  constexpr int32_t kTriangles = 20;
  std::vector<Vec3f> positions = {{0, 0, 0}};
  Polygons fan;
  for (int32_t i = 0; i < kTriangles; ++i) {
    const float angle = 6.2831853f * float(i) / kTriangles;
    positions.push_back({std::cos(angle), std::sin(angle), 0});
    fan.push_back({0, i + 1, (i + 1) % kTriangles + 1});
  }
  std::vector<std::pair<int, int>> hard;
  for (int32_t s : {0, 5, 12}) {
    hard.push_back({s, 0});                                  // centre to s + 1
    hard.push_back({(s + kTriangles - 1) % kTriangles, 2});  // s + 1 to centre
  }
  ScopedModel m;
  Build(m, positions, fan, hard);
  ASSERT_EQ(m.SplitHardEdges(), 1);

  // 17 rim vertices stay, 3 get two copies each, the centre three.
  EXPECT_EQ(m.vertexCount, 17 + 3 * 2 + 3);
  const Polygons corners = CornersOf(m);
  auto run = [](int32_t i) { return i < 5 ? 0 : i < 12 ? 1 : 2; };
  for (int32_t i = 0; i < kTriangles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(At(m.vertices[corners[i][0]].position), At(positions[0]));
    EXPECT_EQ(At(m.vertices[corners[i][1]].position), At(positions[i + 1]));
    const int32_t next = (i + 1) % kTriangles;
    // Neighbours share the centre and the rim vertex between them unless the
    // spoke between them is hard.
    const bool joined = run(i) == run(next);
    EXPECT_EQ(corners[i][0] == corners[next][0], joined);
    EXPECT_EQ(corners[i][2] == corners[next][1], joined);
  }
  std::set<int32_t> centres;
  for (const auto& triangle : corners) centres.insert(triangle[0]);
  EXPECT_EQ(centres.size(), 3u);
}

TEST(HardEdgeSplit, ModelsThatCannotBeSplit) {
  {
    ScopedModel m;  // nothing at all
    EXPECT_EQ(m.BuildEdges(), 0);
    EXPECT_EQ(m.SplitHardEdges(), 0);
  }
  {
    ScopedModel m;  // two meshes
    Build(m, kSquare, kTwoTriangles, {{0, 1}, {1, 0}});
    m.AddMesh();
    EXPECT_EQ(m.BuildEdges(), 0);
    EXPECT_EQ(m.SplitHardEdges(), 0);
    EXPECT_EQ(m.edges, nullptr);
    EXPECT_EQ(m.vertexCount, 4);
    EXPECT_EQ(CornersOf(m), kTwoTriangles);
  }
  {
    ScopedModel m;  // a mesh without polygons: no edges
    Build(m, kSquare, {});
    EXPECT_EQ(m.BuildEdges(), 1);
    EXPECT_EQ(m.SplitHardEdges(), 0);
    EXPECT_EQ(m.vertexCount, 4);
  }
}

// Corners that name no vertex are passed over by every step and stay as they
// are; polygons without edge flags, or with fewer corners, take part with
// what they have.
TEST(HardEdgeSplit, BadCornersAndMissingArrays) {
  ScopedModel m;
  Build(m, kSquare, {{0, 1, 2}, {2, 1, 3}, {3, 99, -1}, {0, 2, 3}, {3, 0}}, {{0, 1}, {1, 0}});
  ModelPolygon& bare = m.meshes[0].polygons[3];
  bare.FreeCornerEdgeFlags();
  bare.FreeCornerColors();
  bare.cornerCount = 3;
  m.meshes[0].polygons[4].cornerCount = 2;
  ASSERT_EQ(m.SplitHardEdges(), 1);
  const Polygons corners = CornersOf(m);
  EXPECT_EQ(corners[2][1], 99);
  EXPECT_EQ(corners[2][2], -1);
  // The hard edge 1-2 separates triangles 0 and 1 at vertex 1. At vertex 2
  // they stay joined through triangle 3, which meets triangle 0 across 2-0
  // and triangle 1 across 3-2: one copy.
  EXPECT_NE(corners[0][1], corners[1][1]);
  EXPECT_EQ(corners[0][2], corners[1][0]);
  EXPECT_EQ(corners[0][2], corners[3][1]);
  EXPECT_EQ(corners[1][2], corners[2][0]);
  EXPECT_EQ(corners[1][2], corners[3][2]);
  EXPECT_EQ(corners[4], (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(m.vertexCount, 5);
  for (const auto& polygon : corners) {
    for (int32_t v : polygon) {
      if (v != 99 && v != -1) {
        EXPECT_LT(v, m.vertexCount);
      }
    }
  }
}

// ---- the edge list ----------------------------------------------------------

//   3 --- 2
//   |     |
//   0 --------- 1     corners 0, 1, 2, 3 of one quad
TEST(EdgeBuild, QuadGivesFourWingedEdges) {
  ScopedModel m;
  Build(m, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  m.meshes[0].polygons[0].flags = 0x100 | 0x200 | 0x1000 | 0x1;
  ASSERT_EQ(m.BuildEdges(), 1);
  ASSERT_EQ(m.edgeCount, 4);
  // By length: 3-0 (1), 1-2 (3), 0-1 (4), 2-3 (4.47); each pair in the order
  // its corner names it.
  struct Expected {
    int32_t vertex0, vertex1, next0, prev0;
    float length;
  } expected[] = {{3, 0, 2, 3, 1}, {1, 2, 3, 2, 3}, {0, 1, 1, 0, 4}, {2, 3, 0, 1, std::sqrt(20.0f)}};
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const ModelEdge& e = m.edges[k];
    EXPECT_EQ(e.index, k);
    EXPECT_EQ(e.vertex0, expected[k].vertex0);
    EXPECT_EQ(e.vertex1, expected[k].vertex1);
    EXPECT_EQ(e.polygon0, 0);
    EXPECT_EQ(e.polygon1, -1);
    EXPECT_EQ(e.next0, expected[k].next0);
    EXPECT_EQ(e.prev0, expected[k].prev0);
    EXPECT_EQ(e.next1, -1);
    EXPECT_EQ(e.prev1, -1);
    EXPECT_FLOAT_EQ(e.length, expected[k].length);
  }
  const ModelPolygon& quad = m.meshes[0].polygons[0];
  EXPECT_EQ(std::vector<int32_t>(quad.cornerEdges, quad.cornerEdges + 4), (std::vector<int32_t>{2, 1, 3, 0}));
  EXPECT_EQ(quad.flags, 0x1u);
}

TEST(EdgeBuild, SharedEdgeHasBothSidesAndLaterPolygonsTakeOver) {
  ScopedModel m;
  // Triangle 2 runs along 1-2 in the same direction as triangle 0 does.
  Build(m, kSquare, {{0, 1, 2}, {2, 1, 3}, {1, 2, 3}});
  ASSERT_EQ(m.BuildEdges(), 1);
  const ModelPolygon* p = m.meshes[0].polygons;
  const int32_t shared = p[0].cornerEdges[1];
  EXPECT_EQ(p[1].cornerEdges[0], shared);
  EXPECT_EQ(p[2].cornerEdges[0], shared);
  const ModelEdge& e = m.edges[shared];
  EXPECT_EQ(e.vertex0, 1);
  EXPECT_EQ(e.vertex1, 2);
  EXPECT_EQ(e.polygon0, 2);  // triangle 0's side, taken by triangle 2
  EXPECT_EQ(e.next0, p[2].cornerEdges[1]);
  EXPECT_EQ(e.prev0, p[2].cornerEdges[2]);
  EXPECT_EQ(e.polygon1, 1);
  EXPECT_EQ(e.next1, p[1].cornerEdges[1]);
  EXPECT_EQ(e.prev1, p[1].cornerEdges[2]);
}

TEST(EdgeBuild, EqualLengthsKeepTheOrderOfThePairs) {
  // Pairs met: 0-1, 1-2, 2-0 of triangle 0, then 1-3, 3-2 of triangle 1;
  // lists in vertex order, newest first: 0-1 | 1-3, 1-2 | 2-0 | 3-2. The
  // four sides of length 1 keep that order, the diagonal comes last.
  ScopedModel m;
  Build(m, kSquare, kTwoTriangles);
  ASSERT_EQ(m.BuildEdges(), 1);
  ASSERT_EQ(m.edgeCount, 5);
  const std::pair<int32_t, int32_t> expected[] = {{0, 1}, {1, 3}, {2, 0}, {3, 2}, {1, 2}};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(m.edges[k].vertex0, expected[k].first) << k;
    EXPECT_EQ(m.edges[k].vertex1, expected[k].second) << k;
  }
  // A vertex at NaN makes its edges' lengths NaN: they come first.
  m.vertices[3].position.x = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(m.BuildEdges(), 1);
  const std::pair<int32_t, int32_t> withNaN[] = {{1, 3}, {3, 2}, {0, 1}, {2, 0}, {1, 2}};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(m.edges[k].vertex0, withNaN[k].first) << k;
    EXPECT_EQ(m.edges[k].vertex1, withNaN[k].second) << k;
  }
}

TEST(EdgeBuild, CompareEdgeLength) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float a, b;
    int result;
  } cases[] = {{2, 1, 1}, {1, 2, -1}, {1, 1, 0}, {nan, 1, -1}, {1, nan, -1}, {nan, nan, -1}};
  for (const Case& c : cases) {
    ModelEdge a{};
    ModelEdge b{};
    a.length = c.a;
    b.length = c.b;
    EXPECT_EQ(CompareEdgeLength(a, b), c.result) << c.a << " " << c.b;
  }
}

TEST(EdgeBuild, CollectEdgeFlags) {
  ScopedModel m;
  Build(m, kSquare, kTwoTriangles);
  ASSERT_EQ(m.BuildEdges(), 1);
  ModelPolygon* p = m.meshes[0].polygons;
  for (int32_t k = 0; k < m.edgeCount; ++k) m.edges[k].flags = 0x8000;
  p[0].cornerEdgeFlags[1] = 0x200;
  p[1].cornerEdgeFlags[0] = 0x4;
  p[1].cornerEdgeFlags[1] = 0x1;
  p[1].cornerEdges[2] = 77;  // names no edge
  p[1].cornerEdgeFlags[2] = 0x2;
  m.CollectEdgeFlags();
  EXPECT_EQ(m.edges[p[0].cornerEdges[1]].flags, 0x204u);
  EXPECT_EQ(m.edges[p[1].cornerEdges[1]].flags, 0x1u);
  EXPECT_EQ(m.edges[p[0].cornerEdges[0]].flags, 0u);
}

// Every allocation of a split may fail: the model is then either as it was,
// or split as without the failure, or (when only the final removal of unused
// vertices failed) split with those vertices still in the list.
TEST(HardEdgeSplit, FailedAllocations) {
  ScopedModel reference;
  Build(reference, kSquare, kTwoTriangles, {{0, 1}, {1, 0}});
  ASSERT_EQ(reference.SplitHardEdges(), 1);
  const Polygons split = CornersOf(reference);

  for (int n = 1; n < 400; ++n) {
    SCOPED_TRACE(n);
    ScopedModel m;
    Build(m, kSquare, kTwoTriangles, {{0, 1}, {1, 0}});
    {
      FailAllocation fail(n);
      m.SplitHardEdges();
    }
    const Polygons corners = CornersOf(m);
    if (corners == kTwoTriangles) {
      EXPECT_EQ(PositionsOf(m), Points(kSquare));
      continue;
    }
    // Same corner positions and the same sharing of vertices as the split.
    ASSERT_EQ(corners.size(), split.size());
    std::map<int32_t, int32_t> rename;
    for (size_t p = 0; p < split.size(); ++p) {
      for (size_t c = 0; c < 3; ++c) {
        auto [it, added] = rename.emplace(split[p][c], corners[p][c]);
        EXPECT_EQ(it->second, corners[p][c]);
        EXPECT_EQ(At(m.vertices[corners[p][c]].position), At(reference.vertices[split[p][c]].position));
      }
    }
    std::set<int32_t> distinct;
    for (auto& [from, to] : rename) distinct.insert(to);
    EXPECT_EQ(distinct.size(), rename.size());
  }
}

}  // namespace
