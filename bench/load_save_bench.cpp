// Loading and saving against the codec alone, in one process and one run.
//
// For packed files of 10k, 100k and 1M triangles written by the project's
// own save sequence (save preparation, version-31 writer, packing), it times
// zlib's inflate of the body alone, libdeflate's inflate of the body alone,
// SceneFile::Load with the clean-up after reading, the whole import into a
// stand-in document (where the build has the stand-in host), and (for
// saving) zlib's
// and libdeflate's compress of the inner file alone against the save
// preparation, the writer and the packing. Every figure is the median of
// --runs runs, with the lowest and highest; each time is also given as a
// ratio to inflate-alone or compress-alone of the same run, so that the
// machine's speed cancels out. The peak memory of one load is measured per
// size, in a fresh process of the same program, against the unpacked size.
//
// Not Google Benchmark: the same program is cross-built for Windows.
//
//   load_save_bench [--runs N] [--sizes 10000,100000,1000000] [--dir D] [--keep]
//   load_save_bench --peak-of FILE     (the peak of one load, in bytes)
//   --keep leaves the packed files grid_<triangles>.tvx in D, for profiling.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/scene_model.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"
#if QB_BENCH_STANDIN_IMPORT
#include "tests/support/linked_plugin.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  Spread s;
  if (values.empty()) return s;
  const size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  return s;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The scene as the exporter leaves it: one mesh with its own grid of
// vertices, `triangles` triangles (two per grid square), two UV sets with a
// coordinate per vertex, one material reference.
void BuildTriangleGrid(SceneModel& model, int32_t triangles) {
  model.Clear();
  const int32_t squares = (triangles + 1) / 2;
  const int32_t width = int32_t(std::ceil(std::sqrt(double(squares))));
  const int32_t rows = (squares + width - 1) / width;
  const int32_t stride = width + 1;
  ModelMesh& mesh = *model.AddMesh();
  mesh.AddMaterialRef(u"Material");
  mesh.AllocVertices(stride * (rows + 1));
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) * (1.0f / 16777216.0f);
  };
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    mesh.vertices[v].position = {float(v % stride) + 0.1f * next(), float(v / stride) + 0.1f * next(), 0.05f * next()};
  }
  mesh.AllocUvSets(2);
  for (int32_t k = 0; k < 2; ++k) {
    UvSet& set = mesh.uvSets[k];
    set.AllocCoords(mesh.vertexCount);
    for (int32_t v = 0; v < mesh.vertexCount; ++v) {
      set.coords[v] = {0, float(v % stride) / float(width) + float(k), float(v / stride) / float(rows)};
    }
  }
  mesh.AllocPolygons(triangles);
  for (int32_t p = 0; p < triangles; ++p) {
    ModelPolygon& polygon = mesh.polygons[p];
    polygon.AllocCorners(3);
    const int32_t square = p / 2;
    const int32_t corner = (square / width) * stride + square % width;
    const int32_t lower[3] = {corner, corner + 1, corner + stride + 1};
    const int32_t upper[3] = {corner, corner + stride + 1, corner + stride};
    const int32_t* three = p % 2 ? upper : lower;
    for (int32_t c = 0; c < 3; ++c) {
      polygon.cornerVertices[c] = three[c];
      polygon.uvChannels[0].uvIndices[c] = three[c];
      polygon.uvChannels[1].uvIndices[c] = three[c];
    }
    polygon.material = 0;
  }
}

