// Which check refuses a file: the first refusal of a load names the check
// and the byte at which it refused, for cut records, lying counts, versions
// the reader does not take, packed bodies that do not unpack and memory the
// load cannot have; the first refusal is kept and a new load clears it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "model/counted_array.h"
#include "scenefile/refusal.h"
#include "scenefile/scene_file.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"
#include "tests/support/tvx_bytes.h"

namespace {

constexpr uint32_t kHeaderBytes = 128;    // versions 30 and later
constexpr uint32_t kOldHeaderBytes = 96;  // versions below 30
constexpr uint32_t kChunkedHeaderBytes = 48;
constexpr int64_t kAnyOffset = -1;

// The sections cut at length under a header that gives that length, so that
// the reader meets the end of the data inside a record.
std::string CutSections(const std::string& file, size_t length) {
  std::string cut = file.substr(0, length);
  SetHeaderSlot(cut, 3, uint32_t(length));
  return cut;
}

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = char(value >> (8 * i));
}

FxScene OneLight(uint32_t version, std::u16string name) {
  FxScene scene;
  scene.version = version;
  FxLight light;
  light.name = std::move(name);
  scene.lights.push_back(light);
  return scene;
}

FxScene OneTriangle() {
  FxScene scene;
  scene.version = 31;
  scene.vertices.resize(3);
  FxPolygon triangle;
  triangle.vertices = {0, 1, 2};
  scene.meshes.push_back(FxMesh{0, {triangle}});
  return scene;
}

// Where the reader found the mesh section of an intact file.
uint32_t MeshSection(const std::string& file) {
  ScopedSceneFile f;
  EXPECT_EQ(ParseSceneBytes(f, file), 1);
  return f.model.meshPos;
}

// A chunked file of the meshes chunk, followed by a chunk the reader steps
// over: the reader first reads 128 bytes as a header of the section form.
std::string ChunkedMeshes(const std::string& meshesChunk) {
  ChunkedFixture fixture;
  fixture.chunks = {meshesChunk, FixChunk(kTagUnread, std::string(128, '\0'))};
  return BuildChunkedFile(fixture);
}

// Loads bytes as a scene in a directory that does not exist: embedded files
// are written nowhere and the current directory stays where it is.
struct AbsentScene {
  ScratchDir scratch;
  std::u16string path = scratch.path() + u"absent/scene.tvx";

  int Load(SceneFile& f, const std::string& bytes) {
    CopyWideName(f.path, path.c_str());
    return LoadSceneBytes(f, bytes);
  }
};

struct RefusalCase {
  const char* name;
  std::function<std::string()> bytes;
  int result;
  const char* check;
  int64_t offset;  // kAnyOffset: not compared
};

