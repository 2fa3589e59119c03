// Reading one material of many texture layers from a section file held in
// memory: the layer table is filled slot by slot, each layer's key tested
// against those before it.
#include <cstring>
#include <string>

#include "bench/synthetic_model.h"
#include "model/counted_array.h"
#include "scenefile/scene_file.h"
#include "tests/support/section_file_builder.h"

namespace {

// A version-31 file whose only record is one material of `layers` layers
// with distinct keys, of a kind without a body (no texture name to resolve
// against the file system, which would dominate the time).
std::string MaterialFile(int32_t layers) {
  FxScene scene;
  FxMaterial material;
  material.name = u"Layered";
  for (int32_t i = 0; i < layers; ++i) {
    FxLayer layer;
    layer.key = i * 7 - layers;  // negative keys too
    layer.kind = 8;
    material.layers.push_back(layer);
  }
  scene.materials.push_back(material);
  return BuildSectionFile(scene);
}

// Parses bytes from memory as a load does; 1 when the file was read.
int ParseCopy(SceneFile& file, const std::string& bytes) {
  file.buffer = static_cast<uint8_t*>(ModelAllocate(bytes.size()));
  std::memcpy(file.buffer, bytes.data(), bytes.size());
  file.size = uint32_t(bytes.size());
  const int result = file.Parse();
  file.ResetBuffer();
  return result;
}

// A layer holds about 4.7 KB of fixed-size names, so sizes stop at 100k
// layers (470 MB of model).
void BM_ReadMaterialLayers(benchmark::State& state) {
  const int32_t layers = int32_t(state.range(0));
  const std::string bytes = MaterialFile(layers);
  SceneFile file;
  // One untimed parse first, so that the memory the runs need has been
  // touched once.
  if (ParseCopy(file, bytes) != 1) state.SkipWithError("the file was not read");
  file.model.Clear();
  for (auto _ : state) {
    if (ParseCopy(file, bytes) != 1) state.SkipWithError("the file was not read");
    state.PauseTiming();
    file.model.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * layers);
  state.counters["per_layer"] =
      benchmark::Counter(double(layers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadMaterialLayers)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
