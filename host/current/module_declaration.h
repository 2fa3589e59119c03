// The framework module record of the current-API build, exported as g_maxon.
#pragma once

#include "build_config.h"
#include "hostsdk/host_interface.h"

extern "C" QB_EXPORT FrameworkModuleRecord g_maxon;
