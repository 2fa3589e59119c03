// Material sections and the texture-path rule, and loading from disk with
// the current directory it leaves.
#include <gtest/gtest.h>

#include <string>

#include "common/path_utils.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"
#include "tests/support/tvx_bytes.h"

namespace {

// A scratch tree with a scene directory and a texture directory beside it;
// the process's current directory is put back at the end.
class MaterialFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_GT(plat::CurrentDirectory(savedDirectory_, 1024), 0);
    scenes_ = scratch_.Dir(u"scenes") + u"/";
    textures_ = scratch_.Dir(u"tex") + u"/";
    scenePath_ = scratch_.File(u"scenes/scene.tvx");
    Touch(textures_ + u"wood.png", u"tex/wood.png");
    Touch(scenes_ + u"marker.txt", u"scenes/marker.txt");
  }
  void TearDown() override { plat::ChangeDirectory(savedDirectory_); }

  void Touch(const std::u16string& path, const std::u16string& scratchName) {
    scratch_.File(scratchName);
    ASSERT_TRUE(WriteBytes(path, "x"));
  }

  // The scene directory as the reader forms it from the scene path.
  std::u16string SceneDirectory() const {
    char16_t directory[kNameCapacity];
    SceneFile::GetSceneDirectory(scenePath_.c_str(), directory);
    return directory;
  }

  // A file of one material with the given layers.
  static FxScene OneMaterial(uint32_t version, std::vector<FxLayer> layers) {
    FxScene fx;
    fx.version = version;
    FxMaterial material;
    material.name = u"M";
    material.layers = std::move(layers);
    fx.materials = {material};
    return fx;
  }

  static FxLayer Layer(int32_t kind, std::vector<std::u16string> names, int32_t key = 1) {
    FxLayer layer;
    layer.key = key;
    layer.kind = kind;
    layer.names = std::move(names);
    return layer;
  }

  // Parses the file as if it lay at the scene path.
  int ParseAtScene(ScopedSceneFile& f, const FxScene& fx) {
    CopyWideName(f.path, scenePath_.c_str());
    return ParseSceneBytes(f, BuildSectionFile(fx));
  }

  ScratchDir scratch_;
  char16_t savedDirectory_[1024] = {};
  std::u16string scenes_, textures_, scenePath_;
};

TEST_F(MaterialFiles, SceneDirectory) {
  char16_t directory[kNameCapacity];
  struct Case {
    const char16_t* path;
    const char16_t* directory;
  } cases[] = {
      {u"D:\\scenes\\a.tvx", u"D:\\scenes\\"},
      {u"D:a.tvx", u"D:\\"},
      {u"a.tvx", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SceneFile::GetSceneDirectory(c.path, directory), 1);
    EXPECT_EQ(std::u16string(directory), c.directory);
  }
  EXPECT_EQ(SceneFile::GetSceneDirectory(nullptr, directory), 0);
  EXPECT_EQ(SceneFile::GetSceneDirectory(u"a", nullptr), 0);
}

// A texture name from a file: kept as stored only in versions 10 and 33 and
// above, and only when that file exists; otherwise the scene directory and
// the stored name's file name and extension.
TEST_F(MaterialFiles, TexturePathRule) {
  const std::u16string existing = textures_ + u"wood.png";
  const std::u16string missing = textures_ + u"oak.png";
  const std::u16string dir = SceneDirectory();
  struct Case {
    uint32_t version;
    std::u16string stored;
    std::u16string expected;
  } cases[] = {
      {31, existing, dir + u"wood.png"},
      {32, existing, dir + u"wood.png"},
      {33, existing, existing},
      {33, missing, dir + u"oak.png"},
      {10, existing, existing},
      {9, existing, dir + u"wood.png"},
      {10, u"marker.txt", u"marker.txt"},  // relative to the scene directory
      {11, u"marker.txt", dir + u"marker.txt"},
      {31, u"", dir},
      {33, u"C:\\tex\\", dir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    ScopedSceneFile f;
    ASSERT_EQ(ParseAtScene(f, OneMaterial(c.version, {Layer(1, {c.stored})})), 1);
    EXPECT_EQ(std::u16string(f.model.materials[0].layers[0]->body.file.fileName.wide), c.expected);
  }

  // Windows paths as such: a stored directory gives way to the scene's.
  ScopedSceneFile f;
  CopyWideName(f.path, u"D:\\scenes\\s.tvx");
  ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(OneMaterial(31, {Layer(1, {u"C:\\tex\\wood.png"})}))), 1);
  const NameString& name = f.model.materials[0].layers[0]->body.file.fileName;
  EXPECT_EQ(std::u16string(name.wide), u"D:\\scenes\\wood.png");
  EXPECT_STREQ(name.narrow, "D:\\scenes\\wood.png");
}

