// Whole imports and exports as the host runs them, for the benchmarks: the
// plug-in library of this build (linked into the program) started in a
// stand-in host of the process, with its scene loader and saver; the
// benchmark's files; and the floors an import and an export are measured
// against in the same run: inflating a packed file's body, compressing the
// unpacked bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standin/host.h"

// A stand-in host with the plug-in started and one loader and one saver
// made, as qbhost makes them (every option at its default). A session ends
// with its host, which releases every handle it gave out: a fresh session per
// timed run keeps what earlier runs made from piling up.
struct StandinSession {
  StandinSession();  // aborts when the plug-in does not start
  ~StandinSession();
  StandinSession(const StandinSession&) = delete;
  StandinSession& operator=(const StandinSession&) = delete;

  standin::Host host;
  standin::Plugin* plugin = nullptr;
  standin::FilterInstance* loader = nullptr;
  standin::FilterInstance* saver = nullptr;
};

// A path for a file of the benchmark in a directory of its own under the
// system's temporary directory; the file is removed when the program ends.
std::u16string BenchFilePath(const std::u16string& name);

// The scene loader's Load and the saver's Save of a session, with the flags
// qbhost gives less the progress display; the seconds the call took. A
// failure aborts: a benchmark of a failing call measures nothing.
double TimedLoad(StandinSession& session, const std::u16string& path, standin::Node* doc);
double TimedSave(StandinSession& session, const std::u16string& path, standin::Node* doc);

// A packed scene file's body, the zlib stream behind its outer header, and
// the size it unpacks to. False when the file is not a packed scene file.
struct PackedBody {
  std::string stream;
  uint32_t unpackedSize = 0;
};
bool ReadPackedBody(const std::u16string& path, PackedBody& body);
// Inflates the body into out (sized to fit); the seconds it took. Aborts
// when the stream does not inflate.
double TimedInflate(const PackedBody& body, std::vector<uint8_t>& out);
// Compresses bytes as the packing does (zlib's compress at its default
// level) into out; the seconds it took.
double TimedCompress(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);

// Reports a benchmark whose runs timed `seconds` of the operation and
// `floorSeconds` of its floor in total (manual time): the counter `label`
// (e.g. "per_triangle") with the operation's time per element, the floor's
// time per element as "<floorName>_per_element", and "x_<floorName>", the
// operation's time as a multiple of the floor's.
void ReportAgainstFloor(benchmark::State& state, const char* label, int64_t elements, double seconds,
                        double floorSeconds, const char* floorName);

// Times an operation against its floor: operation() and floor() each return
// the seconds they timed. Both run once untimed first, then once each per
// benchmark run, the operation's seconds being the run's (manual) time; the
// totals go to ReportAgainstFloor.
template <typename Operation, typename Floor>
void TimeAgainstFloor(benchmark::State& state, const char* label, int64_t elements, const char* floorName,
                      Operation operation, Floor floor) {
  operation();
  floor();
  double seconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    const double run = operation();
    floorSeconds += floor();
    seconds += run;
    state.SetIterationTime(run);
  }
  ReportAgainstFloor(state, label, elements, seconds, floorSeconds, floorName);
}
