// The memory budget of a load: files whose model would outgrow what their
// size allows are refused with the reader's failure result, as early as the
// counting pass or the unpacking can tell, and leave nothing behind; the same
// files load once the budget is raised through its setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/counted_array.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

namespace {

constexpr char kSetting[] = "QUILLBRIDGE_LOAD_BUDGET_MIB";

// Sets the budget setting for one test (null: unset) and removes it after.
struct BudgetSetting {
  explicit BudgetSetting(const char16_t* mib) { plat::SetEnvironment(kSetting, mib); }
  ~BudgetSetting() { plat::SetEnvironment(kSetting, nullptr); }
};

std::string Chunked(const std::vector<std::string>& chunks) {
  ChunkedFixture fixture;
  fixture.chunks = chunks;
  return BuildChunkedFile(fixture);
}

std::string PackedTimes(std::string file, int levels) {
  for (int i = 0; i < levels; ++i) file = PackChunkedFile(file);
  return file;
}

std::string Padding(size_t bytes) { return FixChunk(kTagUnread, std::string(bytes, '\0')); }

// Version 34: bones and animations that store no tracks, each animation
// getting one track per bone, behind a padding chunk; packed twice.
std::string TracksBehindPadding(int32_t animations, int32_t bones, size_t padding) {
  const std::vector<std::string> boneRecords(size_t(bones), FixBone(ModelBone{}));
  const std::vector<std::string> animationRecords(size_t(animations), FixAnimation(ModelAnimation{}, {}));
  return PackedTimes(Chunked({FixCountedChunk(kTagBones, boneRecords),
                              FixCountedChunk(kTagAnimations, animationRecords), Padding(padding)}),
                     2);
}

// Version 9, packed: groups with empty names, 2 bytes each in the file.
std::string EmptyGroups(int32_t groups) {
  FxScene scene;
  scene.version = 9;
  scene.groups.resize(size_t(groups));
  return PackSectionFile(BuildSectionFile(scene));
}

// Version 31: one polygon over `corners` vertices, which the clean-up splits
// into corners - 2 triangles.
std::string LongPolygon(int32_t corners) {
  FxScene scene;
  scene.vertices.resize(size_t(corners));
  FxPolygon polygon;
  for (int32_t c = 0; c < corners; ++c) polygon.vertices.push_back(c);
  scene.meshes.push_back(FxMesh{0, {polygon}});
  return BuildSectionFile(scene);
}

// Version 34: one group behind zero padding, packed `levels` times.
std::string ZeroPadding(size_t padding, int levels) {
  return PackedTimes(Chunked({FixCountedChunk(kTagGroups, {FixGroup(ModelGroup{})}), Padding(padding)}), levels);
}

// Version 31, packed once: one group, then zero bytes after the sections.
std::string SectionTrailer(size_t padding) {
  FxScene scene;
  scene.groups.resize(1);
  scene.trailer = std::string(padding, '\0');
  return PackSectionFile(BuildSectionFile(scene));
}

struct Shape {
  const char* name;
  std::function<std::string()> build;
};

// Each costs a few MiB of model or unpacked body from a file far smaller.
const Shape kShapes[] = {
    {"tracks of 256 animations x 128 bones behind padding", [] { return TracksBehindPadding(256, 128, 64 << 10); }},
    {"2000 empty groups", [] { return EmptyGroups(2000); }},
    {"one polygon of 6000 corners", [] { return LongPolygon(6000); }},
    {"2 MiB of zeros packed once", [] { return ZeroPadding(2 << 20, 1); }},
    {"2 MiB of zeros packed twice", [] { return ZeroPadding(2 << 20, 2); }},
    {"2 MiB of zeros packed four times", [] { return ZeroPadding(2 << 20, 4); }},
    {"2 MiB of zeros after the sections", [] { return SectionTrailer(2 << 20); }},
};

struct Loaded {
  int result;
  int32_t groups;
  uint64_t leftBehind;  // model bytes held after the record was emptied
};

Loaded LoadFile(ScratchDir& scratch, const std::string& bytes) {
  const std::u16string path = scratch.File(u"scene.tvx");
  EXPECT_TRUE(WriteBytes(path, bytes));
  const uint64_t before = ModelHeldBytes();
  SceneFile file;
  const int result = file.Load(path.c_str());
  const int32_t groups = file.model.groupCount;
  file.model.Clear();
  return {result, groups, ModelHeldBytes() - before};
}

TEST(LoadBudget, ShapesRefusedUnderALowBudgetLoadUnderARaisedOne) {
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string bytes = shape.build();
    {
      BudgetSetting low(u"1");
      const Loaded refused = LoadFile(scratch, bytes);
      EXPECT_EQ(refused.result, kSceneFileFailed);
      EXPECT_EQ(refused.groups, 0);
      EXPECT_EQ(refused.leftBehind, 0u);
      EXPECT_FALSE(ModelBudgetExceeded()) << "the budget is closed after the load";
    }
    BudgetSetting raised(u"64");
    const Loaded loaded = LoadFile(scratch, bytes);
    EXPECT_EQ(loaded.result, kSceneFileRead);
    EXPECT_GE(loaded.groups, 1);
    EXPECT_EQ(loaded.leftBehind, 0u);
  }
}

