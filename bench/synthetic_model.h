// Synthetic scene models of a given size for the benchmarks. Every builder
// clears the model first and fills it deterministically: the same size gives
// the same model.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "model/scene_model.h"

// Sizes every benchmark runs at, in elements (keys, polygons).
inline constexpr int64_t kBenchSizes[] = {10'000, 100'000, 1'000'000};

// One animation at 30 frames per second with kBenchTracks tracks. `keys` is
// the number of keys over all tracks and kinds: every track gets keys / (3 *
// kBenchTracks) position, rotation and scale keys, one every 1.5 frames from
// time 0 on, with varied values.
inline constexpr int32_t kBenchTracks = 16;
void BuildAnimatedModel(SceneModel& model, int32_t keys);

// Gives the model one mesh (the old meshes freed) of `polygons` polygons of
// `corners` corners each, as AllocCorners leaves them: vertex indices -1,
// all per-corner arrays and two UV channels.
ModelMesh& AddPolygonMesh(SceneModel& model, int32_t polygons, int32_t corners);

// One mesh of `polygons` quads on a grid of scene vertices (about
// sqrt(polygons) quads a row, rows sharing their vertices), each quad with
// all per-corner arrays and two UV channels as AllocCorners leaves them. The
// vertices lie on the plane z = 0 with a small deterministic jitter. Every
// `hardEvery`-th quad (0: none) has all its corner edge flags set to 0x200.
void BuildGridMesh(SceneModel& model, int32_t polygons, int32_t hardEvery = 0);

// One mesh of `triangles` triangles around a centre vertex (vertex 0), the
// rim vertices on a circle: triangle i is (0, i + 1, i + 2), the last one
// closing the circle. Every `hardEvery`-th spoke (0: none) is hard in both
// triangles that share it.
void BuildFanMesh(SceneModel& model, int32_t triangles, int32_t hardEvery = 0);

// Times operation(model) on a model that build(model) makes afresh before
// every run, outside the timing. One untimed run comes first, so that the
// memory the runs need has been touched once. Reports the time per element
// as the counter `label` (e.g. "per_key"), for `elements` elements a run.
template <typename Build, typename Operation>
void TimeOnFreshModels(benchmark::State& state, const char* label, int64_t elements, Build build, Operation operation) {
  SceneModel model;
  build(model);
  operation(model);
  for (auto _ : state) {
    state.PauseTiming();
    build(model);
    state.ResumeTiming();
    operation(model);
  }
  model.Clear();
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters[label] =
      benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs a benchmark at every size of kBenchSizes.
inline void AtBenchSizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kBenchSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
