// The winged edge list of a single-mesh model, and the edge flags gathered
// from the polygon corners.
#include <algorithm>
#include <cmath>
#include <limits>

#include "maths/vector_math.h"
#include "model/edge_table.h"
#include "model/scene_model.h"

namespace {

constexpr uint32_t kClearedPolygonFlags = 0x100 | 0x200 | 0x1000;

// The polygon's corner vertices, or null when it has none.
const int32_t* CornerVertices(const ModelPolygon& polygon) {
  return polygon.cornerVertices && polygon.cornerCount > 0 ? polygon.cornerVertices : nullptr;
}

// The order of the sort: by length, ascending, lengths that are not a number
// first; a strict weak order, so that the stable sort keeps ties in order.
bool ShorterEdge(const ModelEdge& a, const ModelEdge& b) {
  if (std::isnan(a.length) || std::isnan(b.length)) return std::isnan(a.length) && !std::isnan(b.length);
  return CompareEdgeLength(a, b) < 0;
}

}  // namespace

int CompareEdgeLength(const ModelEdge& a, const ModelEdge& b) {
  if (std::isnan(a.length) || std::isnan(b.length)) return -1;
  if (a.length > b.length) return 1;
  return a.length < b.length ? -1 : 0;
}

int SceneModel::BuildEdges() {
  if (!meshes || meshCount <= 0 || !vertices || vertexCount <= 0 || meshCount > 1) return 0;
  EdgeTable table;
  if (!table.Init(vertexCount)) return 0;
  ModelMesh& mesh = meshes[0];
  const int32_t polygonTotal = mesh.polygons ? mesh.polygonCount : 0;
  // Room made at once for half as many pairs as there are corners: every
  // edge inside a closed mesh is named by two corners.
  int64_t corners = 0;
  for (int32_t p = 0; p < polygonTotal; ++p) {
    if (CornerVertices(mesh.polygons[p])) corners += mesh.polygons[p].cornerCount;
  }
  if (!table.Reserve(int32_t(std::min<int64_t>(corners / 2 + 1, std::numeric_limits<int32_t>::max())))) return 0;

  for (int32_t p = 0; p < polygonTotal; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    polygon.flags &= ~kClearedPolygonFlags;
    const int32_t* v = CornerVertices(polygon);
    if (!v) continue;
    const int32_t n = polygon.cornerCount;
    for (int32_t l = 0; l < n; ++l) {
      const int32_t a = v[l];
      const int32_t b = v[l + 1 < n ? l + 1 : 0];
      if (a < 0 || a >= vertexCount || b < 0 || b >= vertexCount) continue;
      if (!table.AddPair(a, b)) return 0;
    }
  }

  int result = 1;
  const int32_t pairs = table.PairCount();
  if (pairs > 0) {
    if (AllocEdges(pairs)) {
      int32_t k = 0;
      for (int32_t v = 0; v < table.ListCount(); ++v) {
        for (int32_t i = table.List(v).first; i >= 0; i = table.Node(i).next) {
          edges[k].vertex0 = table.Node(i).vertex0;
          edges[k].vertex1 = table.Node(i).vertex1;
          ++k;
        }
      }
      for (k = 0; k < edgeCount; ++k) {
        edges[k].length = Vec3Distance(vertices[edges[k].vertex0].position, vertices[edges[k].vertex1].position);
      }
      std::stable_sort(edges, edges + edgeCount, ShorterEdge);
      for (k = 0; k < edgeCount; ++k) table.SetValue(edges[k].vertex0, edges[k].vertex1, k);
    } else {
      result = 0;  // the pairs keep value -1, so no corner names an edge
    }
  }

  for (int32_t p = 0; p < polygonTotal; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    const int32_t* v = CornerVertices(polygon);
    if (!v || !polygon.cornerEdges) continue;
    const int32_t n = polygon.cornerCount;
    for (int32_t c = 0; c < n; ++c) polygon.cornerEdges[c] = table.GetValue(v[c], v[c + 1 < n ? c + 1 : 0]);
  }
  table.Clear();

  // The sides: an edge runs from vertex0 to vertex1 in polygon0. A later
  // polygon takes over a side an earlier one had.
  const int32_t edgeTotal = edges ? edgeCount : 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p = 0; p < polygonTotal; ++p) {
      const ModelPolygon& polygon = mesh.polygons[p];
      const int32_t* v = CornerVertices(polygon);
      const int32_t* e = polygon.cornerEdges;
      if (!v || !e) continue;
      const int32_t n = polygon.cornerCount;
      for (int32_t i = 0; i < n; ++i) {
        if (e[i] < 0 || e[i] >= edgeTotal) continue;
        ModelEdge& edge = edges[e[i]];
        const int32_t next = i + 1 < n ? i + 1 : 0;
        const bool forward = v[i] == edge.vertex0 && v[next] == edge.vertex1;
        if (pass == 0) {
          (forward ? edge.polygon0 : edge.polygon1) = p;
          (forward ? edge.next0 : edge.next1) = e[next];
        } else {
          (forward ? edge.prev0 : edge.prev1) = e[i > 0 ? i - 1 : n - 1];
        }
      }
    }
  }
  for (int32_t k = 0; k < edgeTotal; ++k) edges[k].index = k;
  return result;
}

void SceneModel::CollectEdgeFlags() {
  if (!edges || edgeCount <= 0 || !meshes || meshCount <= 0) return;
  for (int32_t k = 0; k < edgeCount; ++k) edges[k].flags = 0;
  const ModelMesh& mesh = meshes[0];
  for (int32_t p = 0; mesh.polygons && p < mesh.polygonCount; ++p) {
    const ModelPolygon& polygon = mesh.polygons[p];
    if (!polygon.cornerEdges || !polygon.cornerEdgeFlags) continue;
    for (int32_t k = 0; k < polygon.cornerCount; ++k) {
      const int32_t e = polygon.cornerEdges[k];
      if (e >= 0 && e < edgeCount) edges[e].flags |= uint32_t(polygon.cornerEdgeFlags[k]);
    }
  }
}
