// Resampling one animation to one key per frame.
#include <benchmark/benchmark.h>

#include "bench/synthetic_model.h"

namespace {

void BM_ResampleAnimation(benchmark::State& state) {
  const int32_t keys = int32_t(state.range(0));
  SceneModel model;
  for (auto _ : state) {
    state.PauseTiming();
    BuildAnimatedModel(model, keys);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model.ResampleAnimation(0));
  }
  model.Clear();
  state.SetItemsProcessed(state.iterations() * keys);
  state.counters["per_key"] = benchmark::Counter(
      double(keys), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kBenchSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ResampleAnimation)->Apply(Sizes);

}  // namespace