// Six names of a kind-5 layer: from version 31 on they are kept all or
// none; below they go through the rule one by one.
TEST_F(MaterialFiles, SixNamesOfKindFive) {
  const std::u16string dir = SceneDirectory();
  std::vector<std::u16string> six(6, textures_ + u"wood.png");
  std::vector<std::u16string> fiveOfSix = six;
  fiveOfSix[3] = textures_ + u"oak.png";
  struct Case {
    uint32_t version;
    std::vector<std::u16string> stored;
    bool allKept;
  } cases[] = {{33, six, true}, {33, fiveOfSix, false}, {31, six, false}, {10, fiveOfSix, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    ScopedSceneFile f;
    ASSERT_EQ(ParseAtScene(f, OneMaterial(c.version, {Layer(5, c.stored)})), 1);
    const NameString* names = f.model.materials[0].layers[0]->body.kind5.fileNames;
    for (int i = 0; i < 6; ++i) {
      const std::u16string& stored = c.stored[size_t(i)];
      const std::u16string fileName = stored.substr(stored.rfind(u'/') + 1);
      // Version 10 keeps each existing one on its own.
      const bool kept = c.allKept || (c.version == 10 && fileName == u"wood.png");
      EXPECT_EQ(std::u16string(names[i].wide), kept ? stored : dir + fileName) << i;
    }
  }
}

TEST_F(MaterialFiles, EntriesOfKindFour) {
  const std::u16string dir = SceneDirectory();
  // From 31 on, a stored entry count of 0 still gives three unnamed entries.
  FxLayer none = Layer(4, {});
  ScopedSceneFile f;
  ASSERT_EQ(ParseAtScene(f, OneMaterial(31, {none})), 1);
  const EntryLayerBody* body = &f.model.materials[0].layers[0]->body.kind4;
  ASSERT_EQ(body->entryCount, 3);
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(body->entries[e].name.wide[0], 0);
    EXPECT_EQ(body->entries[e].reserved2, 1.0f);
  }

  // Below 31, always three entries named through the rule, whatever the mask.
  FxLayer old = Layer(4, {u"a.png", u""});
  old.bodyFlags = 0x1;
  f.model.Clear();
  ASSERT_EQ(ParseAtScene(f, OneMaterial(9, {old})), 1);
  body = &f.model.materials[0].layers[0]->body.kind4;
  ASSERT_EQ(body->entryCount, 3);
  EXPECT_EQ(std::u16string(body->entries[0].name.wide), dir + u"a.png");
  EXPECT_EQ(std::u16string(body->entries[1].name.wide), dir);
  EXPECT_EQ(std::u16string(body->entries[2].name.wide), dir);
  EXPECT_EQ(f.model.materials[0].layers[0]->flags, 0x1u);

  // The caller may ask for no entries in that case.
  f.model.Clear();
  ASSERT_EQ(f.model.AllocMaterials(1), 1);
  const std::string file = BuildSectionFile(OneMaterial(31, {none}));
  SetSceneBytes(f, file.substr(128 + 4 + 4));  // from the material section on
  SceneFileHeader header = {};
  header.slots[kSlotVersion] = 34;
  f.model.version = 31;  // narrow strings, as built
  ASSERT_EQ(f.ReadMaterials(header, 0), 1);
  EXPECT_EQ(f.model.materials[0].layers[0]->body.kind4.entryCount, 0);
}

