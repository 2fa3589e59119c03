/*
 * Times the plug-in's scene import and export, and the zlib work beneath them, so benchmarks can
 * set a filter call against a raw inflate or compress floor. StandinSession starts the linked
 * plug-in through a host and makes its loader and saver filters. TimedLoad and TimedSave run those
 * filters on files in a shared scratch directory, and any failure aborts the run. ReadPackedBody
 * takes the packed stream out of a saved file so that TimedInflate can time zlib alone, and
 * ReportAgainstFloor turns the summed seconds into per-element counters and a ratio.
 */
#include "bench/standin_session.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "standin/text.h"
#include "tests/support/linked_plugin.h"
#include "tests/support/scratch_dir.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "benchmark: %s\n", why.c_str());
  std::abort();
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds the value from the highest byte down, so the four bytes are read little-endian: bytes 01
// 02 03 04 give 0x04030201. The caller must keep offset + 4 within the string.
uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[offset + size_t(i)]);
  return v;
}

}  // namespace

// Any missing plug-in or filter aborts, so a session that exists always has both a loader and a
// saver.
StandinSession::StandinSession() : host(QB_MIN_HOST_API_VERSION) {
  std::string error;
  plugin = StartLinkedPlugin(host, QB_BENCH_PLUGIN_PATH, &error);
  if (!plugin) Fail("the plug-in does not start: " + error);
  const standin::RegisteredFilter* load = host.FindFilter(PLUGINTYPE_SCENELOADER);
  const standin::RegisteredFilter* save = host.FindFilter(PLUGINTYPE_SCENESAVER);
  loader = load ? host.CreateFilter(*load) : nullptr;
  saver = save ? host.CreateFilter(*save) : nullptr;
  if (!loader || !saver) Fail("the plug-in's scene filters cannot be made");
}

StandinSession::~StandinSession() {
  if (plugin) host.ShutDown(*plugin);
}

std::u16string BenchFilePath(const std::u16string& name) {
  // A single directory is made on the first call and shared by every later call; each call checks
  // it again.
  static ScratchDir dir;
  if (!dir.ok()) Fail("no directory for the benchmark's files");
  return dir.File(name);
}

namespace {

constexpr Int32 kFilterFlags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS;

// The seconds a filter call took; a failure aborts, naming what failed.
template <typename Call>
double TimedFilterCall(const std::string& what, Call call) {
  const auto start = std::chrono::steady_clock::now();
  // The answer is checked only after the clock stops, so the check costs no timed work, yet a
  // failed call still aborts.
  const Int32 answer = call();
  const double seconds = Seconds(start);
  if (answer != FILEERROR_NONE) Fail(what + " failed");
  return seconds;
}

}  // namespace

double TimedLoad(StandinSession& session, const std::u16string& path, standin::Node* doc) {
  return TimedFilterCall("the import of " + standin::ToUtf8(path),
                         [&] { return session.host.Load(*session.loader, path, doc, kFilterFlags); });
}

double TimedSave(StandinSession& session, const std::u16string& path, standin::Node* doc) {
  return TimedFilterCall("the export to " + standin::ToUtf8(path),
                         [&] { return session.host.Save(*session.saver, path, doc, kFilterFlags); });
}

bool ReadPackedBody(const std::u16string& path, PackedBody& body) {
  const std::string bytes = ReadBytes(path);
  // The outer header: magic, version, flags (0x10: packed), unpacked size,
  // and at slot 5 where the stream begins.
  if (bytes.size() < 24 || bytes.compare(0, 4, "TVXH") != 0 || (U32At(bytes, 8) & 0x10) == 0) return false;
  // Requiring offset < size means substr starts inside the file and the stream holds at least one
  // byte.
  const uint32_t offset = U32At(bytes, 20);
  if (offset >= bytes.size()) return false;
  body.unpackedSize = U32At(bytes, 12);
  body.stream = bytes.substr(offset);
  return true;
}

double TimedInflate(const PackedBody& body, std::vector<uint8_t>& out) {
  // The output is sized from the header's unpacked size, and any stream that inflates to a
  // different length aborts.
  out.resize(body.unpackedSize);
  uLongf length = uLongf(out.size());
  const auto start = std::chrono::steady_clock::now();
  const int status =
      uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(body.stream.data()), uLong(body.stream.size()));
  const double seconds = Seconds(start);
  if (status != Z_OK || length != out.size()) Fail("the body does not inflate");
  return seconds;
}

double TimedCompress(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
  // compressBound gives the worst-case size, so compress cannot run out of room. out keeps that
  // size and is not trimmed to the compressed length.
  out.resize(compressBound(uLong(bytes.size())));
  uLongf length = uLongf(out.size());
  const auto start = std::chrono::steady_clock::now();
  const int status = compress(out.data(), &length, bytes.data(), uLong(bytes.size()));
  const double seconds = Seconds(start);
  if (status != Z_OK) Fail("the bytes do not compress");
  return seconds;
}

void ReportAgainstFloor(benchmark::State& state, const char* label, int64_t elements, double seconds,
                        double floorSeconds, const char* floorName) {
  // seconds is the total over all runs. For example, 2 s over 100 runs of 1000 elements gives 2e-5
  // s per element.
  const double runs = double(state.iterations());
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters[label] = benchmark::Counter(seconds / runs / double(elements));
  state.counters[std::string(floorName) + "_per_element"] = benchmark::Counter(floorSeconds / runs / double(elements));
  // The ratio is reported as 0 when the floor took no time, which avoids a division by zero.
  state.counters[std::string("x_") + floorName] = benchmark::Counter(floorSeconds > 0 ? seconds / floorSeconds : 0);
}
