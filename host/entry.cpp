// The plug-in's entry as the host sees it: load with the version gate, start,
// messages, end.
#include "host/plugin_entry.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "host/scene_filters.h"

namespace {

// Module state: one instance per loaded plug-in, used on the host's thread
// only.
Int32 g_loadCount = 0;
HostHandler g_keptHostHandler = nullptr;
Filename* g_pluginPath = nullptr;
HostResource* g_resources = nullptr;

void DestroyFilename(void* block) { static_cast<Filename*>(block)->~Filename(); }

// Action 1. Only the first load looks at its arguments. A refused load is
// undone completely, so the next load is checked again; a null record is
// refused, not followed.
Int32 LoadAction(void* record, void* path) {
  g_loadCount += 1;
  if (g_loadCount != 1) return 1;
  auto* host = static_cast<HostInterfaceRecord*>(record);
  if (!host || host->apiVersion < QB_MIN_HOST_API_VERSION || (QB_HOST_API_CURRENT && !path)) {
    g_loadCount -= 1;
    return -3;
  }
  SetHostInterfaceRecord(host);
  if (path) {
    void* block = AllocClear(Int64(sizeof(Filename)));
    if (block) {
      g_pluginPath = new (block) Filename();
      *g_pluginPath = *static_cast<const Filename*>(path);
    }
  }
  return 1;
}

// Action 3. Only the end that brings the count back to 0 releases anything;
// an end without a load changes nothing.
void EndAction() {
  if (g_loadCount <= 0) return;
  g_loadCount -= 1;
  if (g_loadCount != 0) return;
  EndPlugin();
  FreeResources(g_resources);
  if (g_pluginPath) {
    FreeWithDestructorI(g_pluginPath, DestroyFilename);
    g_pluginPath = nullptr;
  }
}

// Message 1: the resources in the folder "res" beside the plug-in file.
Bool LoadPluginResources() {
  if (!g_pluginPath) return false;
  FreeResources(g_resources);
  g_resources = LoadResources(g_pluginPath->GetDirectory());
  return g_resources != nullptr;
}

// Message 1002: one help line on the host console for every argument that is
// exactly "--help" or "-help".
void PrintHelpLines(const void* data) {
  const auto* arguments = static_cast<const CommandLineArguments*>(data);
  if (!arguments || !arguments->arguments) return;
  for (Int32 i = 0; i < arguments->count; ++i) {
    const char* argument = arguments->arguments[i];
    if (!argument) continue;
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-help") == 0) {
      String line;
      line.SetCString("\x01-help");
      GePrint(line);
    }
  }
}

}  // namespace

extern "C" QB_EXPORT Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3) {
  switch (action) {
    case 1:
      return LoadAction(p1, p3);
    case 2:
      return StartPlugin() ? 1 : 0;
    case 3:
      EndAction();
      return 1;
    case 4:
      return 5;
    case 6:
      return HandlePluginMessage(Int32(reinterpret_cast<intptr_t>(p1)), p2) ? 1 : -1;
    default:
      return -1;
  }
}

Bool StartPlugin() {
  HostInterfaceRecord* record = GetHostInterfaceRecord();
  if (!record) return false;
  // A second start must not keep the pass-through itself, which would then
  // call itself without end.
  if (record->handler != ChainedHostHandler) {
    g_keptHostHandler = record->handler;
    record->handler = ChainedHostHandler;
  }
  return RegisterSceneFilters();
}

void EndPlugin() {}

Bool HandlePluginMessage(Int32 id, void* data) {
  switch (id) {
    case PLUGINMSG_QUERY:
      return true;
    case PLUGINMSG_LOAD_RESOURCES:
      return LoadPluginResources();
    case PLUGINMSG_COMMANDLINE_ARGUMENTS:
      PrintHelpLines(data);
      return false;
    default:
      return false;
  }
}

void* ChainedHostHandler(void* a, void* b, void* c, void* d) {
  return g_keptHostHandler ? g_keptHostHandler(a, b, c, d) : nullptr;
}

String PluginResourceString(Int32 id) { return g_resources ? LoadResourceString(g_resources, id) : String(); }
