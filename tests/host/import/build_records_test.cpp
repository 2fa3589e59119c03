// The vertices of the mesh build records: which corners share a vertex, in
// which order the vertices come, and what a record holds when memory runs
// out on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/import/import_context.h"
#include "maths/vector_math.h"
#include "model/counted_array.h"
#include "tests/support/alloc_failure.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Uv = std::array<float, 2>;

struct TestCorner {
  int32_t vertex;
  int32_t uv0 = -1;  // index into UV set 0, -1 none
  int32_t uv1 = -1;  // index into UV set 1
};

struct TestPolygon {
  int32_t group = 0;
  std::vector<TestCorner> corners;
  bool channels = true;  // false: the polygon has no UV channels
};

// A scene as plain lists, turned into a scene model by Fill.
struct TestScene {
  std::vector<Vec3f> positions;
  std::vector<std::vector<Uv>> uvSets;  // 0, 1 or 2 sets
  int32_t groups = 1;
  std::vector<std::vector<TestPolygon>> meshes;
};

void Fill(SceneModel& model, const TestScene& s) {
  if (!s.positions.empty()) {
    ASSERT_EQ(model.AllocVertices(int32_t(s.positions.size())), 1);
    for (size_t v = 0; v < s.positions.size(); ++v) model.vertices[v].position = s.positions[v];
  }
  if (!s.uvSets.empty()) {
    ASSERT_EQ(model.AllocUvSets(int32_t(s.uvSets.size())), 1);
    for (size_t c = 0; c < s.uvSets.size(); ++c) {
      if (s.uvSets[c].empty()) continue;
      ASSERT_EQ(model.uvSets[c].AllocCoords(int32_t(s.uvSets[c].size())), 1);
      for (size_t j = 0; j < s.uvSets[c].size(); ++j) {
        model.uvSets[c].coords[j].u = s.uvSets[c][j][0];
        model.uvSets[c].coords[j].v = s.uvSets[c][j][1];
      }
    }
  }
  ASSERT_EQ(model.AllocGroups(s.groups), 1);
  ASSERT_EQ(model.AllocMeshes(int32_t(s.meshes.size())), 1);
  for (size_t m = 0; m < s.meshes.size(); ++m) {
    ModelMesh& mesh = model.meshes[m];
    if (s.meshes[m].empty()) continue;
    ASSERT_EQ(mesh.AllocPolygons(int32_t(s.meshes[m].size())), 1);
    for (size_t q = 0; q < s.meshes[m].size(); ++q) {
      const TestPolygon& t = s.meshes[m][q];
      ModelPolygon& p = mesh.polygons[q];
      ASSERT_EQ(p.AllocCorners(int32_t(t.corners.size())), 1);
      p.group = t.group;
      p.material = 0;
      for (size_t k = 0; k < t.corners.size(); ++k) {
        p.cornerVertices[k] = t.corners[k].vertex;
        p.uvChannels[0].uvIndices[k] = t.corners[k].uv0;
        p.uvChannels[1].uvIndices[k] = t.corners[k].uv1;
      }
      if (!t.channels) p.FreeUvChannels();
    }
  }
}

// What a record should hold: its vertices (positions as in the scene) and
// the vertex ids of every face's corners in the polygon's order.
struct Expected {
  std::vector<BuildVertex> vertices;
  std::vector<std::vector<int32_t>> faces;
};

Uv CornerUv(const TestScene& s, const TestPolygon& p, size_t set, int32_t index) {
  if (set >= s.uvSets.size() || !p.channels || index < 0 || size_t(index) >= s.uvSets[set].size()) return {0, 0};
  return s.uvSets[set][size_t(index)];
}

// The plain rule: a corner gets the first vertex of its record (in order of
// appearance) that comes from the same scene vertex, has a nearly equal
// position and equal UV values where the options compare them; else a new
// vertex. Every earlier vertex is compared.
std::vector<Expected> Reference(const TestScene& s, int32_t uvSet0, int32_t uvSet1) {
  auto same = [&](const BuildVertex& a, const BuildVertex& b) {
    if (a.sourceVertex != b.sourceVertex) return false;
    if (uvSet1 == 1) {
      if (!(a.uv0[0] == b.uv0[0] && a.uv0[1] == b.uv0[1] && a.uv1[0] == b.uv1[0] && a.uv1[1] == b.uv1[1])) {
        return false;
      }
    } else if (uvSet0 == 1) {
      if (!(a.uv0[0] == b.uv0[0] && a.uv0[1] == b.uv0[1])) return false;
    }
    return Vec3NearlyEqual(a.position, b.position);
  };
  std::vector<Expected> records(size_t(s.groups));
  for (const auto& mesh : s.meshes) {
    for (const TestPolygon& p : mesh) {
      if (p.group < 0 || p.group >= s.groups) continue;
      bool valid = true;
      for (const TestCorner& c : p.corners) valid = valid && c.vertex >= 0 && size_t(c.vertex) < s.positions.size();
      if (!valid) continue;
      Expected& r = records[size_t(p.group)];
      r.faces.emplace_back();
      for (const TestCorner& c : p.corners) {
        BuildVertex candidate{};
        candidate.sourceVertex = c.vertex;
        candidate.position = s.positions[size_t(c.vertex)];
        const Uv uv0 = CornerUv(s, p, 0, c.uv0), uv1 = CornerUv(s, p, 1, c.uv1);
        std::memcpy(candidate.uv0, uv0.data(), sizeof candidate.uv0);
        std::memcpy(candidate.uv1, uv1.data(), sizeof candidate.uv1);
        size_t id = 0;
        while (id < r.vertices.size() && !same(r.vertices[id], candidate)) ++id;
        if (id == r.vertices.size()) r.vertices.push_back(candidate);
        r.faces.back().push_back(int32_t(id));
      }
    }
  }
  return records;
}

