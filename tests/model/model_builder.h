// Small models for the tests of the model operations.
//
// Polygons made here carry traceable values, so that a test can tell which
// source corner a copied corner came from: for the polygon's tag t and its
// corner c, the edge is 1000 t + c, the colour 1000 t + 100 + c, the edge
// flags 0x200 + c, and UV channel k holds 1000 t + 200 + 200 k + c as UV
// index and 1000 t + 300 + 200 k + c as UV-edge index.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/counted_array.h"
#include "model/scene_model.h"

namespace builder {

inline std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

inline int32_t TracedEdge(int32_t tag, int32_t c) { return 1000 * tag + c; }
inline int32_t TracedColor(int32_t tag, int32_t c) { return 1000 * tag + 100 + c; }
inline int32_t TracedEdgeFlags(int32_t c) { return 0x200 + c; }
inline int32_t TracedUv(int32_t tag, int32_t k, int32_t c) { return 1000 * tag + 200 + 200 * k + c; }
inline int32_t TracedUvEdge(int32_t tag, int32_t k, int32_t c) { return 1000 * tag + 300 + 200 * k + c; }

// Appends a polygon naming the given vertices (at least 3 corners unless the
// list is shorter; AllocCorners gives 3 then and the rest stay -1), tagged t.
inline ModelPolygon& AddPolygon(ModelMesh& mesh, const std::vector<int32_t>& vertices, int32_t group = -1,
                                int32_t material = -1, int32_t tag = 0) {
  ModelPolygon* p = AppendToArray(mesh.polygonCount, mesh.polygons, NoDefaults{});
  EXPECT_NE(p, nullptr);
  p->group = group;
  p->material = material;
  EXPECT_EQ(p->AllocCorners(int32_t(vertices.size())), 1);
  for (int32_t c = 0; c < int32_t(vertices.size()); ++c) {
    p->cornerVertices[c] = vertices[size_t(c)];
    p->cornerEdges[c] = TracedEdge(tag, c);
    p->cornerColors[c] = TracedColor(tag, c);
    p->cornerEdgeFlags[c] = TracedEdgeFlags(c);
    for (int32_t k = 0; k < p->uvChannelCount; ++k) {
      p->uvChannels[k].uvIndices[c] = TracedUv(tag, k, c);
      p->uvChannels[k].uvEdgeIndices[c] = TracedUvEdge(tag, k, c);
    }
  }
  return *p;
}

// n scene vertices at (i, 0, 0).
inline void AddVertices(SceneModel& model, int32_t n) {
  ASSERT_EQ(model.AllocVertices(n), 1);
  for (int32_t i = 0; i < n; ++i) model.vertices[i].position = {float(i), 0, 0};
}

// The first n values of a per-corner array; empty for a missing one.
inline std::vector<int32_t> Values(const int32_t* values, int32_t n) {
  if (!values) return {};
  return std::vector<int32_t>(values, values + n);
}

// The vertex indices of a polygon.
inline std::vector<int32_t> Corners(const ModelPolygon& p) { return Values(p.cornerVertices, p.cornerCount); }

// The corner vertex lists of every polygon of a mesh.
inline std::vector<std::vector<int32_t>> MeshCorners(const ModelMesh& mesh) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t p = 0; p < mesh.polygonCount; ++p) out.push_back(Corners(mesh.polygons[p]));
  return out;
}

}  // namespace builder
