// Memory and strings of the current API: the framework tables the host put
// into the module record.
#include "host/current/module_declaration.h"
#include "hostsdk/host_classes.h"

const FrameworkMemoryTable* FrameworkMemory() { return g_maxon.framework ? g_maxon.framework->memory : nullptr; }

const FrameworkStringTable* FrameworkStrings() { return g_maxon.framework ? g_maxon.framework->strings : nullptr; }