std::vector<uint8_t> ReadAll(const std::u16string& path) {
  std::vector<uint8_t> bytes;
  plat::File* file = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!file) return bytes;
  const int64_t size = plat::FileSize(file);
  if (size > 0) {
    bytes.resize(size_t(size));
    if (plat::ReadFile(file, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
  }
  plat::CloseFile(file);
  return bytes;
}

uint32_t SlotAt(const std::vector<uint8_t>& bytes, int slot) {
  uint32_t value = 0;
  if (bytes.size() >= size_t(slot + 1) * 4) std::memcpy(&value, bytes.data() + slot * 4, 4);
  return value;
}

struct SizeFigures {
  int32_t triangles = 0;
  uint64_t packedBytes = 0, unpackedBytes = 0;
  Spread inflateZlib, inflateLibdeflate, load, import;
  Spread compressZlib, compressLibdeflate, save, prepare, write, pack;
  double peakBytes = -1;
};

// One save as the export filter does it, timed in its three steps.
bool TimedSave(int32_t triangles, const std::u16string& temporary, const std::u16string& target, double& prepare,
               double& write, double& pack) {
  SceneFile file;
  BuildTriangleGrid(file.model, triangles);
  Clock::time_point start = Clock::now();
  file.model.PrepareForSave();
  prepare = Seconds(start);
  start = Clock::now();
  SceneFileHeader header = {};
  plat::File* out = plat::OpenFile(temporary.c_str(), plat::OpenMode::Write);
  const bool written = out && file.WriteCurrentVersion(out, header);
  if (out) plat::CloseFile(out);
  write = Seconds(start);
  start = Clock::now();
  const bool packed = written && SceneFile::CompressCurrentVersion(header, temporary.c_str(), target.c_str());
  pack = Seconds(start);
  file.model.Clear();
  return packed;
}

// The whole import of the file at path as the host runs it: the plug-in
// linked into this program, started in a fresh stand-in host, its scene
// loader loading the file into a new document (with the flags qbhost gives),
// then the host shut down. The seconds of the loader's call, or -1 when the
// build has no stand-in host or the import fails.
double TimedImport(const std::u16string& path) {
#if QB_BENCH_STANDIN_IMPORT
  standin::Host host(QB_MIN_HOST_API_VERSION);
  std::string error;
  standin::Plugin* plugin = StartLinkedPlugin(host, QB_BENCH_PLUGIN_PATH, &error);
  if (!plugin) return -1;
  const standin::RegisteredFilter* load = host.FindFilter(PLUGINTYPE_SCENELOADER);
  standin::FilterInstance* loader = load ? host.CreateFilter(*load) : nullptr;
  double seconds = -1;
  if (loader) {
    standin::Node* doc = host.NewDocument();
    const Clock::time_point start = Clock::now();
    const Int32 answer = host.Load(*loader, path, doc, SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS);
    if (answer == FILEERROR_NONE) seconds = Seconds(start);
  }
  host.ShutDown(*plugin);
  return seconds;
#else
  (void)path;
  return -1;
#endif
}

// A word of a command line, in quotes only when it holds a space: a command
// that starts with a quote loses it to the Windows command interpreter.
std::string Quoted(const std::string& word) { return word.find(' ') == std::string::npos ? word : "\"" + word + "\""; }

// The peak memory of one Load of path above what the process held before;
// -1 when the system does not say.
double PeakOfLoad(const std::u16string& path) {
  int64_t before = 0, peak = 0, now = 0;
  if (!plat::MemoryUse(before, peak)) return -1;
  SceneFile file;
  if (file.Load(path.c_str()) != kSceneFileRead) return -1;
  if (!plat::MemoryUse(now, peak)) return -1;
  file.model.Clear();
  return double(peak - before);
}

bool keepFiles = false;  // --keep: the packed files stay for profiling

bool Measure(const std::string& self, int32_t triangles, int runs, const std::string& dir, SizeFigures& f) {
  f.triangles = triangles;
  const std::u16string target = Wide(dir + "/grid_" + std::to_string(triangles) + ".tvx");
  const std::u16string temporary = Wide(dir + "/grid_" + std::to_string(triangles) + ".inner");

  // Saving. The inner file of the last save is kept for compress-alone.
  std::vector<double> prepare, write, pack, save, zlibPack, deflatePack;
  std::vector<uint8_t> inner;
  for (int r = 0; r < runs + 1; ++r) {
    double p = 0, w = 0, k = 0;
    if (!TimedSave(triangles, temporary, target, p, w, k)) return false;
    if (r == 0) continue;  // the first run touches the memory the others reuse
    prepare.push_back(p);
    write.push_back(w);
    pack.push_back(k);
    save.push_back(p + w + k);
  }
  {
    SceneFile file;
    BuildTriangleGrid(file.model, triangles);
    file.model.PrepareForSave();
    SceneFileHeader header = {};
    plat::File* out = plat::OpenFile(temporary.c_str(), plat::OpenMode::Write);
    if (!out || !file.WriteCurrentVersion(out, header)) return false;
    plat::CloseFile(out);
    file.model.Clear();
    inner = ReadAll(temporary);
    plat::RemoveFile(temporary.c_str());
  }
  // Each compress gets a fresh output block (and libdeflate a fresh
  // compressor), as a save does.
  const size_t bound = compressBound(uLong(inner.size()));
  for (int r = 0; r < runs + 1; ++r) {
    Clock::time_point start = Clock::now();
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(bound));
    uLongf length = uLongf(bound);
    const int z = compress2(packed, &length, inner.data(), uLong(inner.size()), 6);
    std::free(packed);
    const double zt = Seconds(start);
    start = Clock::now();
    packed = static_cast<uint8_t*>(std::malloc(bound));
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    const size_t d = libdeflate_zlib_compress(compressor, inner.data(), inner.size(), packed, bound);
    libdeflate_free_compressor(compressor);
    std::free(packed);
    const double dt = Seconds(start);
    if (z != Z_OK || d == 0) return false;
    if (r == 0) continue;
    zlibPack.push_back(zt);
    deflatePack.push_back(dt);
  }
  f.prepare = Summarise(prepare);
  f.write = Summarise(write);
  f.pack = Summarise(pack);
  f.save = Summarise(save);
  f.compressZlib = Summarise(zlibPack);
  f.compressLibdeflate = Summarise(deflatePack);

  // Loading.
  const std::vector<uint8_t> packed = ReadAll(target);
  if (packed.size() < 128) return false;
  f.packedBytes = packed.size();
  f.unpackedBytes = SlotAt(packed, kSlotSize);
  const uint32_t offset = SlotAt(packed, kSlotStreamOffset);
  if (offset >= packed.size()) return false;
  std::vector<double> inflateZ, inflateD, load, import;
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (int r = 0; r < runs + 1; ++r) {
    // Each inflate gets a fresh block, as a load does.
    Clock::time_point start = Clock::now();
    uint8_t* body = static_cast<uint8_t*>(std::malloc(f.unpackedBytes));
    uLongf length = uLongf(f.unpackedBytes);
    const int z = uncompress(body, &length, packed.data() + offset, uLong(packed.size() - offset));
    std::free(body);
    const double zt = Seconds(start);
    start = Clock::now();
    body = static_cast<uint8_t*>(std::malloc(f.unpackedBytes));
    size_t got = 0;
    const libdeflate_result d = libdeflate_zlib_decompress(decompressor, packed.data() + offset, packed.size() - offset,
                                                           body, f.unpackedBytes, &got);
    std::free(body);
    const double dt = Seconds(start);
    if (z != Z_OK || d != LIBDEFLATE_SUCCESS || got != f.unpackedBytes) return false;
    start = Clock::now();
    SceneFile file;
    if (file.Load(target.c_str()) != kSceneFileRead) return false;
    const double lt = Seconds(start);
    file.model.Clear();
    const double it = TimedImport(target);
    if (r == 0) continue;
    inflateZ.push_back(zt);
    inflateD.push_back(dt);
    load.push_back(lt);
    if (it >= 0) import.push_back(it);
  }
  libdeflate_free_decompressor(decompressor);
  f.inflateZlib = Summarise(inflateZ);
  f.inflateLibdeflate = Summarise(inflateD);
  f.load = Summarise(load);
  f.import = Summarise(import);

  // Peak memory of one load, in a fresh process of this program, above what
  // that process held before the load.
  const std::string answer = dir + "/grid_" + std::to_string(triangles) + ".peak";
  const std::string command = Quoted(self) + " --peak-of " +
                              Quoted(dir + "/grid_" + std::to_string(triangles) + ".tvx") + " > " + Quoted(answer);
  if (std::system(command.c_str()) == 0) {
    const std::vector<uint8_t> text = ReadAll(Wide(answer));
    f.peakBytes = std::atof(std::string(text.begin(), text.end()).c_str());
  }
  plat::RemoveFile(Wide(answer).c_str());
  if (!keepFiles) plat::RemoveFile(target.c_str());
  return true;
}