std::vector<RefusalCase> Cases() {
  const std::string triangle = BuildSectionFile(OneTriangle());
  // Light record of version 31: count at 128, name "L" (u16 2, 'L', 0) at
  // 132, then tag, kind and the transform from 136.
  const std::string light = BuildSectionFile(OneLight(31, u"L"));
  // Of version 32 the name is UTF-16: u16 10 and five units from 132.
  const std::string wideLight = BuildSectionFile(OneLight(32, u"Lamp"));
  const uint32_t meshes = MeshSection(triangle);
  return {
      // Cut records.
      {"cut in a light's fields", [=] { return CutSections(light, 144); }, 0, "light.transform", 144},
      {"cut in a light's name", [=] { return CutSections(wideLight, 138); }, 0, "light.name", 132},
      // Mesh count, polygon count, the 20-byte head, one corner's vertex:
      // its edge is not there.
      {"cut in a polygon's corners", [=] { return CutSections(triangle, meshes + 4 + 4 + 20 + 4); }, 0,
       "polygon.corner", meshes + 4 + 4 + 20 + 4},
      {"cut in a section count", [=] { return CutSections(light, kHeaderBytes + 2); }, 0, "lights.count", kHeaderBytes},
      {"cut in the header", [=] { return light.substr(0, 10); }, 0, "header", 8},
      // Lying counts.
      {"a polygon's corner count beyond the data",
       [] {
         FixPolygon polygon = FixPolygonOf({0, 1, 2}, 0);
         polygon.cornerCount = 1 << 28;
         return ChunkedMeshes(FixCountedChunk(kTagMeshes, {FixChunk(kTagMesh, FixPolygonChunk({polygon}))}));
       },
       0, "polygon.cornerCount", kAnyOffset},
      {"a mesh count beyond the data",
       [] { return ChunkedMeshes(FixCountedChunk(kTagMeshes, {FixChunk(kTagMesh, "")}, 1 << 28)); }, 0, "meshes.count",
       kAnyOffset},
      // Versions.
      {"version 5",
       [] {
         std::string file = BuildSectionFile(SampleScene(6));
         SetHeaderSlot(file, 1, 5);
         return file;
       },
       kSceneFileBadVersion, "header.version", kOldHeaderBytes},
      {"chunked version 35",
       [] {
         std::string file = SampleChunkedFile(0);
         PutU32(file, 4, 35);
         return file;
       },
       kSceneFileBadVersion, "header.version", kChunkedHeaderBytes},
      {"packed body of version 5",
       [] {
         std::string inner = BuildSectionFile(SampleScene(6));
         SetHeaderSlot(inner, 1, 5);
         return PackSectionFile(inner, 31);
       },
       kSceneFileBadVersion, "packed.header.version", kOldHeaderBytes},
      // Packed bodies.
      {"packed body with a wrong checksum",
       [] {
         std::string file = PackSectionFile(BuildSectionFile(SampleScene(31)), 31);
         file.back() = char(file.back() ^ 0xFF);
         return file;
       },
       0, "packed.stream", kHeaderBytes},
      {"packed chunked body cut short",
       [] {
         const std::string file = PackChunkedFile(SampleChunkedFile(0));
         return file.substr(0, file.size() - 20);
       },
       0, "packed.stream", kChunkedHeaderBytes},
      {"packed size beyond what the stream can make",
       [] {
         std::string file = PackSectionFile(BuildSectionFile(SampleScene(31)), 31);
         SetHeaderSlot(file, 3, 0x7FFFFFFF);
         return file;
       },
       0, "packed.size", kHeaderBytes},
      // The header's other checks.
      // "xxxx" as a version is 30 or above: the header of 32 slots is read.
      {"not a scene file", [] { return std::string(200, 'x'); }, kSceneFileBadMagic, "header.magic", kHeaderBytes},
      {"size other than the data's", [=] { return light + "tail"; }, kSceneFileSizeMismatch, "header.size",
       kHeaderBytes},
      {"a scene of nothing", [] { return BuildSectionFile(FxScene{}); }, 0, "scene.empty", kAnyOffset},
      {"two layers of one key",
       [] {
         FxScene scene;
         FxMaterial material;
         material.layers = {FxLayer{}, FxLayer{}};
         scene.materials.push_back(material);
         return BuildSectionFile(scene);
       },
       0, "material.layer.key", kAnyOffset},
  };
}

TEST(Refusal, NamesTheCheckThatRefusesEachFile) {
  AbsentScene scene;
  for (const RefusalCase& c : Cases()) {
    ScopedSceneFile f;
    EXPECT_EQ(scene.Load(f, c.bytes()), c.result) << c.name;
    ASSERT_NE(f.refusal.check, nullptr) << c.name;
    EXPECT_STREQ(f.refusal.check, c.check) << c.name;
    if (c.offset != kAnyOffset) {
      EXPECT_EQ(f.refusal.offset, uint32_t(c.offset)) << c.name;
    }
  }
}

// A failed allocation and one the load's budget refused are told apart, and
// neither is taken for a check of the data.
TEST(Refusal, NamesAllocationAndBudgetRefusalsApart) {
  const std::string file = BuildSectionFile(SampleScene(31));
  {
    ScopedSceneFile f;
    SetSceneBytes(f, file);
    FailNthModelAllocation(1);
    EXPECT_EQ(f.Parse(), 0);
    FailNthModelAllocation(0);
    ASSERT_NE(f.refusal.check, nullptr);
    EXPECT_STREQ(f.refusal.check, kRefusedAllocation);
  }
  {
    // A light count that the data holds in pass 1 no better than the
    // budget holds its records: the plan is refused right after the count.
    std::string lights = BuildSectionFile(OneLight(31, u"L"));
    PutU32(lights, kHeaderBytes, 0x7FFFFFFF);
    ScopedSceneFile f;
    SetSceneBytes(f, lights);
    ASSERT_EQ(OpenModelBudget(uint64_t(1) << 20), 1);
    EXPECT_EQ(f.Parse(), 0);
    CloseModelBudget();
    ASSERT_NE(f.refusal.check, nullptr);
    EXPECT_STREQ(f.refusal.check, kRefusedBudget);
    EXPECT_EQ(f.refusal.offset, kHeaderBytes + 4);
  }
}