bool SameBits(const BuildVertex& a, const BuildVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The record holds exactly the expected vertices (z negated, every bit as
// the first corner of each gave it) and face corners (reversed).
void ExpectRecord(const MeshBuildRecord& record, const Expected& e) {
  ASSERT_EQ(record.vertexCount, int32_t(e.vertices.size()));
  for (size_t i = 0; i < e.vertices.size(); ++i) {
    BuildVertex flipped = e.vertices[i];
    flipped.position.z = -flipped.position.z;
    EXPECT_TRUE(SameBits(record.vertices[i], flipped)) << "vertex " << i;
  }
  ASSERT_EQ(record.faceCount, int32_t(e.faces.size()));
  for (size_t f = 0; f < e.faces.size(); ++f) {
    const BuildFace& face = record.faces[f];
    ASSERT_EQ(face.cornerCount, int32_t(e.faces[f].size()));
    std::vector<int32_t> ids(face.corners, face.corners + face.cornerCount);
    if (ids.size() > 2) std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(ids, e.faces[f]) << "face " << f;
  }
}

// Builds the records of the scene under the options and holds them.
struct Built {
  Built(const TestScene& s, int32_t uvSet0, int32_t uvSet1) {
    Fill(file.model, s);
    file.importUvSet0 = uvSet0;
    file.importUvSet1 = uvSet1;
    context.file = &file;
  }
  ~Built() {
    FreeMeshBuildRecords(context);
    file.model.Clear();
  }
  SceneFile file;
  ImportContext context;
};

void ExpectAgreement(const TestScene& s) {
  for (int32_t uvSet0 : {0, 1}) {
    for (int32_t uvSet1 : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "options " << uvSet0 << uvSet1);
      Built built(s, uvSet0, uvSet1);
      ASSERT_EQ(BuildMeshRecords(built.context), 1);
      const std::vector<Expected> expected = Reference(s, uvSet0, uvSet1);
      ASSERT_EQ(built.context.meshCount, s.groups);
      for (int32_t g = 0; g < s.groups; ++g) {
        SCOPED_TRACE(testing::Message() << "record " << g);
        ExpectRecord(built.context.meshes[g], expected[size_t(g)]);
      }
    }
  }
}

// n triangles around vertex 0, each corner with UV coordinates of its own in
// both sets; the hub at `hub`.
TestScene Fan(int32_t n, Vec3f hub) {
  TestScene s;
  s.positions.push_back(hub);
  s.uvSets.resize(2);
  s.meshes.resize(1);
  for (int32_t i = 0; i < n; ++i) {
    const float angle = 6.2831853f * float(i) / float(n);
    s.positions.push_back({std::cos(angle), std::sin(angle), 0});
    TestPolygon p;
    for (int32_t v : {0, i + 1, (i + 1) % n + 1}) {
      const int32_t j = int32_t(s.uvSets[0].size());
      s.uvSets[0].push_back({float(j) / 1024, 0.5f});
      s.uvSets[1].push_back({0.25f, float(j) / 1024});
      p.corners.push_back({v, j, j});
    }
    s.meshes[0].push_back(p);
  }
  return s;
}

// A scene of random sizes whose values repeat often: positions that are
// finite (shared between vertices, with -0), NaN or infinite; UV values
// among +-0, neighbouring floats, NaN and infinities; corners that name no
// vertex, UV indices outside their set, polygons of no group or without
// channels.
TestScene RandomScene(std::mt19937& random) {
  auto below = [&](uint32_t n) { return int32_t(random() % n); };
  const float values[] = {0.0f, -0.0f, 0.25f, std::nextafter(0.25f, 1.0f), 1.0f, kNaN, kInf, -kInf};
  auto value = [&] { return values[below(8)]; };
  TestScene s;
  const int32_t vertices = 1 + below(10);
  for (int32_t v = 0; v < vertices; ++v) {
    Vec3f p{float(below(3)), below(2) ? -0.0f : 0.0f, 0.5f};
    switch (below(6)) {
      case 0:
        p.x = kNaN;
        break;
      case 1:
        p.y = kInf;
        break;
      case 2:
        p.z = -kInf;
        break;
      default:
        break;
    }
    s.positions.push_back(p);
  }
  s.uvSets.resize(size_t(below(3)));
  for (auto& set : s.uvSets) {
    const int32_t coords = below(7);
    for (int32_t j = 0; j < coords; ++j) set.push_back({value(), value()});
  }
  s.groups = 1 + below(3);
  s.meshes.resize(size_t(1 + below(2)));
  for (auto& mesh : s.meshes) {
    const int32_t polygons = below(25);
    for (int32_t q = 0; q < polygons; ++q) {
      TestPolygon p;
      p.group = below(20) == 0 ? s.groups : below(uint32_t(s.groups));
      p.channels = below(10) != 0;
      const int32_t corners = 3 + below(4);
      for (int32_t k = 0; k < corners; ++k) {
        const int32_t vertex = below(40) == 0 ? vertices : below(uint32_t(vertices));
        p.corners.push_back({vertex, below(9) - 1, below(9) - 1});
      }
      mesh.push_back(p);
    }
  }
  return s;
}

TEST(BuildMeshRecords, AgreesWithComparingEveryEarlierVertex) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ExpectAgreement(RandomScene(random));
    if (HasFailure()) return;
  }
  // Fans large enough for the table to grow many times over, one hub at a
  // position that equals nothing.
  ExpectAgreement(Fan(700, {0, 0, 0}));
  ExpectAgreement(Fan(700, {kNaN, 0, 0}));
}

