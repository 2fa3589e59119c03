/*
 * Checks a freshly constructed SceneFile and its buffer reset. A new record holds no buffer,
 * cursor or size, has every import option and seven of its nine export options set to 1, and has
 * an empty model, save time and path. Its product and version strings are checked in both narrow
 * and wide form. ResetBuffer is checked with and without a held buffer.
 */
#include "scenefile/scene_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "build_config.h"
#include "model/counted_array.h"

namespace {

TEST(SceneFileRecord, ConstructedSlots) {
  SceneFile f;
  EXPECT_EQ(f.ownedObject, nullptr);
  EXPECT_EQ(f.filterFlags, 0);
  EXPECT_EQ(f.nodeIndex, 0);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(f.size, 0u);
  // Each slot carries its name, so a failing check in the loop below says which option differs.
  struct Slot {
    const char* name;
    int32_t value;
    int32_t expected;
  } slots[] = {
      {"importLights", f.importLights, 1},
      {"importMaterials", f.importMaterials, 1},
      {"importReserved", f.importReserved, 1},
      {"importUvSet0", f.importUvSet0, 1},
      {"importUvSet1", f.importUvSet1, 1},
      {"importBones", f.importBones, 1},
      {"importAnimation", f.importAnimation, 1},
      {"importOptimize", f.importOptimize, 1},
      {"exportLights", f.exportLights, 1},
      {"exportMaterials", f.exportMaterials, 1},
      {"exportVertexColors", f.exportVertexColors, 1},
      {"exportUvSet0", f.exportUvSet0, 1},
      {"exportUvSet1", f.exportUvSet1, 1},
      {"exportBones", f.exportBones, 1},
      {"exportAnimation", f.exportAnimation, 1},
      {"exportReserved", f.exportReserved, 0},
      {"exportOldFormat", f.exportOldFormat, 0},
  };
  for (const Slot& s : slots) EXPECT_EQ(s.value, s.expected) << s.name;

  EXPECT_EQ(f.model.version, 0);
  EXPECT_EQ(f.model.boneCount, 0);
  EXPECT_EQ(f.model.bones, nullptr);
  EXPECT_EQ(f.model.meshes, nullptr);
  // The range loop covers every header count, whatever the array's length.
  for (int32_t count : f.model.headerCounts) EXPECT_EQ(count, 0);
  EXPECT_EQ(f.saveTime.wide[0], 0);
  EXPECT_EQ(f.saveTime.narrow[0], 0);
  EXPECT_EQ(f.path[0], 0);
}

// The product string names the host release of the build.
TEST(SceneFileRecord, MetaStrings) {
  SceneFile f;
  // The expected product string depends on the build: QB_HOST_API_CURRENT is tested first, then
  // the pointer size picks between the two older releases.
  const char* product = QB_HOST_API_CURRENT  ? "Tessavane Cinema C4D R21 Filter"
                        : sizeof(void*) == 8 ? "Tessavane Cinema C4D R16 Filter"
                                             : "Tessavane Cinema C4D R14 Filter";
  EXPECT_STREQ(f.productString.narrow, product);
  // The wide form is built by widening each byte of the narrow string, so the comparison holds
  // only for ASCII text.
  EXPECT_EQ(std::u16string(f.productString.wide), std::u16string(product, product + std::strlen(product)));
  EXPECT_STREQ(f.versionString.narrow, "v3.0");
  EXPECT_EQ(std::u16string(f.versionString.wide), u"v3.0");
}

TEST(SceneFileRecord, ResetBuffer) {
  SceneFile f;
  f.cursor = 3;
  f.size = 9;
  // With no buffer held, ResetBuffer still zeroes cursor and size and returns 0.
  EXPECT_EQ(f.ResetBuffer(), 0);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(f.size, 0u);

  // Size 16 with cursor 4 stands for a buffer part-way through a read.
  f.buffer = static_cast<uint8_t*>(ModelAllocate(16));
  f.size = 16;
  f.cursor = 4;
  EXPECT_EQ(f.ResetBuffer(), 0);  // released: the leak checker would see it otherwise
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(f.size, 0u);
}

}  // namespace
