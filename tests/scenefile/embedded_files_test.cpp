#include "scenefile/chunked_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/scenefile/chunked_test_files.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"

using namespace chunkedtest;

namespace {

std::u16string Text(const char16_t* text) { return text; }

struct EmbeddedScene {
  ScratchDir dir;
  SceneFile file;
  ~EmbeddedScene() { file.model.Clear(); }
  // Writes a scene of the given chunks and loads it.
  int Load(const std::vector<std::string>& chunks) {
    const std::u16string scene = dir.File(u"scene.tvx");
    if (!WriteBytes(scene, File(chunks))) return -100;
    return file.Load(scene.c_str());
  }
  // What was written beside the scene file under name (and is removed at
  // the end).
  std::string Written(const std::u16string& name) { return ReadBytes(dir.File(name)); }
  bool Exists(const std::u16string& name) { return plat::FileExists(dir.File(name).c_str()); }
};

TEST(EmbeddedFiles, AreWrittenBesideTheSceneUnderTheirFileName) {
  EmbeddedScene s;
  ASSERT_TRUE(WriteBytes(s.dir.File(u"old.png"), "KEEP"));
  ASSERT_EQ(s.Load({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"C:\\tex\\wood.png", "WOOD"),
                                                                      FixEmbeddedFile(u"../up/old.png", "NEW"),
                                                                      FixEmbeddedFile(u"empty.png", ""),
                                                                      FixEmbeddedFile(u"last.png", "LAST")})}),
            1);
  EXPECT_EQ(s.Written(u"wood.png"), "WOOD");
  EXPECT_EQ(s.Written(u"old.png"), "KEEP");  // an existing file is never replaced
  EXPECT_FALSE(s.Exists(u"empty.png"));
  EXPECT_EQ(s.Written(u"last.png"), "LAST");  // its bytes end where the data ends
}

TEST(EmbeddedFiles, RefusedNamesAreNotWritten) {
  EmbeddedScene s;
  ASSERT_EQ(s.Load({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"dir\\con.png", "X"),
                                                                      FixEmbeddedFile(u"dir\\a:b.png", "X"),
                                                                      FixEmbeddedFile(u"ok.png", "OK")})}),
            1);
  EXPECT_FALSE(s.Exists(u"con.png"));
  EXPECT_FALSE(s.Exists(u"a"));
  EXPECT_FALSE(s.Exists(u"a:b.png"));
  EXPECT_EQ(s.Written(u"ok.png"), "OK");
}

