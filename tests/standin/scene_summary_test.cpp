// The line qbhost shows for a scene file it wrote: files made by the
// project's writers and packing, read back, and files the reader refuses.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "standin/scene_summary.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string Bytes(const std::u16string& path) { return std::to_string(ReadBytes(path).size()) + " bytes"; }

std::u16string Cwd() {
  char16_t current[4096];
  const int n = plat::CurrentDirectory(current, 4096);
  return n > 0 ? std::u16string(current, size_t(n)) : std::u16string();
}

TEST(SceneSummary, TellsWhatTheReaderReadsBackFromBothVersions) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string before = Cwd();
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SceneFile saver;
    BuildSavedScene(saver.model);
    const std::u16string target = dir.File(old ? u"old.tvx" : u"new.tvx");
    SceneFileHeader header{};
    ASSERT_EQ(SaveScene(saver, dir.File(u"inner.tmp"), target, old, header), 1);
    saver.model.Clear();
    // The sample scene: one mesh of a triangle, a quad and a triangle in two
    // groups, two materials, two bones, two lights, a camera, and an
    // animation whose first track has two position and two rotation keys.
    // Version 9 stores no lights or cameras and a mesh per group.
    EXPECT_EQ(standin::DescribeSceneFile(target),
              Bytes(target) + (old ? ", version 9: 2 meshes, 3 polygons, 2 materials, 2 bones, 0 lights, 0 cameras, "
                                     "1 animation of 2 frames"
                                   : ", version 31: 1 mesh, 3 polygons, 2 materials, 2 bones, 2 lights, 1 camera, "
                                     "1 animation of 2 frames"));
    // The reader enters the scene's directory; the caller stays where it was.
    EXPECT_EQ(Cwd(), before);
  }
}

TEST(SceneSummary, SaysWhenTheReaderRefusesTheFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  SceneFile saver;  // an empty scene, as the writer writes it
  const std::u16string empty = dir.File(u"empty.tvx");
  SceneFileHeader header{};
  ASSERT_EQ(SaveScene(saver, dir.File(u"inner.tmp"), empty, false, header), 1);
  const std::u16string other = dir.File(u"other.tvx");
  ASSERT_TRUE(WriteBytes(other, "{\"format\": \"quillbridge-document\", \"version\": 1}" + std::string(200, ' ')));
  const std::u16string cut = dir.File(u"cut.tvx");
  ASSERT_TRUE(WriteBytes(cut, ReadBytes(empty).substr(0, 20)));

  const struct {
    std::u16string path;
    std::string expected;
  } cases[] = {
      {empty, Bytes(empty) + "; the reader refuses it: empty, cut short or corrupt, or too large for memory"},
      {cut, "20 bytes; the reader refuses it: empty, cut short or corrupt, or too large for memory"},
      {other, Bytes(other) + "; the reader refuses it: not a scene file"},
      {dir.path() + u"missing.tvx", "cannot be read"},
  };
  for (const auto& c : cases) EXPECT_EQ(standin::DescribeSceneFile(c.path), c.expected);
}

}  // namespace
