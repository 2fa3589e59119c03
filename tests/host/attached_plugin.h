// The plug-in linked into the test program, started by a stand-in host as
// the host starts a loaded one. Every test ends with the plug-in shut down
// and checks that nothing was left behind or handed over wrongly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "build_config.h"
#include "host/plugin_entry.h"
#include "standin/host.h"
#include "standin/text.h"
#if QB_HOST_API_CURRENT
#include "host/current/module_declaration.h"
#endif

class AttachedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    plugin = host.AttachPlugin(standin::FromUtf8(QB_PLUGIN_PATH), c4d_main, ModuleRecord(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(host.StartUp(*plugin, {}, &error)) << error;
    docNode = host.NewDocument();
    doc = reinterpret_cast<BaseDocument*>(static_cast<standin::Handle*>(docNode));
  }

  void TearDown() override {
    host.ShutDown(*plugin);
    EXPECT_EQ(host.Live(), standin::LiveCounts{}) << "something was left behind";
    for (const std::string& m : host.records().misuse) ADD_FAILURE() << "misuse: " << m;
  }

  static FrameworkModuleRecord* ModuleRecord() {
#if QB_HOST_API_CURRENT
    return &g_maxon;
#else
    return nullptr;
#endif
  }

  standin::Host host{QB_MIN_HOST_API_VERSION};
  standin::Plugin* plugin = nullptr;
  standin::Node* docNode = nullptr;
  BaseDocument* doc = nullptr;
};