// Which corners of one triangle strip share a vertex. Each case holds
// triangles over vertices 0 (at the case's position), 1 and 2 (finite) with
// the given UV pairs (set 0, set 1) and lists the vertex id of every corner.
TEST(BuildMeshRecords, CornersShareAVertexOnlyWhenEveryComparedValueIsEqual) {
  struct Corner {
    int32_t vertex;
    Uv uv0, uv1;
  };
  struct Case {
    const char* name;
    int32_t uvSet0, uvSet1;
    Vec3f position;  // of vertex 0
    std::vector<Corner> corners;
    std::vector<int32_t> ids;
  } cases[] = {
      {"+0 and -0 are equal",
       1,
       1,
       {0, 0, 0},
       {{0, {0.0f, 1}, {-0.0f, 0}}, {1, {0, 0}, {0, 0}}, {0, {-0.0f, 1}, {0.0f, -0.0f}}},
       {0, 1, 0}},
      {"one float apart",
       1,
       0,
       {0, 0, 0},
       {{0, {0.25f, 1}, {0, 0}}, {1, {0, 0}, {0, 0}}, {0, {std::nextafter(0.25f, 1.0f), 1}, {0, 0}}},
       {0, 1, 2}},
      {"a NaN in a compared UV",
       1,
       0,
       {0, 0, 0},
       {{0, {kNaN, 1}, {0, 0}}, {1, {0, 0}, {0, 0}}, {0, {kNaN, 1}, {0, 0}}},
       {0, 1, 2}},
      {"a NaN in set 1, which only option 2006 compares",
       1,
       0,
       {0, 0, 0},
       {{0, {0, 1}, {kNaN, 0}}, {1, {0, 0}, {0, 0}}, {0, {0, 1}, {kNaN, 0}}},
       {0, 1, 0}},
      {"option 2006 alone compares both sets",
       0,
       1,
       {0, 0, 0},
       {{0, {0, 1}, {kNaN, 0}}, {1, {0, 0}, {0, 0}}, {0, {0, 1}, {kNaN, 0}}},
       {0, 1, 2}},
      {"infinite UV values are equal",
       1,
       1,
       {0, 0, 0},
       {{0, {kInf, -kInf}, {0, 0}}, {1, {0, 0}, {0, 0}}, {0, {kInf, -kInf}, {0, 0}}},
       {0, 1, 0}},
      {"a NaN position",
       0,
       0,
       {kNaN, 0, 0},
       {{0, {0, 0}, {0, 0}},
        {1, {0, 0}, {0, 0}},
        {0, {0, 0}, {0, 0}},
        {1, {0, 0}, {0, 0}},
        {2, {0, 0}, {0, 0}},
        {0, {0, 0}, {0, 0}}},
       {0, 1, 2, 1, 3, 4}},
      {"an infinite position",
       1,
       1,
       {0, kInf, 0},
       {{0, {0, 0}, {0, 0}}, {1, {0, 0}, {0, 0}}, {0, {0, 0}, {0, 0}}},
       {0, 1, 2}},
      {"vertices at one position with equal UVs stay apart",
       1,
       1,
       {0, 0, 0},
       {{0, {0, 0}, {0, 0}},
        {1, {0, 0}, {0, 0}},
        {2, {0, 0}, {0, 0}},
        {0, {0, 0}, {0, 0}},
        {2, {0, 0}, {0, 0}},
        {1, {0, 0}, {0, 0}}},
       {0, 1, 2, 0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene s;
    s.positions = {c.position, {0, 0, 0}, {0, 0, 0}};
    s.uvSets.resize(2);
    s.meshes.resize(1);
    for (size_t k = 0; k < c.corners.size(); ++k) {
      if (k % 3 == 0) s.meshes[0].emplace_back();
      s.uvSets[0].push_back(c.corners[k].uv0);
      s.uvSets[1].push_back(c.corners[k].uv1);
      s.meshes[0].back().corners.push_back({c.corners[k].vertex, int32_t(k), int32_t(k)});
    }
    Built built(s, c.uvSet0, c.uvSet1);
    ASSERT_EQ(BuildMeshRecords(built.context), 1);
    ASSERT_EQ(built.context.meshCount, 1);
    const MeshBuildRecord& r = built.context.meshes[0];
    std::vector<int32_t> ids;
    for (int32_t f = 0; f < r.faceCount; ++f) {
      for (int32_t k = r.faces[f].cornerCount - 1; k >= 0; --k) ids.push_back(r.faces[f].corners[k]);
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(r.vertexCount, *std::max_element(c.ids.begin(), c.ids.end()) + 1);
  }
}

// Every model allocation of the build failing in turn, on three records of
// which the second is a fan that grows its table many times: the build
// answers 0 and the records stay consistent. Every record before the one
// whose vertices failed is complete, that one and the later ones hold no
// vertices; a failure before the vertices leaves no record with any.
TEST(BuildMeshRecords, AFailedAllocationLeavesTheRecordWithoutVertices) {
  TestScene s = Fan(100, {0, 0, 0});
  s.groups = 3;
  TestPolygon first = s.meshes[0][0], last = s.meshes[0][1];
  first.group = 0;
  last.group = 2;
  for (TestPolygon& p : s.meshes[0]) p.group = 1;
  s.meshes[0].insert(s.meshes[0].begin(), first);
  s.meshes.push_back({last});
  const std::vector<Expected> expected = Reference(s, 1, 1);

  int failures = 0;
  bool reachedVertices = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    Built built(s, 1, 1);
    const uint64_t before = ModelHeldBytes();
    int32_t result = 0;
    bool failed = false;
    {
      FailAllocation fail(n);
      result = BuildMeshRecords(built.context);
      failed = !ModelAllocationFailurePending();
    }
    const MeshBuildRecord* records = built.context.meshes;
    if (!failed) {
      ASSERT_EQ(result, 1);
      for (int32_t g = 0; g < 3; ++g) ExpectRecord(records[g], expected[size_t(g)]);
      break;
    }
    ++failures;
    EXPECT_EQ(result, 0);
    if (!records) {
      EXPECT_EQ(built.context.meshCount, 0);
      continue;
    }
    ASSERT_EQ(built.context.meshCount, 3);
    bool facesWhole = true;
    for (int32_t g = 0; g < 3; ++g) {
      const MeshBuildRecord& r = records[g];
      facesWhole = facesWhole && r.faceCount == int32_t(expected[size_t(g)].faces.size());
      for (int32_t f = 0; f < r.faceCount; ++f) {
        facesWhole = facesWhole && r.faces[f].cornerCount == 3 && r.faces[f].corners;
        EXPECT_TRUE(r.faces[f].cornerCount == 0 || r.faces[f].corners);
      }
    }
    int32_t complete = 0;
    while (complete < 3 && records[complete].vertexCount > 0) {
      ExpectRecord(records[complete], expected[size_t(complete)]);
      ++complete;
    }
    EXPECT_LT(complete, 3);
    for (int32_t g = complete; g < 3; ++g) {
      EXPECT_EQ(records[g].vertexCount, 0);
      EXPECT_EQ(records[g].vertices, nullptr);
    }
    if (!facesWhole) {
      EXPECT_EQ(complete, 0) << "vertices before every face has its corners";
    }
    reachedVertices = reachedVertices || (facesWhole && complete > 0);
    FreeMeshBuildRecords(built.context);
    EXPECT_EQ(ModelHeldBytes(), before) << "left behind";
    if (HasFailure()) return;
  }
  EXPECT_TRUE(reachedVertices);
  EXPECT_GT(failures, 20);
}

}  // namespace
