// The plug-in library linked into a program (its c4d_main and, in a
// current-API build, its module record g_maxon), attached to a stand-in
// host as a loaded plug-in, for programs that drive the real filters in one
// process: the fuzz target of the import and the benchmarks of whole imports
// and exports.
#pragma once

#include <string>

#include "build_config.h"
#include "host/plugin_entry.h"
#include "standin/host.h"
#include "standin/text.h"
#if QB_HOST_API_CURRENT
#include "host/current/module_declaration.h"
#endif

// Attaches and starts the linked plug-in; `path` is the library's file (its
// resources lie beside it). Null, with a message, when it does not start.
inline standin::Plugin* StartLinkedPlugin(standin::Host& host, const char* path, std::string* error) {
#if QB_HOST_API_CURRENT
  FrameworkModuleRecord* module = &g_maxon;
#else
  FrameworkModuleRecord* module = nullptr;
#endif
  standin::Plugin* plugin = host.AttachPlugin(standin::FromUtf8(path), c4d_main, module, error);
  if (!plugin) return nullptr;
  if (!host.StartUp(*plugin, {}, error)) {
    host.ShutDown(*plugin);
    return nullptr;
  }
  return plugin;
}
