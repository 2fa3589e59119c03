// Resampling one animation to one key per frame.
#include "bench/synthetic_model.h"

namespace {

void BM_ResampleAnimation(benchmark::State& state) {
  const int32_t keys = int32_t(state.range(0));
  TimeOnFreshModels(
      state, "per_key", keys, [&](SceneModel& m) { BuildAnimatedModel(m, keys); },
      [](SceneModel& m) { benchmark::DoNotOptimize(m.ResampleAnimation(0)); });
}

BENCHMARK(BM_ResampleAnimation)->Apply(AtBenchSizes);

}  // namespace
