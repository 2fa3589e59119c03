/*
 * Checks, with table-driven cases, how a vertex rescales its bone weights, how a mesh drops its
 * vertex weights but keeps the vertices, how a polygon reverses its corner order, how a mesh
 * derives a polygon's face normal, and how the index and byte buffer helpers allocate and free.
 * Each case builds fresh objects and is labelled with SCOPED_TRACE, and the Scoped wrappers
 * release what a case allocates. Inside a FailAllocation scope the helpers must report 0 and leave
 * the slot emptied rather than holding its old buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/buffers.h"
#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

// A NaN component must yield a zero normal, not a NaN one.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- weights ----------------------------------------------------------------

struct WeightCase {
  const char* what;
  std::vector<VertexWeight> in;
  std::vector<float> out;
};

// Weights of bone -1 are zeroed, and the others are divided by their sum: 0.2 and 0.2 sum to 0.4,
// giving 0.5 each. Negative weights enter the sum (-0.5 + 1 = 0.5, giving -1 and 2), and a zero
// sum leaves the weights untouched.
TEST(NormalizeWeights, Cases) {
  const WeightCase cases[] = {
      {"a weight without bone is zeroed, then the rest scaled", {{0, 0.2f}, {1, 0.2f}, {-1, 0.6f}}, {0.5f, 0.5f, 0.0f}},
      {"a sum of exactly 1 stays", {{0, 0.25f}, {1, 0.75f}}, {0.25f, 0.75f}},
      {"all zero stays", {{0, 0.0f}, {1, 0.0f}}, {0.0f, 0.0f}},
      {"a single weight becomes 1", {{2, 0.25f}}, {1.0f}},
      {"negative weights of bones count", {{0, -0.5f}, {1, 1.0f}}, {-1.0f, 2.0f}},
      {"only weights without bone", {{-1, 0.5f}, {-7, 0.5f}}, {0.0f, 0.0f}},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModelVertex v{};
    ASSERT_EQ(v.AllocWeights(int32_t(c.in.size())), 1);
    for (size_t i = 0; i < c.in.size(); ++i) v.weights[i] = c.in[i];
    v.NormalizeWeights();
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(v.weights[i].weight, c.out[i]) << i;
      // Bone indices are never changed, -1 included.
      EXPECT_EQ(v.weights[i].bone, c.in[i].bone);
    }
    v.FreeWeights();
  }
  // A vertex without a weight array must stay that way.
  ModelVertex none{};
  none.NormalizeWeights();
  EXPECT_EQ(none.weightCount, 0);
  EXPECT_EQ(none.weights, nullptr);
}

TEST(MeshWeights, FreeVertexWeightsKeepsTheVertices) {
  ScopedMesh mesh;
  mesh.FreeVertexWeights();  // no vertex array: nothing
  ASSERT_EQ(mesh.AllocVertices(2), 1);
  ASSERT_EQ(mesh.vertices[0].AllocWeights(3), 1);
  ASSERT_EQ(mesh.vertices[1].AllocWeights(1), 1);
  mesh.vertices[1].position = {1, 2, 3};
  // Only the weight arrays go; the vertex count and the other vertex fields survive.
  mesh.FreeVertexWeights();
  EXPECT_EQ(mesh.vertexCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mesh.vertices[i].weightCount, 0);
    EXPECT_EQ(mesh.vertices[i].weights, nullptr);
  }
  EXPECT_EQ(mesh.vertices[1].position.z, 3.0f);
}

// ---- winding ----------------------------------------------------------------

void Fill(int32_t* values, std::initializer_list<int32_t> list) {
  // Writes as many values as the list holds; the caller's array must be at least that long.
  int i = 0;
  for (int32_t v : list) values[i++] = v;
}

std::vector<int32_t> Values(const int32_t* values, int n) { return std::vector<int32_t>(values, values + n); }

// Per-corner values (vertices, colours, edge flags, UV indices) are reversed, while the edge
// arrays (corner edges and UV edge indices) keep their order.
TEST(ReverseWinding, ReversesCornersButNotEdges) {
  ScopedPolygon p;
  ASSERT_EQ(p.AllocCorners(4), 1);
  Fill(p.cornerVertices, {10, 11, 12, 13});
  Fill(p.cornerEdges, {5, 6, 7, 8});
  Fill(p.cornerColors, {0, 1, 2, 3});
  Fill(p.cornerEdgeFlags, {16, 0, 0, 1});
  Fill(p.uvChannels[0].uvIndices, {20, 21, 22, 23});
  Fill(p.uvChannels[0].uvEdgeIndices, {30, 31, 32, 33});
  Fill(p.uvChannels[1].uvIndices, {40, 41, 42, 43});
  p.ReverseWinding();
  EXPECT_EQ(Values(p.cornerVertices, 4), (std::vector<int32_t>{13, 12, 11, 10}));
  EXPECT_EQ(Values(p.cornerEdges, 4), (std::vector<int32_t>{5, 6, 7, 8}));
  EXPECT_EQ(Values(p.cornerColors, 4), (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(Values(p.cornerEdgeFlags, 4), (std::vector<int32_t>{1, 0, 0, 16}));
  EXPECT_EQ(Values(p.uvChannels[0].uvIndices, 4), (std::vector<int32_t>{23, 22, 21, 20}));
  EXPECT_EQ(Values(p.uvChannels[0].uvEdgeIndices, 4), (std::vector<int32_t>{30, 31, 32, 33}));
  EXPECT_EQ(Values(p.uvChannels[1].uvIndices, 4), (std::vector<int32_t>{43, 42, 41, 40}));
}

TEST(ReverseWinding, FewerThanThreeCornersAndMissingArrays) {
  ScopedPolygon p;
  ASSERT_EQ(p.AllocCorners(3), 1);
  Fill(p.cornerVertices, {1, 2, 3});
  // Three entries exist, but a count below 3 means ReverseWinding leaves them alone.
  p.cornerCount = 2;
  p.ReverseWinding();
  EXPECT_EQ(Values(p.cornerVertices, 3), (std::vector<int32_t>{1, 2, 3}));

  // Only vertices and edges, as a polygon read from a chunked file may be.
  ScopedPolygon q;
  // Colours, edge flags and UV channels stay null here, so ReverseWinding must skip missing
  // arrays.
  q.cornerCount = 3;
  ASSERT_EQ(AllocIndexBuffer(q.cornerVertices, 3), 1);
  ASSERT_EQ(AllocIndexBuffer(q.cornerEdges, 3), 1);
  Fill(q.cornerVertices, {7, 8, 9});
  q.ReverseWinding();
  EXPECT_EQ(Values(q.cornerVertices, 3), (std::vector<int32_t>{9, 8, 7}));
}

// ---- face normal ------------------------------------------------------------

struct NormalCase {
  const char* what;
  std::vector<Vec3f> positions;
  std::vector<int32_t> corners;
  Vec3f normal;
};

// The normal comes from corners 0, 1 and the last. For the quad, (2,0,0) cross (0,0,2) gives
// (0,-4,0), normalised to (0,-1,0), and (9,9,9) is never read. Degenerate, out-of-range or
// non-numeric input gives the zero vector, so exact float equality is checked.
TEST(FaceNormal, Cases) {
  const NormalCase cases[] = {
      {"unit triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0, 0, 1}},
      {"reversed", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 2, 1}, {0, 0, -1}},
      {"quad: corners 0, 1 and the last", {{0, 0, 0}, {2, 0, 0}, {9, 9, 9}, {0, 0, 2}}, {0, 1, 2, 3}, {0, -1, 0}},
      {"coincident points", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2}, {0, 0, 0}},
      {"corner index -1", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, -1, 2}, {0, 0, 0}},
      {"last corner out of range", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}, {0, 0, 0}},
      {"not a number becomes 0", {{0, 0, 0}, {kNaN, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0, 0, 0}},
      {"two corners", {{0, 0, 0}, {1, 0, 0}}, {0, 1}, {0, 0, 0}},
  };
  for (const NormalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedMesh mesh;
    ASSERT_EQ(mesh.AllocVertices(int32_t(c.positions.size())), 1);
    for (size_t i = 0; i < c.positions.size(); ++i) mesh.vertices[i].position = c.positions[i];
    ScopedPolygon p;
    ASSERT_EQ(p.AllocCorners(int32_t(c.corners.size())), 1);
    // AllocCorners raises a request below 3 to 3, so the count is set back to the list length for
    // the two-corner case.
    p.cornerCount = int32_t(c.corners.size());
    for (size_t i = 0; i < c.corners.size(); ++i) p.cornerVertices[i] = c.corners[i];
    Vec3f n = mesh.FaceNormal(&p);
    EXPECT_EQ(n.x, c.normal.x);
    EXPECT_EQ(n.y, c.normal.y);
    EXPECT_EQ(n.z, c.normal.z);
  }
  ScopedMesh empty;
  ScopedPolygon p;
  ASSERT_EQ(p.AllocCorners(3), 1);
  Fill(p.cornerVertices, {0, 1, 2});
  EXPECT_EQ(empty.FaceNormal(&p).z, 0.0f);  // no vertex array
  // A null polygon also gives the zero normal.
  EXPECT_EQ(empty.FaceNormal(nullptr).z, 0.0f);
}

// ---- buffers ----------------------------------------------------------------

TEST(Buffers, IndexBuffers) {
  int32_t* slot = nullptr;
  // A size of 0 is refused and allocates nothing.
  EXPECT_EQ(AllocIndexBuffer(slot, 0), 0);
  EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(AllocIndexBuffer(slot, 3), 1);
  // A new index buffer starts with every entry -1.
  EXPECT_EQ(Values(slot, 3), (std::vector<int32_t>{-1, -1, -1}));
  int32_t* before = slot;
  // A negative size is refused, and the slot keeps its buffer.
  EXPECT_EQ(AllocIndexBuffer(slot, -2), 0);
  EXPECT_EQ(slot, before);
  {
    FailAllocation fail(1);
    EXPECT_EQ(AllocIndexBuffer(slot, 5), 0);
  }
  // After the failed allocation the old buffer is gone as well, not kept.
  EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(AllocIndexBuffer(slot, 2), 1);
  FreeBuffer(slot);
  EXPECT_EQ(slot, nullptr);

  PolygonUvChannel pair{};
  ASSERT_EQ(AllocIndexBuffer(pair.uvIndices, 2), 1);
  ASSERT_EQ(AllocIndexBuffer(pair.uvEdgeIndices, 2), 1);
  // FreeSecondBuffer releases only the UV edge indices; FreeBufferPair releases both.
  FreeSecondBuffer(pair);
  EXPECT_NE(pair.uvIndices, nullptr);
  EXPECT_EQ(pair.uvEdgeIndices, nullptr);
  FreeBufferPair(pair);
  EXPECT_EQ(pair.uvIndices, nullptr);
}

TEST(Buffers, ByteBuffers) {
  NamedByteBuffer b{};
  EXPECT_EQ(AllocByteBuffer(b, 0), 0);
  EXPECT_EQ(b.bytes, nullptr);
  // A byte buffer records its size and starts zero-filled.
  ASSERT_EQ(AllocByteBuffer(b, 4), 1);
  EXPECT_EQ(b.size, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(b.bytes[i], 0);
  {
    FailAllocation fail(1);
    EXPECT_EQ(AllocByteBuffer(b, 8), 0);
  }
  // A failed allocation resets both the size and the pointer.
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.bytes, nullptr);
  ASSERT_EQ(AllocByteBuffer(b, 2), 1);
  // FreeByteBuffer returns 0 and clears the size and the pointer.
  EXPECT_EQ(FreeByteBuffer(b), 0);
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.bytes, nullptr);
}

}  // namespace
