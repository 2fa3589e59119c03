// The hard-edge split: vertex copies per group of polygons around every
// vertex on a hard edge.
#include <limits>

#include "model/face_groups.h"
#include "model/op_support.h"
#include "model/pair_index.h"
#include "model/scene_model.h"

namespace {

constexpr uint32_t kHardEdgeFlag = 0x200;       // edge and corner edge flag (input)
constexpr uint32_t kSplitEdgeFlag = 0x10;       // edge: the split runs along it
constexpr uint32_t kSplitVertexFlag = 0x40;     // vertex: it is split
constexpr uint32_t kSplitPolygonFlag = 0x2000;  // polygon: it borders a split edge

// Vertices with up to this many faces are searched by a scan of their lists.
constexpr int32_t kScannedFaces = 8;

// Position, colour and a copy of the weight list of source; the rest of
// target stays as allocated. False when the weights cannot be had.
bool CopyVertex(ModelVertex& target, const ModelVertex& source) {
  target.position = source.position;
  target.color = source.color;
  if (!source.weights || source.weightCount <= 0) return true;
  if (!target.AllocWeights(source.weightCount)) return false;
  for (int32_t w = 0; w < source.weightCount; ++w) target.weights[w] = source.weights[w];
  return true;
}

}  // namespace

int SceneModel::SplitHardEdges() {
  BuildEdges();
  CollectEdgeFlags();
  if (!meshes || meshCount <= 0 || !vertices || vertexCount <= 0 || !edges || edgeCount <= 0) return 0;

  ModelMesh& mesh = meshes[0];
  const int32_t polygonTotal = mesh.polygons ? mesh.polygonCount : 0;
  for (int32_t v = 0; v < vertexCount; ++v) vertices[v].flags &= ~kSplitVertexFlag;
  for (int32_t p = 0; p < polygonTotal; ++p) mesh.polygons[p].flags &= ~kSplitPolygonFlag;
  for (int32_t k = 0; k < edgeCount; ++k) edges[k].flags &= ~kSplitEdgeFlag;

  // A hard edge with a polygon on both sides; one on the border of the mesh
  // is not split.
  for (int32_t k = 0; k < edgeCount; ++k) {
    ModelEdge& edge = edges[k];
    if (!(edge.flags & kHardEdgeFlag) || edge.polygon0 < 0 || edge.polygon1 < 0) continue;
    for (int32_t v : {edge.vertex0, edge.vertex1}) {
      if (v >= 0 && v < vertexCount) vertices[v].flags |= kSplitVertexFlag;
    }
    for (int32_t p : {edge.polygon0, edge.polygon1}) {
      if (p < polygonTotal) mesh.polygons[p].flags |= kSplitPolygonFlag;
    }
    edge.flags |= kSplitEdgeFlag;
  }

  SplitFlaggedVertices();
  FreeEdges();
  return 1;
}

