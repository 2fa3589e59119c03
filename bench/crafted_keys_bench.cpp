// Reading files whose keys and names were chosen to crowd the hash tables of
// the reader and the clean-up: layer keys, and group names, that all land in
// a window of a few slots of the table their count makes when the tables are
// hashed without a seed. Each benchmark also runs with ordinary keys or names
// ("crafted" 0) for comparison.
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "bench/synthetic_model.h"
#include "model/counted_array.h"
#include "scenefile/scene_file.h"
#include "tests/support/section_file_builder.h"

namespace {

// The slots an index takes for n entries: a power of two, at least 16 and at
// least 2n.
uint64_t SlotsFor(int64_t n) {
  uint64_t slots = 16;
  while (slots < uint64_t(n) * 2) slots *= 2;
  return slots;
}

// The first slots of the table that every crafted key or name falls into.
constexpr uint64_t kWindow = 256;

// The slot of a layer key in a table of the pair index without a seed.
uint64_t UnseededLayerSlot(int32_t key, uint64_t slots) {
  uint64_t k = uint64_t(uint32_t(key) >> 16) << 32 | (uint32_t(key) & 0xFFFF);
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k & (slots - 1);
}

// The slot of a name in a table of the name index without a seed.
uint64_t UnseededNameSlot(const std::u16string& name, uint64_t slots) {
  uint32_t h = 2166136261u;
  for (char16_t unit : name) h = (h ^ unit) * 16777619u;
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h & (slots - 1);
}

// "G" and the digits of i in base 62 (letters and digits only, so that the
// clean-up's character rules leave the name as it is).
std::u16string NameOf(uint64_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::u16string name = u"G";
  do {
    name += char16_t(kDigits[i % 62]);
    i /= 62;
  } while (i > 0);
  return name;
}

// Parses bytes from memory as a load does and, when asked, runs the clean-up
// after reading; 1 when the file was read.
int LoadCopy(SceneFile& file, const std::string& bytes, bool cleanUp) {
  file.buffer = static_cast<uint8_t*>(ModelAllocate(bytes.size()));
  std::memcpy(file.buffer, bytes.data(), bytes.size());
  file.size = uint32_t(bytes.size());
  const int result = file.Parse();
  file.ResetBuffer();
  if (result == 1 && cleanUp) file.model.CleanUpAfterRead();
  return result;
}

void TimeLoads(benchmark::State& state, const std::string& bytes, bool cleanUp, int64_t items, const char* counter) {
  SceneFile file;
  // One untimed load first, so that the memory the runs need has been
  // touched once.
  if (LoadCopy(file, bytes, cleanUp) != 1) state.SkipWithError("the file was not read");
  file.model.Clear();
  for (auto _ : state) {
    if (LoadCopy(file, bytes, cleanUp) != 1) state.SkipWithError("the file was not read");
    state.PauseTiming();
    file.model.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters[counter] =
      benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A version-31 file whose only record is one material of n layers with
// distinct keys, of a kind without a body; crafted keys all fall into the
// window of the key table.
const std::string& LayerFile(int32_t n, bool crafted) {
  static std::map<std::pair<int32_t, bool>, std::string> files;
  std::string& bytes = files[{n, crafted}];
  if (!bytes.empty()) return bytes;
  const uint64_t slots = SlotsFor(n);
  FxScene scene;
  FxMaterial material;
  material.name = u"Layered";
  int32_t key = 0;
  while (int32_t(material.layers.size()) < n) {
    if (!crafted || UnseededLayerSlot(key, slots) < kWindow) {
      FxLayer layer;
      layer.key = key;
      layer.kind = 8;
      material.layers.push_back(layer);
    }
    ++key;
  }
  scene.materials.push_back(material);
  bytes = BuildSectionFile(scene);
  return bytes;
}

// A version-31 file of n groups of distinct names; crafted names all fall
// into the window of the name table of the clean-up.
const std::string& GroupFile(int32_t n, bool crafted) {
  static std::map<std::pair<int32_t, bool>, std::string> files;
  std::string& bytes = files[{n, crafted}];
  if (!bytes.empty()) return bytes;
  const uint64_t slots = SlotsFor(n);
  FxScene scene;
  for (uint64_t i = 0; int32_t(scene.groups.size()) < n; ++i) {
    std::u16string name = NameOf(i);
    if (crafted && UnseededNameSlot(name, slots) >= kWindow) continue;
    FxGroup group;
    group.name = std::move(name);
    scene.groups.push_back(group);
  }
  bytes = BuildSectionFile(scene);
  return bytes;
}

// Reading one material of n layers (the file is parsed, no clean-up).
void BM_ReadLayerKeys(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  TimeLoads(state, LayerFile(n, state.range(1) != 0), false, n, "per_layer");
}

// Reading n groups and the clean-up after reading, whose name rules make the
// names unique through a table of the names.
void BM_LoadGroupNames(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  TimeLoads(state, GroupFile(n, state.range(1) != 0), true, n, "per_group");
}

BENCHMARK(BM_ReadLayerKeys)
    ->ArgNames({"layers", "crafted"})
    ->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGroupNames)
    ->ArgNames({"groups", "crafted"})
    ->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
