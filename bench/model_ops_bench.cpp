// The model operations that run on every import and export: the clean-up
// after reading, on a model shaped like one a file gives, and the
// preparation for saving, on a model shaped like one the exporter makes.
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

// Times op on a model that build makes afresh, outside the timing, before
// every run; reports the time per polygon.
template <typename Build, typename Op>
void TimePerPolygon(benchmark::State& state, Build build, Op op) {
  const int32_t polygons = int32_t(state.range(0));
  SceneModel model;
  for (auto _ : state) {
    state.PauseTiming();
    build(model, polygons);
    state.ResumeTiming();
    op(model);
    benchmark::DoNotOptimize(model.meshes);
  }
  model.Clear();
  state.SetItemsProcessed(state.iterations() * polygons);
  state.counters["per_polygon"] = benchmark::Counter(
      double(polygons), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CleanUpAfterRead(benchmark::State& state) {
  TimePerPolygon(state, BuildReadModel, [](SceneModel& model) { model.CleanUpAfterRead(); });
}

void BM_PrepareForSave(benchmark::State& state) {
  TimePerPolygon(state, BuildExportedModel, [](SceneModel& model) { model.PrepareForSave(); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kBenchSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CleanUpAfterRead)->Apply(Sizes);
BENCHMARK(BM_PrepareForSave)->Apply(Sizes);

}  // namespace
