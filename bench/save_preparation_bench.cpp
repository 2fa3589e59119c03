// The preparation for saving, on a model shaped like one the exporter makes.
#include <benchmark/benchmark.h>

#include "bench/synthetic_model.h"

namespace {

constexpr int32_t kPolygonsPerMesh = 1000;
constexpr int32_t kKeysPerTrack = 30;

// A model as the exporter leaves it, with `polygons` polygons over meshes of
// 1000 quads each: every mesh with its own vertices (a grid strip), colours,
// two UV sets and a material reference, its node as a bone under one root,
// every other mesh skinned to its own bone and its neighbour, the rest bound
// through their key; one animation with a track per bone and 30 keys of each
// kind, the first a little before time 0.
void BuildExportedModel(SceneModel& model, int32_t polygons) {
  model.Clear();
  const int32_t meshes = polygons / kPolygonsPerMesh;
  model.AllocBones(meshes + 1);
  for (int32_t b = 0; b <= meshes; ++b) {
    ModelBone& bone = model.bones[b];
    bone.key = uint64_t(1000 + b);
    bone.parent = b == 0 ? -1 : 0;
    bone.transform.origin = {float(b), 0, 0};
    bone.transform.rotation = {0, 0.6f, 0, 0.8f};
  }
  model.AllocMeshes(meshes);
  for (int32_t m = 0; m < meshes; ++m) {
    ModelMesh& mesh = model.meshes[m];
    mesh.key = uint64_t(1001 + m);
    mesh.skinned = m % 2;
    const int32_t row = kPolygonsPerMesh + 1;
    mesh.AllocVertices(2 * row);
    for (int32_t v = 0; v < mesh.vertexCount; ++v) {
      mesh.vertices[v].position = {float(v % row), float(v / row), float(m)};
      if (mesh.skinned) {
        mesh.vertices[v].AllocWeights(2);
        mesh.vertices[v].weights[0] = {m + 1, 0.5f};
        mesh.vertices[v].weights[1] = {(m + 1) % meshes + 1, 0.25f};
      }
    }
    mesh.AllocColors(row);
    mesh.AllocUvSets(2);
    mesh.uvSets[0].AllocCoords(2 * row);
    mesh.uvSets[1].AllocCoords(row);
    mesh.AddMaterialRef(u"Material");
    mesh.AllocPolygons(kPolygonsPerMesh);
    for (int32_t p = 0; p < kPolygonsPerMesh; ++p) {
      ModelPolygon& polygon = mesh.polygons[p];
      polygon.AllocCorners(4);
      const int32_t quad[4] = {p, p + 1, p + row + 1, p + row};
      for (int32_t c = 0; c < 4; ++c) {
        polygon.cornerVertices[c] = quad[c];
        polygon.cornerColors[c] = quad[c] % row;
        polygon.uvChannels[0].uvIndices[c] = quad[c];
        polygon.uvChannels[1].uvIndices[c] = quad[c] % row;
      }
      polygon.material = 0;
    }
  }
  ModelAnimation& animation = *model.AddAnimation();
  animation.AllocTracks(model.boneCount);
  for (int32_t j = 0; j < model.boneCount; ++j) {
    AnimTrack& track = animation.tracks[j];
    track.AllocPositionKeys(kKeysPerTrack);
    track.AllocRotationKeys(kKeysPerTrack);
    track.AllocScaleKeys(kKeysPerTrack);
    for (int32_t k = 0; k < kKeysPerTrack; ++k) {
      const float t = float(k) / 30.0f - 0.1f;
      track.positionKeys[k] = {t, {float(j), float(k), 0}};
      track.rotationKeys[k] = {t, {0, 0.6f, 0, k % 2 ? -0.8f : 0.8f}};
      track.scaleKeys[k] = {t, {1, 2, 1}};
    }
  }
}

void BM_PrepareForSave(benchmark::State& state) {
  const int32_t polygons = int32_t(state.range(0));
  TimeOnFreshModels(
      state, "per_polygon", polygons, [&](SceneModel& model) { BuildExportedModel(model, polygons); },
      [](SceneModel& model) { model.PrepareForSave(); });
}

BENCHMARK(BM_PrepareForSave)->Apply(AtBenchSizes);

}  // namespace
