// The hard-edge split on a grid of quads and on one fan of triangles around
// a single vertex (every face of the fan meets at that vertex).
#include "bench/synthetic_model.h"

namespace {

template <void (*Build)(SceneModel&, int32_t, int32_t)>
void BM_SplitHardEdges(benchmark::State& state) {
  const int32_t polygons = int32_t(state.range(0));
  TimeOnFreshModels(
      state, "per_polygon", polygons, [&](SceneModel& m) { Build(m, polygons, 7); },
      [](SceneModel& m) { benchmark::DoNotOptimize(m.SplitHardEdges()); });
}

BENCHMARK(BM_SplitHardEdges<BuildGridMesh>)->Name("BM_SplitHardEdges/grid")->Apply(AtBenchSizes);
BENCHMARK(BM_SplitHardEdges<BuildFanMesh>)->Name("BM_SplitHardEdges/fan")->Apply(AtBenchSizes);

}  // namespace
