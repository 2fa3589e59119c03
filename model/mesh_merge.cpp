// Joining meshes: all vertices into the scene list with one group per mesh
// before saving, and all polygons into one mesh for the importer.
#include <cstring>
#include <limits>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

// Adds offset to every index of 0 or more; an index that would pass the
// largest int32 stays as it is.
void ShiftIndices(int32_t* values, int32_t n, int64_t offset) {
  if (!values || offset == 0) return;
  for (int32_t i = 0; i < n; ++i) {
    if (values[i] >= 0 && values[i] + offset <= kMaxCount) values[i] = int32_t(values[i] + offset);
  }
}

// The sum of a count over all meshes; -1 when it does not fit in an int32.
template <typename Count>
int64_t Total(const SceneModel& model, Count count) {
  int64_t total = 0;
  for (int32_t m = 0; m < model.meshCount; ++m) total += count(model.meshes[m]);
  return total <= kMaxCount ? total : -1;
}

int32_t PolygonsOf(const ModelMesh& mesh) { return mesh.polygons ? mesh.polygonCount : 0; }

// The coordinates of UV set k of the mesh.
int32_t CoordsOf(const ModelMesh& mesh, int32_t k) {
  if (!mesh.uvSets || k >= mesh.uvSetCount || !mesh.uvSets[k].coords) return 0;
  return mesh.uvSets[k].coordCount;
}

// Gives out every polygon of every mesh, mesh by mesh, as CopyPolygon makes
// it; then adjust(mesh index, polygon) for each. Polygons with every array
// move whole, after all copies have been made, so that a failure (false)
// leaves the meshes as they were.
template <typename Adjust>
bool GatherPolygons(SceneModel& model, ModelMesh& out, Adjust adjust) {
  const int64_t total = Total(model, PolygonsOf);
  if (total < 0) return false;
  if (total == 0) return true;
  if (!out.AllocPolygons(int32_t(total))) return false;
  int32_t next = 0;
  for (int32_t m = 0; m < model.meshCount; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    for (int32_t p = 0; p < PolygonsOf(mesh); ++p, ++next) {
      const ModelPolygon& source = mesh.polygons[p];
      if (!HasFullCorners(source) && !CopyPolygonChecked(out.polygons[next], source)) return false;
    }
  }
  next = 0;
  for (int32_t m = 0; m < model.meshCount; ++m) {
    ModelMesh& mesh = model.meshes[m];
    for (int32_t p = 0; p < PolygonsOf(mesh); ++p, ++next) {
      if (HasFullCorners(mesh.polygons[p])) MovePolygon(out.polygons[next], mesh.polygons[p]);
      adjust(m, out.polygons[next]);
    }
  }
  return true;
}

// UV set k of out holds the coordinates of UV set k of every mesh, in mesh
// order; offsets[m] is where those of mesh m begin.
bool JoinUvSet(const SceneModel& model, UvSet& out, int32_t k, int64_t* offsets) {
  const int64_t total = Total(model, [k](const ModelMesh& mesh) { return CoordsOf(mesh, k); });
  if (total < 0) return false;
  if (total > 0 && !out.AllocCoords(int32_t(total))) return false;
  int64_t next = 0;
  for (int32_t m = 0; m < model.meshCount; ++m) {
    const int32_t n = CoordsOf(model.meshes[m], k);
    offsets[m] = next;
    if (n > 0) {
      std::memcpy(out.coords + next, model.meshes[m].uvSets[k].coords, sizeof(UvCoord) * size_t(n));
    }
    next += n;
  }
  return true;
}