TEST(EmbeddedFiles, NameRules) {
  struct Case {
    std::u16string name;
    int allowed;
  } cases[] = {
      {u"wood.png", 1},
      {u"con.tar.gz.png", 0},
      {u"", 0},
      {u".", 0},
      {u"..", 0},
      {u"...", 0},
      {u" ", 0},
      {u".hidden", 1},
      {u"a:b", 0},
      {u"tab\t.png", 0},
      {Text(u"del\u007f"), 0},
      {Text(u"bell\u0007"), 0},
      {u"CON", 0},
      {u"con", 0},
      {u"Prn.txt", 0},
      {u"aux.", 0},
      {u"NUL  .png", 0},
      {u"COM1", 0},
      {u"com9.dat", 0},
      {u"LPT5", 0},
      {Text(u"COM\u00b9"), 0},
      {u"COM0", 1},
      {u"COM10", 1},
      {u"LPT", 1},
      {u"CONSOLE", 1},
      {u"conin$", 0},
      {u"NULL.png", 1},
      {u"xcon", 1},
      {Text(u"h\u00e9.png"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAllowedEmbeddedFileName(c.name.c_str()), c.allowed) << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_EQ(IsAllowedEmbeddedFileName(nullptr), 0);
}

// Embedded records that run past their chunk: both passes step over them
// alike, so the lights that follow are counted before they are filled.
TEST(EmbeddedFiles, RecordsRunningPastTheirChunkDoNotDesynchroniseThePasses) {
  ModelLight light{};
  light.name.SetWide(u"After");
  EmbeddedScene s;
  const std::string records = FixU32(1) + FixEmbeddedFile(u"tex.png", "TEXTURE");
  ASSERT_EQ(
      s.Load({GroupChunk(), FixChunk(kTagEmbeddedFiles, records, 4), FixCountedChunk(kTagLights, {FixLight(light)})}),
      1);
  ASSERT_EQ(s.file.model.lightCount, 1);
  EXPECT_EQ(std::u16string(s.file.model.lights[0].name.wide), u"After");
  EXPECT_EQ(s.Written(u"tex.png"), "TEXTURE");
}

TEST(EmbeddedFiles, LengthsBeyondTheData) {
  EmbeddedScene s;
  // The last record's bytes are cut short: nothing is written and the
  // pass ends there.
  ASSERT_EQ(s.Load({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"cut.png", "CUT", 1000)})}), 1);
  EXPECT_FALSE(s.Exists(u"cut.png"));
  EXPECT_EQ(s.file.model.groupCount, 1);
  // Another record follows: its name lies beyond the data.
  EXPECT_EQ(s.Load({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"cut.png", "CUT", 1000),
                                                                      FixEmbeddedFile(u"next.png", "N")})}),
            0);
  // A length that would carry the cursor beyond 2^32 - 1.
  EXPECT_EQ(s.Load({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"far.png", "F", 0xFFFFFF00u)})}),
            0);
  EXPECT_FALSE(s.Exists(u"far.png"));
}

// A target path longer than a path holds is passed over; the next file is
// still written.
TEST(EmbeddedFiles, TargetPathsTooLongArePassedOver) {
  EmbeddedScene s;
  const std::u16string sub(200, u'd');
  ASSERT_FALSE(s.dir.Dir(sub).empty());
  const std::u16string scene = s.dir.File(sub + u"/s.tvx");
  const std::u16string longName = std::u16string(250 - s.dir.path().size(), u'n') + u".png";
  ASSERT_TRUE(
      WriteBytes(scene, File({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(longName, "L"),
                                                                                FixEmbeddedFile(u"ok.png", "OK")})})));
  ASSERT_EQ(s.file.Load(scene.c_str()), 1);
  EXPECT_EQ(s.Written(sub + u"/ok.png"), "OK");
  EXPECT_FALSE(s.Exists(sub + u"/" + longName));
}

// A scene path without a directory: the files go to the current directory.
TEST(EmbeddedFiles, BareScenePathWritesIntoTheCurrentDirectory) {
  KeepCurrentDirectory keep;
  EmbeddedScene s;
  ASSERT_TRUE(
      WriteBytes(s.dir.File(u"scene.tvx"),
                 File({GroupChunk(), FixCountedChunk(kTagEmbeddedFiles, {FixEmbeddedFile(u"x\\bare.png", "B")})})));
  ASSERT_TRUE(plat::ChangeDirectory(s.dir.path().c_str()));
  ASSERT_EQ(s.file.Load(u"scene.tvx"), 1);
  EXPECT_EQ(s.Written(u"bare.png"), "B");
}

// ---- operations the loader does not call ----------------------------------

TEST(EmbeddedFiles, WriteBytesToFile) {
  ScratchDir dir;
  const std::u16string target = dir.File(u"out.bin");
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(WriteBytesToFile(nullptr, bytes, 3), 0);
  EXPECT_EQ(WriteBytesToFile(target.c_str(), nullptr, 3), 0);
  ASSERT_TRUE(WriteBytes(target, "older and longer"));
  EXPECT_EQ(WriteBytesToFile(target.c_str(), bytes, 3), 1);  // replaces
  EXPECT_EQ(ReadBytes(target), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(WriteBytesToFile((dir.path() + u"missing/out.bin").c_str(), bytes, 3), 0);
}

}  // namespace
