// Removal of the scene vertices that no polygon uses and of the polygons that
// name one vertex twice.
#include <algorithm>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

constexpr uint32_t kOrphanFlag = 4;      // vertex: no corner names it (working flag)
constexpr uint32_t kDegenerateFlag = 1;  // polygon: names a vertex twice (working flag)

// Polygons up to this many corners are tested pair by pair; larger ones
// through a sorted copy of their vertex indices.
constexpr int32_t kPairwiseCorners = 16;

bool HasRepeatPairwise(const int32_t* v, int32_t n) {
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b = a + 1; b < n; ++b) {
      if (v[a] == v[b]) return true;
    }
  }
  return false;
}

// Whether two corners of the polygon (at different positions) name the same
// vertex index, in O(n log n) for n corners. sorted has room for n values, or
// is null, and then the pairs are compared.
bool NamesAVertexTwice(const ModelPolygon& polygon, int32_t* sorted) {
  const int32_t* v = polygon.cornerVertices;
  const int32_t n = polygon.cornerCount;
  if (!v || n < 2) return false;
  if (n <= kPairwiseCorners || !sorted) return HasRepeatPairwise(v, n);
  std::copy(v, v + n, sorted);
  std::sort(sorted, sorted + n);
  return std::adjacent_find(sorted, sorted + n) != sorted + n;
}

}  // namespace

int32_t SceneModel::RemoveOrphanGeometry() {
  const int32_t vertexRemovals = RemoveOrphanVertices();
  const int32_t polygonRemovals = RemoveDegeneratePolygons();
  if (vertexRemovals > 0 || polygonRemovals > 0) {
    FreeEdges();
    if (uvSets) {
      for (int32_t s = 0; s < uvSetCount; ++s) uvSets[s].FreeEdges();
    }
  }
  return 1;
}

int32_t SceneModel::RemoveOrphanVertices() {
  if (!vertices || vertexCount <= 0 || !meshes || meshCount <= 0) return 0;
  const int32_t count = vertexCount;
  for (int32_t v = 0; v < count; ++v) vertices[v].flags |= kOrphanFlag;
  ForEachPolygon(*this, [&](ModelPolygon& polygon) {
    if (!polygon.cornerVertices) return;
    for (int32_t c = 0; c < polygon.cornerCount; ++c) {
      const int32_t v = polygon.cornerVertices[c];
      if (v >= 0 && v < count) vertices[v].flags &= ~kOrphanFlag;
    }
  });
  int32_t used = 0;
  for (int32_t v = 0; v < count; ++v) used += (vertices[v].flags & kOrphanFlag) ? 0 : 1;
  const int32_t removed = count - used;
  if (removed == 0) return 0;
  if (used == 0) {
    FreeVertices();
    return removed;
  }

  // The list is compacted in place: a kept vertex only ever moves down, so
  // no second list is needed (the block keeps its size), and the vertices
  // before the first orphan keep their index, so only those from it on are
  // remapped. An orphan's weight list is released; a moved vertex takes its
  // weight list along, and the slot it left is written over later or lies
  // beyond the new count.
  int32_t first = 0;
  while (!(vertices[first].flags & kOrphanFlag)) ++first;
  ScratchArray<int32_t> remap(count - first);
  if (!remap.ok()) return 0;
  int32_t next = first;
  for (int32_t v = first; v < count; ++v) {
    remap[v - first] = -1;
    if (vertices[v].flags & kOrphanFlag) {
      vertices[v].FreeWeights();
      continue;
    }
    if (next != v) vertices[next] = vertices[v];
    remap[v - first] = next++;
  }
  for (int32_t v = next; v < count; ++v) {
    vertices[v].weightCount = 0;
    vertices[v].weights = nullptr;
  }
  ForEachPolygon(*this, [&](ModelPolygon& polygon) {
    if (!polygon.cornerVertices) return;
    for (int32_t c = 0; c < polygon.cornerCount; ++c) {
      int32_t& v = polygon.cornerVertices[c];
      if (v >= first && v < count) v = remap[v - first];
    }
  });
  vertexCount = used;
  return removed;
}

int32_t SceneModel::RemoveDegeneratePolygons() {
  if (!vertices || vertexCount <= 0 || !meshes || meshCount != 1) return 0;
  ModelMesh& mesh = meshes[0];
  if (!mesh.polygons || mesh.polygonCount <= 0) return 0;
  const int32_t count = mesh.polygonCount;

  int32_t largest = 0;
  for (int32_t p = 0; p < count; ++p) largest = std::max(largest, mesh.polygons[p].cornerCount);
  ScratchArray<int32_t> sorted(largest > kPairwiseCorners ? largest : 0);

  int32_t removed = 0;
  for (int32_t p = 0; p < count; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    polygon.flags &= ~kDegenerateFlag;
    if (NamesAVertexTwice(polygon, sorted.data())) {
      polygon.flags |= kDegenerateFlag;
      ++removed;
    }
  }
  if (removed == 0) return 0;
  if (removed == count) {
    FreeMeshes();
    return removed;
  }

  SpareModel fresh;  // its mesh 0 as AllocMeshes makes it
  if (!fresh.AllocMeshes(1) || !fresh.meshes[0].AllocPolygons(count - removed)) return 0;
  int32_t next = 0;
  for (int32_t p = 0; p < count; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    if (polygon.flags & kDegenerateFlag) continue;
    fresh.meshes[0].polygons[next++] = polygon;  // the corner arrays change owner
    polygon = ModelPolygon{};
  }
  ReplaceList(meshCount, meshes, fresh.meshCount, fresh.meshes, &ModelMesh::Clear);
  return removed;
}
