// libFuzzer entry: one input is the bytes of a scene file, imported as the
// host imports it: the plug-in library of this build, started in a stand-in
// host in this process, loads the file through its scene loader (reader,
// clean-up and importer) into a new document. After every input the plug-in
// must hold nothing of the host's (memory, strings, file names, containers,
// lists, nodes outside documents) and must have made no call with an
// unusable handle; otherwise the input counts as a crash.
//
// The host of an input makes at most kKeyLimit animation keys and refuses
// every later one, as a host that runs out of memory would. The importer
// asks for one key per frame and curve from frame 0 to the last key, so a
// file of a few hundred bytes that loads within its budget can ask for
// millions (one bone keyed at 0 s and 8000 s: 2.16 million, 6.5 s in this
// build); the limit keeps the slowest input well inside the fuzzer's time
// limit, and the importer's answer to a refused key is fuzzed with it.
//
// The input is written into a file of its own in a scratch directory
// ($QB_FUZZ_SCRATCH, else one under the system's temporary directory), which
// is emptied after every input: the reader writes a scene's embedded files
// beside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "standin/host.h"
#include "standin/text.h"
#include "tests/support/linked_plugin.h"

namespace {

// Some 3 us a key in this build (the plug-in's conversion, the stand-in's
// handle and curve insertion under the sanitizers): 0.75 s at most.
constexpr int kKeyLimit = 250000;

// A host with the plug-in started and a scene loader made. Every input gets
// a fresh one that ends with the input: a host keeps every handle it gave
// out until it ends, and an input that frees all it allocated spares the
// fuzzer a leak search.
struct Session {
  standin::Host host{QB_MIN_HOST_API_VERSION};
  standin::Plugin* plugin = nullptr;
  standin::FilterInstance* loader = nullptr;

  ~Session() {
    if (plugin) host.ShutDown(*plugin);
  }
};

std::u16string g_scratch;  // the scratch directory
std::u16string g_scene;    // the input's file in it
std::u16string g_startDirectory;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "scene_import_fuzzer: %s\n", why.c_str());
  std::abort();
}

std::unique_ptr<Session> StartSession() {
  auto session = std::make_unique<Session>();
  session->host.faults().limits["key"] = kKeyLimit;
  std::string error;
  session->plugin = StartLinkedPlugin(session->host, QB_FUZZ_PLUGIN_PATH, &error);
  if (!session->plugin) Fail("the plug-in does not start: " + error);
  const standin::RegisteredFilter* filter = session->host.FindFilter(PLUGINTYPE_SCENELOADER);
  if (!filter) Fail("the plug-in registered no scene loader");
  session->loader = session->host.CreateFilter(*filter);
  if (!session->loader) Fail("the scene loader could not be created");
  return session;
}

bool WriteScene(const uint8_t* data, size_t size) {
  plat::File* file = plat::OpenFile(g_scene.c_str(), plat::OpenMode::Write);
  if (!file) return false;
  const bool written = size == 0 || plat::WriteFile(file, data, size);
  return plat::CloseFile(file) && written;
}

std::string Describe(const standin::LiveCounts& c) {
  return std::to_string(c.memoryBlocks) + " memory blocks, " + std::to_string(c.strings) + " strings, " +
         std::to_string(c.fileNames) + " file names, " + std::to_string(c.freeContainers) + " containers, " +
         std::to_string(c.lists) + " lists, " + std::to_string(c.resources) + " resources, " +
         std::to_string(c.orphanNodes) + " nodes outside documents";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char16_t text[1024];
  if (plat::GetEnvironment("QB_FUZZ_SCRATCH", text, 1024) > 0) {
    g_scratch = text;
  } else {
    const int n = plat::TempDirectory(text, 1024);
    if (n <= 0 || n >= 1024) Fail("no temporary directory");
    g_scratch =
        std::u16string(text) + u"qb-import-fuzz-" + standin::FromUtf8(std::to_string(plat::UnforeseeableSeed()));
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(standin::ToUtf8(g_scratch)), ignored);
  if (!plat::IsDirectory(g_scratch.c_str())) Fail("cannot make the scratch directory " + standin::ToUtf8(g_scratch));
  g_scene = g_scratch + u"/scene.tvx";
  const int n = plat::CurrentDirectory(text, 1024);
  if (n > 0 && n < 1024) g_startDirectory = text;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<Session> session = StartSession();
  Session& s = *session;
  if (!WriteScene(data, size)) Fail("cannot write " + standin::ToUtf8(g_scene));

  const standin::LiveCounts before = s.host.Live();
  const size_t misuse = s.host.records().misuse.size();
  standin::Node* doc = s.host.NewDocument();
  s.host.Load(*s.loader, g_scene, doc, SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS);
  const standin::LiveCounts after = s.host.Live();
  if (!(after == before)) Fail("the import left behind " + Describe(after) + " (before it: " + Describe(before) + ")");
  if (s.host.records().misuse.size() != misuse)
    Fail("host call with an unusable handle: " + s.host.records().misuse.back());

  // The reader entered the scene's directory and may have written embedded
  // files there.
  if (!g_startDirectory.empty()) plat::ChangeDirectory(g_startDirectory.c_str());
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(standin::ToUtf8(g_scratch), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