int32_t SceneModel::SplitFlaggedVertices() {
  if (!meshes || meshCount <= 0 || !vertices || vertexCount <= 0 || !edges || edgeCount <= 0) return 0;
  const int32_t oldCount = vertexCount;
  VertexFaceTable table;
  if (!table.Init(oldCount)) return 0;

  // The faces of every vertex, in the order the edges name them. A vertex
  // with a few faces answers whether it has one, and later which group holds
  // it, by a scan of its own short lists; the faces of a vertex with more are
  // also kept in an index, which answers both at once.
  PairIndex copyOfFace;
  auto indexed = [&](int32_t v) { return table.sets[v].faces.count > kScannedFaces; };
  auto addFace = [&](int32_t v, int32_t face) {
    if (v < 0 || v >= oldCount) return true;
    IntList& faces = table.sets[v].faces;
    if (!indexed(v)) {
      if (faces.Find(face) >= 0) return true;
      if (faces.count == kScannedFaces) {
        for (int32_t f = 0; f < faces.count; ++f) {
          if (!copyOfFace.Insert(v, faces.values[f], -1)) return false;
        }
      }
      if (faces.count >= kScannedFaces && !copyOfFace.Insert(v, face, -1)) return false;
      return faces.Append(face) != nullptr;
    }
    bool added = false;
    if (!copyOfFace.Insert(v, face, -1, &added)) return false;
    return !added || faces.Append(face) != nullptr;
  };
  for (int32_t k = 0; k < edgeCount; ++k) {
    const ModelEdge& edge = edges[k];
    for (int32_t face : {edge.polygon0, edge.polygon1}) {
      if (face < 0) continue;
      if (!addFace(edge.vertex0, face) || !addFace(edge.vertex1, face)) return 0;
    }
  }

  // One group per face, joined across edges that are not split.
  for (int32_t v = 0; v < oldCount; ++v) {
    FaceGroupSet& set = table.sets[v];
    if (set.faces.count <= 0) continue;
    if (!set.InitGroups(set.faces.count)) return 0;
    for (int32_t f = 0; f < set.faces.count; ++f) {
      if (!set.groups[f].faces.Append(set.faces.values[f])) return 0;
    }
    if (!set.MergeConnected(*this)) return 0;
  }

  // A copy per non-empty group, numbered after the old vertices, vertex by
  // vertex. Every vertex with faces gets copies, flagged or not.
  int64_t copies = 0;
  for (int32_t v = 0; v < oldCount; ++v) {
    FaceGroupSet& set = table.sets[v];
    for (int32_t g = 0; set.groups && g < set.groupCount; ++g) {
      FaceGroup& group = set.groups[g];
      if (group.faces.count <= 0) continue;
      group.copy = int32_t(oldCount + copies);
      ++copies;
      ++set.copyCount;
      for (int32_t f = 0; indexed(v) && f < group.faces.count; ++f) {
        *copyOfFace.Find(v, group.faces.values[f]) = group.copy;
      }
    }
  }
  if (copies == 0) return 1;
  if (oldCount + copies > std::numeric_limits<int32_t>::max()) return 0;

  SpareModel fresh;
  if (!fresh.AllocVertices(int32_t(oldCount + copies))) return 0;
  ModelVertex* made = fresh.vertices;
  for (int32_t v = 0; v < oldCount; ++v) {
    if (!CopyVertex(made[v], vertices[v])) return 0;
  }
  int32_t next = oldCount;
  for (int32_t v = 0; v < oldCount; ++v) {
    for (int32_t c = 0; c < table.sets[v].copyCount; ++c) {
      if (!CopyVertex(made[next++], vertices[v])) return 0;
    }
  }

  // Every corner on a split vertex takes the copy of the group that holds its
  // polygon (its index in its mesh); when no group holds it, the polygon's
  // remaining corners stay as they are. A corner naming no vertex is passed.
  for (int32_t m = 0; m < meshCount; ++m) {
    ModelMesh& owner = meshes[m];
    for (int32_t p = 0; owner.polygons && p < owner.polygonCount; ++p) {
      ModelPolygon& polygon = owner.polygons[p];
      if (!polygon.cornerVertices) continue;
      for (int32_t c = 0; c < polygon.cornerCount; ++c) {
        const int32_t v = polygon.cornerVertices[c];
        if (v < 0 || v >= oldCount || !(vertices[v].flags & kSplitVertexFlag)) continue;
        const int32_t* found = indexed(v) ? copyOfFace.Find(v, p) : nullptr;
        const int32_t copy = indexed(v) ? (found ? *found : -1) : table.sets[v].FindGroup(p);
        if (copy < 0) break;
        polygon.cornerVertices[c] = copy;
      }
    }
  }

  table.Clear();
  ReplaceList(vertexCount, vertices, fresh.vertexCount, fresh.vertices, &ModelVertex::FreeWeights);
  RemoveOrphanVertices();
  return int32_t(copies);
}
