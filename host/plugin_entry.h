// The plug-in's entry: the exported c4d_main and the handlers behind its
// actions.
#pragma once

#include "build_config.h"
#include "hostsdk/host_classes.h"

extern "C" QB_EXPORT Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3);

// Keeps the host's plain handler, installs ChainedHostHandler in its place
// and registers the scene filters.
Bool StartPlugin();
// Nothing to tear down.
void EndPlugin();
Bool HandlePluginMessage(Int32 id, void* data);
// Forwards every call to the host handler that StartPlugin replaced; 0
// without one.
void* ChainedHostHandler(void* a, void* b, void* c, void* d);

// The string resource id of the plug-in's resources; empty when the
// resources are not loaded or have no such string.
String PluginResourceString(Int32 id);