TEST(Refusal, KeepsTheFirstRefusalAndAnswersTheResultAsked) {
  ScopedSceneFile f;
  EXPECT_EQ(f.refusal.check, nullptr);
  EXPECT_EQ(Check(f, true, "never"), 1);
  EXPECT_EQ(f.refusal.check, nullptr);
  f.cursor = 7;
  EXPECT_EQ(Refuse(f, "first"), kSceneFileFailed);
  f.cursor = 9;
  EXPECT_EQ(Refuse(f, "second", kSceneFileBadVersion), kSceneFileBadVersion);
  EXPECT_EQ(Check(f, false, "third"), kSceneFileFailed);
  EXPECT_STREQ(f.refusal.check, "first");
  EXPECT_EQ(f.refusal.offset, 7u);
}

// The innermost check wins over the routines that pass its failure up, and
// a new parse or load starts without a refusal.
TEST(Refusal, ANewLoadClearsTheRefusal) {
  const std::string good = BuildSectionFile(SampleScene(31));
  const std::string cut = CutSections(BuildSectionFile(OneLight(31, u"L")), 144);
  {
    ScopedSceneFile f;
    EXPECT_EQ(LoadSceneBytes(f, cut), 0);
    EXPECT_STREQ(f.refusal.check, "light.transform");
    EXPECT_EQ(LoadSceneBytes(f, good), 1);
    EXPECT_EQ(f.refusal.check, nullptr);
  }
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string goodPath = dir.File(u"good.tvx");
  const std::u16string cutPath = dir.File(u"cut.tvx");
  ASSERT_TRUE(WriteBytes(goodPath, good));
  ASSERT_TRUE(WriteBytes(cutPath, cut));
  ScopedSceneFile f;
  EXPECT_EQ(f.Load(cutPath.c_str()), 0);
  EXPECT_STREQ(f.refusal.check, "light.transform");
  EXPECT_EQ(f.refusal.offset, 144u);
  EXPECT_EQ(f.Load(goodPath.c_str()), 1);
  EXPECT_EQ(f.refusal.check, nullptr);
  EXPECT_EQ(f.Load(dir.File(u"missing.tvx").c_str()), kSceneFileCannotOpen);
  EXPECT_STREQ(f.refusal.check, "file.open");
}

// Every load of a cut file that fails names a check, in every form.
TEST(Refusal, EveryFailedLoadOfACutFileNamesACheck) {
  struct Fixture {
    const char* name;
    std::string file;
    bool sized;  // cut under a header that gives the cut length (at byte 12 in both forms)
  };
  const std::vector<Fixture> fixtures = {
      {"v9", BuildSectionFile(SampleScene(9)), true},
      {"v31", BuildSectionFile(SampleScene(31)), true},
      {"v33", BuildSectionFile(SampleScene(33)), true},
      {"v31 packed", PackSectionFile(BuildSectionFile(SampleScene(31)), 31), false},
      {"chunked", SampleChunkedFile(kVertexNormal | kVertexColor | kVertexExtra | kVertexWeights), true},
  };
  AbsentScene scene;
  for (const Fixture& fixture : fixtures) {
    for (size_t length = 0; length < fixture.file.size(); ++length) {
      std::string bytes = fixture.file.substr(0, length);
      if (fixture.sized && length >= kHeaderBytes) PutU32(bytes, 12, uint32_t(length));
      ScopedSceneFile f;
      if (scene.Load(f, bytes) != 1 && !f.refusal.check) {
        ADD_FAILURE() << fixture.name << " cut at " << length << ": no check named";
      }
    }
  }
}

// With the debug log on, a failed load writes the file and its refusal.
TEST(Refusal, TheDebugLogTellsTheRefusal) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string file = BuildSectionFile(SampleScene(6));
  SetHeaderSlot(file, 1, 5);
  const std::u16string scene = dir.File(u"old.tvx");
  const std::u16string log = dir.File(u"debug.log");
  ASSERT_TRUE(WriteBytes(scene, file));
  DebugLogSetPath(log.c_str());
  ScopedSceneFile f;
  EXPECT_EQ(f.Load(scene.c_str()), kSceneFileBadVersion);
  DebugLogSetPath(nullptr);
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("old.tvx: the scene file is refused: header.version at byte 96 (result -6)\n"), std::string::npos)
      << text;
}

}  // namespace
