// The writers of versions 31 and 9: header slots against the sections the
// reader finds, and what each section holds as the reader reads it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "build_config.h"
#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"
#include "scenefile/section_writer.h"
#include "tests/support/model_compare.h"
#include "tests/support/model_scope.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

namespace {

uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[offset + size_t(i)]);
  return v;
}

// A string of the file's narrow form at offset; offset moves past it.
std::string StringAt(const std::string& bytes, size_t& offset) {
  const size_t length = uint8_t(bytes[offset]) | size_t(uint8_t(bytes[offset + 1])) << 8;
  std::string text = bytes.substr(offset + 2, length);
  offset += 2 + length;
  EXPECT_EQ(text.back(), '\0');
  return text.substr(0, text.size() - 1);
}

// A saving SceneFile that frees its model at the end of the scope.
struct Saver : ScopedSceneFile {
  explicit Saver(bool sample = true) {
    if (sample) BuildSavedScene(model);
  }
};

// Writes the saver's model and gives the file's bytes.
std::string Written(SceneFile& saver, bool old, SceneFileHeader& header) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"inner.tvx");
  EXPECT_EQ(WriteSceneFile(saver, path, old, header), 1);
  return ReadBytes(path);
}

std::string Written(SceneFile& saver, bool old) {
  SceneFileHeader header;
  return Written(saver, old, header);
}

// Parses bytes as the reader does, without the clean-up; the reader's
// cursor after the animation section in end.
int Parse(SceneFile& reader, const std::string& bytes, uint32_t* end = nullptr) {
  SetSceneBytes(reader, bytes);
  const int result = reader.Parse();
  if (end) *end = reader.cursor;
  reader.ResetBuffer();
  return result;
}

// Sections in the order of their header slots: (count slot, offset slot,
// where the reader found the section, the count it found).
struct SlotCheck {
  const char* section;
  int countSlot;
  uint32_t readerPosition;
  int32_t readerCount;
};

TEST(SceneWriters, HeaderSlotsMatchTheSectionsTheReaderFinds) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    Saver saver;
    SceneFileHeader header;
    const std::string bytes = Written(saver, old, header);
    const uint32_t* s = header.slots;
    const int headerSlots = old ? 24 : 32;

    // The record is what stands at the start of the file.
    ASSERT_GE(bytes.size(), size_t(headerSlots) * 4);
    for (int i = 0; i < headerSlots; ++i) EXPECT_EQ(U32At(bytes, 4 * size_t(i)), s[i]) << "slot " << i;
    for (int i = headerSlots; i < 32; ++i) EXPECT_EQ(s[i], 0u) << "slot " << i;
    EXPECT_EQ(s[0], kSceneMagic);
    EXPECT_EQ(s[1], old ? 9u : 31u);
    EXPECT_EQ(s[2], 2u);
    EXPECT_EQ(s[3], bytes.size());
    EXPECT_EQ(s[5], old ? 96u : 128u);

    ScopedSceneFile reader;
    uint32_t end = 0;
    ASSERT_EQ(Parse(reader, bytes, &end), 1);
    const SceneModel& m = reader.model;
    const int32_t* c = m.headerCounts;
    std::vector<SlotCheck> checks = {
        {"lights", 4, m.lightPos, c[kHeaderLights]},          {"cameras", 6, m.cameraPos, c[kHeaderCameras]},
        {"materials", 8, m.materialPos, c[kHeaderMaterials]}, {"groups", 10, m.groupPos, c[kHeaderGroups]},
        {"vertices", 12, m.vertexPos, c[kHeaderVertices]},
    };
    if (!old) {
      checks.push_back({"edges", 14, m.edgePos, c[kHeaderEdges]});
      checks.push_back({"UV sets", 16, m.uvSetPos, c[kHeaderUvSets]});
    }
    const int base = old ? 14 : 18;
    checks.push_back({"meshes", base, m.meshPos, c[kHeaderMeshes]});
    checks.push_back({"bones", base + 2, m.bonePos, c[kHeaderBones]});
    checks.push_back({"animations", base + 4, m.animationPos, c[kHeaderAnimations]});
    // The meta strings follow the animations, where the reader stops.
    checks.push_back({"strings", base + 6, end, c[kHeaderMetaStrings]});
    for (const SlotCheck& k : checks) {
      SCOPED_TRACE(k.section);
      EXPECT_EQ(s[k.countSlot + 1], k.readerPosition);
      EXPECT_EQ(s[k.countSlot], uint32_t(k.readerCount));
      EXPECT_EQ(U32At(bytes, s[k.countSlot + 1]), s[k.countSlot]);  // the count word
    }
    // The counts of the sample scene.
    if (old) {
      const uint32_t expected[] = {0, 0, 2, 2, 7, 2, 2, 1, 3, 0};  // slots 4, 6, ..., 22
      for (int i = 0; i < 10; ++i) EXPECT_EQ(s[4 + 2 * i], expected[i]) << "slot " << 4 + 2 * i;
      EXPECT_EQ(s[23], 0u);
    } else {
      const uint32_t expected[] = {2, 1, 2, 2, 7, 0, 2, 1, 2, 1, 3};  // slots 4, 6, ..., 24
      for (int i = 0; i < 11; ++i) EXPECT_EQ(s[4 + 2 * i], expected[i]) << "slot " << 4 + 2 * i;
    }
  }
}

