// Pieces of chunked scene files shared by the tests of the chunked reader and
// of the embedded files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/scene_model.h"
#include "platform/platform.h"
#include "tests/support/chunked_fixture.h"

namespace chunkedtest {

// Restores the process's current directory at the end of a test.
struct KeepCurrentDirectory {
  char16_t saved[1024] = {};
  KeepCurrentDirectory() { plat::CurrentDirectory(saved, 1024); }
  ~KeepCurrentDirectory() { plat::ChangeDirectory(saved); }
};

inline std::string File(const std::vector<std::string>& chunks, uint32_t flags = 0) {
  ChunkedFixture fixture;
  fixture.flags = flags;
  fixture.chunks = chunks;
  return BuildChunkedFile(fixture);
}

inline NodeTransform PatternTransform(float base) {
  NodeTransform t;
  float* f = &t.xAxis.x;
  for (int i = 0; i < 38; ++i) f[i] = base + 0.25f * float(i);
  return t;
}

inline ModelGroup Group(const std::u16string& name, int32_t parent = -1) {
  ModelGroup g{};
  g.name.SetWide(name.c_str());
  g.reserved = 7;
  g.parent = parent;
  g.transform = PatternTransform(1);
  return g;
}

inline std::string GroupChunk(const std::u16string& name = u"Body") {
  return FixCountedChunk(kTagGroups, {FixGroup(Group(name))});
}

}  // namespace chunkedtest