// A key that an earlier layer of the material holds fails the load in the
// filling pass; the directory change has happened and stays.
TEST_F(MaterialFiles, RepeatedLayerKeyFailsAfterTheDirectoryChange) {
  FxScene fx = SampleScene(31);
  fx.materials[1].layers = {Layer(1, {u"a.png"}, 7), Layer(2, {u"b.png"}, 7)};
  ASSERT_TRUE(WriteBytes(scenePath_, BuildSectionFile(fx)));
  ASSERT_FALSE(plat::FileExists(u"marker.txt"));
  ScopedSceneFile f;
  EXPECT_EQ(f.Load(scenePath_.c_str()), 0);
  EXPECT_EQ(f.model.materialCount, 0);
  EXPECT_EQ(f.model.lightCount, 0);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_TRUE(plat::FileExists(u"marker.txt"));  // the scene directory is current
}

TEST_F(MaterialFiles, NoMaterialsStillChangeTheDirectory) {
  FxScene fx = SampleScene(9);
  fx.materials.clear();
  ASSERT_TRUE(WriteBytes(scenePath_, BuildSectionFile(fx)));
  ScopedSceneFile f;
  ASSERT_EQ(f.Load(scenePath_.c_str()), 1);
  EXPECT_TRUE(plat::FileExists(u"marker.txt"));
}

// A scene directory and a name that do not fit together are cut, both
// halves terminated.
TEST_F(MaterialFiles, LongResolvedPathIsCut) {
  const std::u16string scene = u"D:\\" + std::u16string(240, u'd') + u"\\s.tvx";
  ScopedSceneFile f;
  CopyWideName(f.path, scene.c_str());
  const std::u16string texture = u"a_rather_long_texture_name.png";
  ASSERT_EQ(ParseSceneBytes(f, BuildSectionFile(OneMaterial(31, {Layer(1, {texture})}))), 1);
  const NameString& name = f.model.materials[0].layers[0]->body.file.fileName;
  const std::u16string expected = (u"D:\\" + std::u16string(240, u'd') + u"\\" + texture).substr(0, 259);
  EXPECT_EQ(std::u16string(name.wide), expected);
  EXPECT_EQ(std::string(name.narrow).size(), 259u);
}

// ---- loading from disk ------------------------------------------------------

TEST_F(MaterialFiles, LoadResults) {
  const std::string good = BuildSectionFile(SampleScene(31));
  ScopedSceneFile f;
  ASSERT_TRUE(WriteBytes(scenePath_, good));
  ASSERT_EQ(f.Load(scenePath_.c_str()), 1);
  EXPECT_EQ(std::u16string(f.path), scenePath_);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(f.model.lightCount, 2);

  // Every load starts afresh: a failure leaves no model behind, an earlier
  // one included.
  std::string badMagic = good;
  badMagic[0] = 'X';
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {{"bad magic", badMagic, -5}, {"empty", "", 0}, {"packed", PackSectionFile(good), 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(scenePath_, c.bytes));
    EXPECT_EQ(f.Load(scenePath_.c_str()), c.result) << c.what;
    EXPECT_EQ(f.model.lightCount, c.result == 1 ? 2 : 0) << c.what;
    EXPECT_EQ(f.buffer, nullptr) << c.what;
  }

  ASSERT_TRUE(WriteBytes(scenePath_, good));
  ASSERT_EQ(f.Load(scenePath_.c_str()), 1);
  const std::u16string absent = scenes_ + u"absent.tvx";
  EXPECT_EQ(f.Load(absent.c_str()), -8);
  EXPECT_EQ(f.model.lightCount, 0);
  EXPECT_EQ(f.Load(scenes_.c_str()), -8);  // a directory
  EXPECT_EQ(f.Load(nullptr), -8);
}

}  // namespace