// Files of a few hundred bytes to a few KB that would take gigabytes.
TEST(LoadBudget, DefaultRefusesSmallFilesOfHugeModels) {
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  BudgetSetting unset(nullptr);
  const Shape shapes[] = {
      // 4 MiB of padding fits the budget; 4M tracks of 48 bytes do not.
      {"tracks of 2048 x 2048", [] { return TracksBehindPadding(2048, 2048, 4 << 20); }},
      {"100,000 empty groups", [] { return EmptyGroups(100'000); }},
      {"64 MiB of zeros packed three times", [] { return ZeroPadding(64 << 20, 3); }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string bytes = shape.build();
    EXPECT_LT(bytes.size(), 8192u);
    const Loaded refused = LoadFile(scratch, bytes);
    EXPECT_EQ(refused.result, kSceneFileFailed);
    EXPECT_EQ(refused.leftBehind, 0u);
  }
}

TEST(LoadBudget, DefaultAndSetting) {
  struct Case {
    const char16_t* setting;
    uint64_t fileBytes;
    uint64_t budget;
  };
  const Case cases[] = {
      {nullptr, 0, kLoadBudgetFloor},
      {nullptr, 1000, kLoadBudgetFloor + 480'000},
      {nullptr, 1 << 20, uint64_t(512) << 20},  // 1 MiB on disk: at most 512 MiB
      {u"1", 1 << 20, uint64_t(1) << 20},
      {u"4096", 0, uint64_t(4096) << 20},
      // Not a whole number of MiB from 1 on: the default.
      {u"0", 1000, kLoadBudgetFloor + 480'000},
      {u"-5", 1000, kLoadBudgetFloor + 480'000},
      {u"12 MiB", 1000, kLoadBudgetFloor + 480'000},
      {u"", 1000, kLoadBudgetFloor + 480'000},
      {u"99999999999999999999", 1000, kLoadBudgetFloor + 480'000},
  };
  for (const Case& c : cases) {
    BudgetSetting setting(c.setting);
    EXPECT_EQ(LoadBudgetBytes(c.fileBytes), c.budget) << c.fileBytes;
  }
}

// A budget opened around the load (as the import filter opens it) stays open
// after Load and holds what comes after it too.
TEST(LoadBudget, OuterBudgetSpansTheLoad) {
  ScratchDir scratch;
  ASSERT_TRUE(scratch.ok());
  const std::u16string path = scratch.File(u"scene.tvx");
  ASSERT_TRUE(WriteBytes(path, EmptyGroups(3)));
  BudgetSetting low(u"1");
  ASSERT_EQ(OpenLoadBudget(path.c_str()), 1);
  EXPECT_EQ(OpenLoadBudget(path.c_str()), 0) << "one budget at a time";
  SceneFile file;
  EXPECT_EQ(file.Load(path.c_str()), kSceneFileRead);
  EXPECT_EQ(ModelAllocate(2 << 20), nullptr);
  EXPECT_EQ(ModelBudgetExceeded(), 1);
  file.model.Clear();
  CloseModelBudget();
  EXPECT_EQ(ModelBudgetExceeded(), 0);
}

}  // namespace