void PrintSpread(const char* name, const Spread& s, double floor, const char* floorName) {
  std::printf("  %-34s %9.2f ms  (%.2f to %.2f)  %6.2fx %s\n", name, s.median * 1e3, s.low * 1e3, s.high * 1e3,
              floor > 0 ? s.median / floor : 0.0, floorName);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<int32_t> sizes = {10'000, 100'000, 1'000'000};
  std::string dir;
  // Options it does not know (those tools/bench.sh gives every benchmark)
  // are passed over.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--keep") keepFiles = true;
    if (i + 1 == argc) break;
    if (option == "--runs") {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--sizes") {
      sizes.clear();
      for (const char* p = argv[++i]; *p;) {
        sizes.push_back(int32_t(std::strtol(p, nullptr, 10)));
        p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p + std::strlen(p);
      }
    } else if (option == "--peak-of") {
      std::printf("%.0f\n", PeakOfLoad(Wide(argv[++i])));
      return 0;
    } else if (option == "--dir") {
      dir = argv[++i];
    }
  }
  if (dir.empty()) {
    char16_t temp[1024] = {};
    const int length = plat::TempDirectory(temp, 1024);
    if (length <= 0 || length >= 1024) return 2;
    for (int i = 0; i < length && temp[i]; ++i) dir.push_back(char(temp[i]));
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  }
  std::printf("load_save_bench: medians of %d runs (lowest to highest), ratios to the codec alone\n", runs);
  for (int32_t triangles : sizes) {
    SizeFigures f;
    if (!Measure(argv[0], triangles, runs, dir, f)) {
      std::printf("%d triangles: FAILED\n", triangles);
      return 1;
    }
    const double n = double(triangles);
    std::printf("%d triangles: %.1f MB packed, %.1f MB unpacked\n", triangles, double(f.packedBytes) / 1e6,
                double(f.unpackedBytes) / 1e6);
    const double inflate = f.inflateZlib.median, compress = f.compressZlib.median;
    PrintSpread("inflate alone, zlib", f.inflateZlib, inflate, "inflate");
    PrintSpread("inflate alone, libdeflate", f.inflateLibdeflate, inflate, "inflate");
    PrintSpread("Load with clean-up", f.load, inflate, "inflate");
    if (f.import.median > 0) {
      PrintSpread("import into a stand-in document", f.import, inflate, "inflate");
    } else {
      std::printf("  import into a stand-in document: not measured (no stand-in host in this build)\n");
    }
    PrintSpread("compress alone, zlib level 6", f.compressZlib, compress, "compress");
    PrintSpread("compress alone, libdeflate level 6", f.compressLibdeflate, compress, "compress");
    PrintSpread("save: preparation", f.prepare, compress, "compress");
    PrintSpread("save: writer", f.write, compress, "compress");
    PrintSpread("save: packing", f.pack, compress, "compress");
    PrintSpread("save: all three", f.save, compress, "compress");
    std::printf("  per triangle: load %.0f ns, ", f.load.median / n * 1e9);
    if (f.import.median > 0) std::printf("import %.0f ns, ", f.import.median / n * 1e9);
    std::printf("save %.0f ns\n", f.save.median / n * 1e9);
    if (f.peakBytes >= 0) {
      std::printf("  peak memory of a load: %.1f MB, %.2fx the unpacked size\n", f.peakBytes / 1e6,
                  f.peakBytes / double(f.unpackedBytes));
    } else {
      std::printf("  peak memory of a load: not measured\n");
    }
  }
  return 0;
}