TEST(SceneWriters, NullFileWritesNothing) {
  Saver saver;
  SceneFileHeader header = {};
  EXPECT_EQ(saver.WriteCurrentVersion(nullptr, header), 0);
  EXPECT_EQ(saver.WriteOldVersion(nullptr, header), 0);
  for (uint32_t slot : header.slots) EXPECT_EQ(slot, 0u);
}

TEST(SceneWriters, MetaStringsCloseTheFileAndTheTimeIsKept) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    Saver saver;
    SceneFileHeader header;
    const std::string bytes = Written(saver, old, header);
    size_t at = header.slots[old ? 21 : 25];
    EXPECT_EQ(U32At(bytes, at), 3u);
    at += 4;
    EXPECT_EQ(StringAt(bytes, at), QB_PRODUCT_STRING);
    EXPECT_EQ(StringAt(bytes, at), "v3.0");
    const std::string time = StringAt(bytes, at);
    EXPECT_EQ(at, bytes.size());
    // The ctime form, e.g. "Mon Dec 14 00:16:21 2026".
    ASSERT_EQ(time.size(), 24u);
    EXPECT_EQ(time[3], ' ');
    EXPECT_EQ(time[13], ':');
    EXPECT_EQ(time, Narrow(saver.saveTime));
    EXPECT_EQ(Wide(saver.saveTime).size(), 24u);
    EXPECT_EQ(Narrow(saver.productString), QB_PRODUCT_STRING);
    EXPECT_EQ(Narrow(saver.versionString), "v3.0");
  }
}

TEST(SceneWriters, StringsAndTextureNames) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"strings.bin");
  plat::File* file = plat::OpenFile(path.c_str(), plat::OpenMode::Write);
  ASSERT_NE(file, nullptr);
  SceneOutput out;
  ASSERT_TRUE(out.Begin(file));
  EXPECT_EQ(WriteString(out, "abc"), 6u);
  EXPECT_EQ(WriteString(out, ""), 3u);
  EXPECT_EQ(WriteString(out, nullptr), 0u);
  EXPECT_TRUE(out.Flush());
  plat::CloseFile(file);
  EXPECT_EQ(ReadBytes(path), std::string("\x04\x00"
                                         "abc\0"
                                         "\x01\x00\0",
                                         9));

  struct Case {
    const char* stored;
    const char* written;
  };
  const Case cases[] = {
      {"C:\\tex\\wood.png", "wood.png"},
      {"D:/maps/bump.tga", "bump.tga"},
      {"\\\\server\\share\\a.b.c", "a.b.c"},
      {"plain", "plain"},
      {"dir\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char name[kNameCapacity];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(SceneFile::TextureFileName(c.stored, name), 1);
    EXPECT_STREQ(name, c.written) << c.stored;
  }
  char name[kNameCapacity];
  EXPECT_EQ(SceneFile::TextureFileName(nullptr, name), 0);
}

TEST(SceneWriters, ExportOptions) {
  struct Case {
    const char* what;
    int32_t SceneFile::*slot;
  };
  const Case cases[] = {
      {"lights off", &SceneFile::exportLights},
      {"materials off", &SceneFile::exportMaterials},
      {"bones off", &SceneFile::exportBones},
      {"animation off", &SceneFile::exportAnimation},
      {"UV set 0 off", &SceneFile::exportUvSet0},
      {"UV set 1 off", &SceneFile::exportUvSet1},
      {"vertex colours off", &SceneFile::exportVertexColors},
  };
  for (const bool old : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (old ? "version 9, " : "version 31, ") << c.what);
      Saver saver;
      saver.*c.slot = 0;
      SceneFileHeader header;
      const std::string bytes = Written(saver, old, header);
      ScopedSceneFile reader;
      ASSERT_EQ(Parse(reader, bytes), 1);
      const SceneModel& back = reader.model;
      const SceneModel& in = saver.model;
      const bool lights = !old && saver.exportLights == 1;
      const bool materials = saver.exportMaterials == 1;
      const bool bones = saver.exportBones == 1;
      const bool animation = bones && saver.exportAnimation == 1;
      EXPECT_EQ(header.slots[2], saver.exportVertexColors == 1 ? 2u : 0u);
      EXPECT_EQ(back.lightCount, lights ? 2 : 0);
      EXPECT_EQ(back.materialCount, materials ? 2 : 0);
      EXPECT_EQ(back.boneCount, bones ? 2 : 0);
      EXPECT_EQ(back.animationCount, animation ? 1 : 0);
      ExpectSameVertices(back, in, saver.exportVertexColors == 1, bones);
      // Polygon materials: -1 for all when materials are off. The polygons of
      // the sample, in block order for version 9, use materials 0, -1, 1.
      const int32_t used[3] = {0, old ? -1 : 1, old ? 1 : -1};
      int32_t p = 0;
      for (int32_t m = 0; m < back.meshCount; ++m) {
        for (int32_t i = 0; i < back.meshes[m].polygonCount; ++i, ++p) {
          EXPECT_EQ(back.meshes[m].polygons[i].material, materials ? used[p] : -1) << p;
        }
      }
      // UV values: channel 1 needs both options, channel 0 the first.
      const bool uv0 = saver.exportUvSet0 == 1;
      const bool uv1 = uv0 && saver.exportUvSet1 == 1;
      float sum[2] = {0, 0};
      for (int32_t k = 0; k < 2; ++k) {
        for (int32_t r = 0; r < back.uvSets[k].coordCount; ++r) {
          sum[k] += back.uvSets[k].coords[r].u + back.uvSets[k].coords[r].v;
        }
      }
      EXPECT_EQ(sum[0] != 0, uv0);
      EXPECT_EQ(sum[1] != 0, uv1);
    }
  }
}

