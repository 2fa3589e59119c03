// The clean-up after reading, on a model shaped like one a file gives.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

#include "bench/synthetic_model.h"

namespace {

// Corner counts of the polygons in turn: mostly quads and triangles, some
// pentagons and hexagons to split, and one polygon in 50 that names a
// vertex twice.
constexpr int32_t kCornerPattern[] = {4, 3, 4, 4, 5, 3, 4, 6, 4, 3};

// A model as the reader leaves it, with `polygons` polygons in one mesh:
// scene vertices (one in 100 named by no polygon) with two weights each,
// polygons with every per-corner array and two UV channels, 16 groups and
// 32 materials used in turn, one bone per 100 polygons with only ten
// different names, a light and an animation with a track per bone.
void BuildReadModel(SceneModel& model, int32_t polygons) {
  model.Clear();
  const int32_t used = polygons + 8;
  model.AllocVertices(used + used / 100);
  const int32_t bones = polygons / 100;
  for (int32_t v = 0; v < model.vertexCount; ++v) {
    ModelVertex& vertex = model.vertices[v];
    vertex.position = {float(v % 1000), float(v / 1000), 0};
    vertex.AllocWeights(2);
    vertex.weights[0] = {v % bones, 0.75f};
    vertex.weights[1] = {(v + 1) % bones, 0.5f};
  }
  model.AllocEdges(polygons);
  model.AllocMeshes(1);
  ModelMesh& mesh = model.meshes[0];
  mesh.AllocPolygons(polygons);
  for (int32_t p = 0; p < polygons; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    const int32_t n = kCornerPattern[p % std::size(kCornerPattern)];
    polygon.AllocCorners(n);
    polygon.group = p % 16;
    polygon.material = p % 32;
    // Vertices p, p + 1, ...: the used ones cover [0, used), the rest are
    // orphans at the end of the list.
    for (int32_t c = 0; c < n; ++c) {
      polygon.cornerVertices[c] = p + c;
      polygon.cornerEdges[c] = p;
      polygon.cornerEdgeFlags[c] = 0x200;
      polygon.uvChannels[0].uvIndices[c] = p + c;
    }
    if (p % 50 == 49) polygon.cornerVertices[2] = polygon.cornerVertices[0];
  }
  model.AllocGroups(16);
  model.AllocMaterials(32);
  for (int32_t k = 0; k < 32; ++k) model.materials[k].name.SetWide(u"Material.001");
  model.AllocBones(bones);
  for (int32_t b = 0; b < bones; ++b) {
    ModelBone& bone = model.bones[b];
    bone.parent = b % 8 == 0 ? -1 : b - 1;  // chains of eight
    bone.transform.origin = {0, 1, 0};
    bone.transform.rotation = {0, 0.6f, 0, 0.8f};
    const std::u16string name = u"Bone " + std::u16string(1, char16_t(u'0' + b % 10));
    bone.name.SetWide(name.c_str());
  }
  model.AddLight()->name.SetWide(u"Key Light");
  ModelAnimation& animation = *model.AddAnimation();
  animation.AllocTracks(bones);
  for (int32_t j = 0; j < bones; ++j) {
    AnimTrack& track = animation.tracks[j];
    track.AllocRotationKeys(4);
    for (int32_t k = 0; k < 4; ++k) track.rotationKeys[k] = {float(k), {0, 0, 0, k % 2 ? -1.0f : 1.0f}};
  }
}

void BM_CleanUpAfterRead(benchmark::State& state) {
  const int32_t polygons = int32_t(state.range(0));
  TimeOnFreshModels(
      state, "per_polygon", polygons, [&](SceneModel& model) { BuildReadModel(model, polygons); },
      [](SceneModel& model) { model.CleanUpAfterRead(); });
}

BENCHMARK(BM_CleanUpAfterRead)->Apply(AtBenchSizes);

}  // namespace