// The one mesh of two or more: polygons, colours and both UV sets, with the
// colour and UV indices moved along. False, the meshes apart, when memory
// runs out or a total does not fit in an int32.
bool JoinMeshes(SceneModel& model) {
  const int32_t count = model.meshCount;
  ScratchArray<int64_t> offsets(3 * int64_t(count));  // colours, UV set 0, UV set 1
  SpareModel joined;
  if (!offsets.ok() || !joined.AllocMeshes(1)) return false;
  ModelMesh& out = joined.meshes[0];
  int64_t* colorOffset = offsets.data();
  int64_t* uvOffset[2] = {colorOffset + count, colorOffset + 2 * count};

  const int64_t colors = Total(model, [](const ModelMesh& mesh) { return mesh.colors ? mesh.colorCount : 0; });
  if (colors < 0 || (colors > 0 && !out.AllocColors(int32_t(colors)))) return false;
  int64_t next = 0;
  for (int32_t m = 0; m < count; ++m) {
    const ModelMesh& mesh = model.meshes[m];
    colorOffset[m] = next;
    if (mesh.colors && mesh.colorCount > 0) {
      std::memcpy(out.colors + next, mesh.colors, sizeof(Rgba) * size_t(mesh.colorCount));
      next += mesh.colorCount;
    }
  }
  if (!out.AllocUvSets(2) || !JoinUvSet(model, out.uvSets[0], 0, uvOffset[0]) ||
      !JoinUvSet(model, out.uvSets[1], 1, uvOffset[1])) {
    return false;
  }
  const bool gathered = GatherPolygons(model, out, [&](int32_t m, ModelPolygon& copy) {
    ShiftIndices(copy.cornerColors, copy.cornerCount, colorOffset[m]);
    for (int32_t k = 0; k < 2 && k < copy.uvChannelCount; ++k) {
      ShiftIndices(copy.uvChannels[k].uvIndices, copy.cornerCount, uvOffset[k][m]);
    }
  });
  if (!gathered) return false;
  ReplaceList(model.meshCount, model.meshes, joined.meshCount, joined.meshes, &ModelMesh::Clear);
  return true;
}

}  // namespace

int32_t SceneModel::MergeMeshes() {
  if (!meshes) return 1;
  const int64_t total = Total(*this, [](const ModelMesh& mesh) { return mesh.vertices ? mesh.vertexCount : 0; });
  if (total < 0) return 0;
  if (total > 0) {
    SpareModel moved;
    if (!moved.AllocVertices(int32_t(total))) return 0;
    int32_t next = 0;
    for (int32_t m = 0; m < meshCount; ++m) {
      ModelMesh& mesh = meshes[m];
      for (int32_t v = 0; mesh.vertices && v < mesh.vertexCount; ++v) {
        ModelVertex& from = mesh.vertices[v];
        ModelVertex& to = moved.vertices[next++];
        to.position = from.position;
        to.normal = from.normal;
        to.color = from.color;
        to.weightCount = from.weightCount;  // the weight list changes owner
        to.weights = from.weights;
        from.weightCount = 0;
        from.weights = nullptr;
      }
    }
    ReplaceList(vertexCount, vertices, moved.vertexCount, moved.vertices, &ModelVertex::FreeWeights);
  }
  int64_t before = 0;  // vertices of the meshes before this one
  for (int32_t m = 0; m < meshCount; ++m) {
    ModelMesh& mesh = meshes[m];
    for (int32_t p = 0; p < PolygonsOf(mesh); ++p) {
      ModelPolygon& polygon = mesh.polygons[p];
      ShiftIndices(polygon.cornerVertices, polygon.cornerCount, before);
    }
    before += mesh.vertices ? mesh.vertexCount : 0;
  }
  for (int32_t m = 0; m < meshCount; ++m) {
    meshes[m].FreeVertices();
    meshes[m].FreeMaterialRefs();
  }
  bool grouped = true;
  for (int32_t m = 0; m < meshCount; ++m) {
    if (!AddGroup(meshes[m].name)) grouped = false;
    for (int32_t p = 0; p < PolygonsOf(meshes[m]); ++p) meshes[m].polygons[p].group = m;
  }
  if (meshCount >= 2 && !JoinMeshes(*this)) return 0;
  return grouped ? 1 : 0;
}

void SceneModel::MergeMeshPolygons() {
  if (!meshes || meshCount < 2) return;
  SpareModel joined;
  if (!joined.AllocMeshes(1)) return;
  if (!GatherPolygons(*this, joined.meshes[0], [](int32_t, ModelPolygon&) {})) return;
  ReplaceList(meshCount, meshes, joined.meshCount, joined.meshes, &ModelMesh::Clear);
}
