// The counts that the clean-up recomputes: polygons per group and per
// material, weighted vertices per bone, and the groups' member lists.
#include <algorithm>

#include "model/op_support.h"
#include "model/scene_model.h"

namespace {

// Sets polygonCount of every list entry to 0, then counts the polygons whose
// index field names the entry.
template <typename T>
void CountPolygonsPer(SceneModel& model, T* items, int32_t count, int32_t ModelPolygon::*index) {
  if (!items) return;
  for (int32_t i = 0; i < count; ++i) items[i].polygonCount = 0;
  ForEachPolygon(model, [&](const ModelPolygon& polygon) {
    const int32_t i = polygon.*index;
    if (i >= 0 && i < count) ++items[i].polygonCount;
  });
}

}  // namespace

void CountPolygonsPerGroup(SceneModel& model) {
  CountPolygonsPer(model, model.groups, model.groupCount, &ModelPolygon::group);
}

void CountPolygonsPerMaterial(SceneModel& model) {
  CountPolygonsPer(model, model.materials, model.materialCount, &ModelPolygon::material);
}

void CountWeightedVertices(SceneModel& model) {
  if (!model.bones || !model.vertices) return;
  for (int32_t b = 0; b < model.boneCount; ++b) model.bones[b].weightedVertexCount = 0;
  for (int32_t v = 0; v < model.vertexCount; ++v) {
    const ModelVertex& vertex = model.vertices[v];
    if (!vertex.weights) continue;
    for (int32_t w = 0; w < vertex.weightCount; ++w) {
      const int32_t bone = vertex.weights[w].bone;
      if (bone >= 0 && bone < model.boneCount) ++model.bones[bone].weightedVertexCount;
    }
  }
}

// One pass over the polygons of each mesh: a tally per material, and the
// materials met, sorted, give the entries.
int32_t SceneModel::BuildGroupMaterialLists() {
  if (!meshes || meshCount <= 0 || !groups || groupCount <= 0 || !materials || materialCount <= 0) {
    return 0;
  }
  for (int32_t g = 0; g < groupCount; ++g) groups[g].FreeMembers();
  ScratchArray<int32_t> tally(materialCount);
  ScratchArray<int32_t> met(materialCount);
  if (!tally.ok() || !met.ok()) return 0;
  tally.Fill(materialCount, 0);
  const int32_t listed = std::min(groupCount, meshCount);
  for (int32_t g = 0; g < listed; ++g) {
    const ModelMesh& mesh = meshes[g];
    if (!mesh.polygons) continue;
    int32_t metCount = 0;
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
      const int32_t k = mesh.polygons[p].material;
      if (k >= 0 && k < materialCount && tally[k]++ == 0) met[metCount++] = k;
    }
    if (metCount == 0) continue;
    std::sort(met.data(), met.data() + metCount);
    if (!groups[g].AllocMembers(metCount)) return 0;
    for (int32_t e = 0; e < metCount; ++e) {
      const int32_t k = met[e];
      groups[g].members[e] = {k, tally[k]};
      tally[k] = 0;
    }
  }
  return 1;
}