TEST(SceneWriters, CornersRunAcrossMeshesAndBlocksFollowGroups) {
  // Mesh A: a triangle (group 0) and a quad (group 1); mesh B: a triangle
  // (group 0) and a triangle of no group.
  Saver saver(false);
  saver.model.AddGroup(u"G0");
  saver.model.AddGroup(u"G1");
  saver.model.AllocVertices(13);
  AddCountingMesh(saver.model, 0, {3, 4});
  AddCountingMesh(saver.model, 7, {3, 3});
  saver.model.meshes[1].polygons[1].group = -1;

  {
    SCOPED_TRACE("version 31");
    ScopedSceneFile reader;
    ASSERT_EQ(Parse(reader, Written(saver, false)), 1);
    const SceneModel& back = reader.model;
    ASSERT_EQ(back.meshCount, 2);
    const ModelPolygon& quad = back.meshes[0].polygons[1];
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(quad.uvChannels[0].uvIndices[c], 3 + c);
      EXPECT_EQ(quad.uvChannels[1].uvIndices[c], 3 + c);
    }
    EXPECT_EQ(back.meshes[1].polygons[1].uvChannels[0].uvIndices[0], 10);
    ASSERT_EQ(back.uvSets[0].coordCount, 13);
    // Corner 7 is mesh B's first corner, its UV index 0 in mesh B's sets.
    EXPECT_EQ(back.uvSets[0].coords[7].u, 0.0f);
    EXPECT_EQ(back.uvSets[0].coords[6].u, 6.0f);
    EXPECT_EQ(back.uvSets[1].coords[6].v, 306.0f);
  }
  {
    SCOPED_TRACE("version 9");
    ScopedSceneFile reader;
    ASSERT_EQ(Parse(reader, Written(saver, true)), 1);
    const SceneModel& back = reader.model;
    ASSERT_EQ(back.meshCount, 2);
    // Block 0: A's triangle, then B's; block 1: A's quad; the polygon of no
    // group is in no block.
    ASSERT_EQ(back.meshes[0].polygonCount, 2);
    ASSERT_EQ(back.meshes[1].polygonCount, 1);
    EXPECT_EQ(back.meshes[0].polygons[0].cornerVertices[0], 0);
    EXPECT_EQ(back.meshes[0].polygons[1].cornerVertices[0], 7);
    EXPECT_EQ(back.meshes[1].polygons[0].cornerVertices[3], 6);
    // UV values in block order: A's triangle, B's triangle, A's quad.
    EXPECT_EQ(back.uvSets[0].coords[3].u, 0.0f);
    EXPECT_EQ(back.uvSets[0].coords[6].u, 3.0f);
    EXPECT_EQ(back.uvSets[1].coords[9].v, 306.0f);
  }
}

TEST(CurrentVersionWriter, ModelWithoutMeshes) {
  Saver saver(false);
  saver.model.AddGroup(u"Only");
  SceneFileHeader header;
  const std::string bytes = Written(saver, false, header);
  EXPECT_EQ(header.slots[16], 2u);
  EXPECT_EQ(header.slots[18], 0u);
  // Two UV sets without coordinates or UV edges.
  size_t at = header.slots[17];
  EXPECT_EQ(U32At(bytes, at), 2u);
  at += 4;
  for (const char* name : {"UVSet0", "UVSet1"}) {
    EXPECT_EQ(StringAt(bytes, at), name);
    EXPECT_EQ(U32At(bytes, at), 0u);
    EXPECT_EQ(U32At(bytes, at + 4), 0u);
    at += 8;
  }
  EXPECT_EQ(at, header.slots[19]);
}

}  // namespace
