// Whole saves through the filter with the real steps (exporter, save
// preparation, writers, packing): every file is read back by the project's
// reader in versions 31 and 9, and every allocation of the host and of the
// model may fail without a crash, a leak or a damaged target file; a model
// allocation that fails gives either the whole scene or no file.
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "common/path_utils.h"
#include "model/counted_array.h"
#include "standin/document_json.h"
#include "standin/files.h"
#include "tests/host/export/export_fixture.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/saved_scene.h"

namespace {

constexpr Int32 kFlags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED;

class ExportSave : public ExportFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    ExportFixture::SetUp();
    target = scratch.File(u"scene.tvx");
    saver = host.CreateFilter(*host.FindFilter(PLUGINTYPE_SCENESAVER));
    ASSERT_NE(saver, nullptr);
  }

  void SetOldFormat(bool on) {
    standin::Value v;
    v.type = DTYPE_BOOL;
    v.integer = on ? 1 : 0;
    saver->node->data->values[2010] = v;
  }

  Int32 Save() { return host.Save(*saver, target, docNode, kFlags); }

  // Materials Brick (colour and normal textures), Glass (alpha texture) and
  // Plain (another type); a null holding a textured cube with a UVW tag and
  // a floor of six quads with a restricted and an unrestricted texture tag
  // and two UVW tags; a joint chain weighting an arm; a spot light and a
  // camera; the root joint moves over one second at 10 frames per second.
  void BuildScene() {
    const Vector brickColor{0.5, 0.25, 0.125};
    Node* brick = Material(MATERIAL_STANDARD, u"Brick");
    Channel(brick, CHANNEL_COLOR, true, u"brick.png", &brickColor);
    Channel(brick, CHANNEL_NORMAL, true, u"brick_n.png");
    Node* glass = Material(MATERIAL_STANDARD, u"Glass");
    Channel(glass, CHANNEL_ALPHA, true, u"glass_a.png");
    Material(5800, u"Plain");

    Node* group = Obj(OBJECT_NULL, u"Group");
    group->ml.off = {0, 1, 0};
    Node* box = Cube(u"Box", group);
    box->ml.off = {3, 0, 0};
    TextureTag(box, brick, 6);
    UvwTag(box, 6, 0);
    Node* floor = Strip(u"Floor", 6, group);
    TextureTag(floor, brick, 6);
    SelectionTag(floor, u"Half", {0, 1, 2});
    TextureTag(floor, glass, 3, u"Half");
    UvwTag(floor, 6, 10);
    UvwTag(floor, 6, 20);

    Node* root = Obj(OBJECT_JOINT, u"Root");
    Node* tip = Obj(OBJECT_JOINT, u"Tip", root);
    tip->ml.off = {2, 0, 0};
    Node* arm = Strip(u"Arm", 4);
    Node* weights = Tag(arm, TAG_WEIGHTS, u"Weights");
    weights->joints.push_back({root, {1, 1, 1, 1, 0.5, 0.5, 0, 0, 0, 0}, {}, 0});
    weights->joints.push_back({tip, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, {}, 0});
    PositionXTrack(root, {{0, 0}, {1, 5}});

    Node* sun = Obj(OBJECT_LIGHT, u"Sun");
    sun->ml.off = {0, 10, -5};
    SetInt(sun, 90002, 1);
    SetFloat(sun, 90010, 0.3);
    SetFloat(sun, 90011, 0.6);
    Node* eye = Obj(OBJECT_CAMERA, u"Eye");
    SetFloat(eye, 1008, 1.0);
    SetRange(10, {0, 1}, {1, 1});
  }

  // One cube with a UVW tag, textured by a material with a colour texture.
  void BuildTexturedCube() {
    Node* brick = Material(MATERIAL_STANDARD, u"Brick");
    Channel(brick, CHANNEL_COLOR, true, u"brick.png");
    Node* box = Cube(u"Box");
    TextureTag(box, brick, 6);
    UvwTag(box, 6, 0);
  }

  // Saves with the writer of version 9 (old) or 31 and reads the file back
  // into back; false, with a failure reported, when either fails.
  bool SaveAndReadBack(bool old, SceneFile& back) {
    SetOldFormat(old);
    const Int32 answer = Save();
    EXPECT_EQ(answer, FILEERROR_NONE);
    const int loaded = answer == FILEERROR_NONE ? back.Load(target.c_str()) : 0;
    EXPECT_EQ(loaded, 1);
    return loaded == 1;
  }

  // The target's bytes but for the save time.
  std::string SavedBytes() {
    std::string bytes;
    EXPECT_TRUE(standin::ReadWholeFile(target, bytes));
    return SceneFileWithoutSaveTime(bytes);
  }

  struct SweepCounts {
    int none = 0;   // the whole scene written
    int write = 0;  // WRITE, the earlier file in place
  };

  // Saves the document with each model allocation of the save failing in
  // turn, until a save makes fewer allocations than the one asked to fail.
  // Every save answers NONE with the same bytes as the save without a
  // failure (but for the save time), or WRITE with the earlier file in
  // place; none leaves anything held, in the host or of the model.
  SweepCounts SweepModelAllocations(bool old) {
    SweepCounts counts;
    SetOldFormat(old);
    EXPECT_EQ(Save(), FILEERROR_NONE);
    const std::string whole = SavedBytes();
    EXPECT_NE(whole, "(no save time)");
    const std::string previous = "an earlier scene file that must survive a failed save";
    const standin::LiveCounts held = host.Live();
    const uint64_t modelHeld = ModelHeldBytes();
    for (int n = 1; n < 100000; ++n) {
      const std::string what = "model allocation " + std::to_string(n);
      EXPECT_TRUE(standin::WriteWholeFile(target, previous));
      Int32 answer;
      bool pending;
      {
        FailAllocation fail(n);
        answer = Save();
        pending = ModelAllocationFailurePending();
      }
      if (answer == FILEERROR_NONE) {
        EXPECT_TRUE(SavedBytes() == whole) << what;
        SceneFile back;
        EXPECT_EQ(back.Load(target.c_str()), 1) << what;
        back.model.Clear();
      } else {
        EXPECT_EQ(answer, FILEERROR_WRITE) << what;
        std::string bytes;
        EXPECT_TRUE(standin::ReadWholeFile(target, bytes));
        EXPECT_EQ(bytes, previous) << what;
      }
      EXPECT_EQ(ModelHeldBytes(), modelHeld) << what;
      if (pending) break;  // no allocation failed
      ++(answer == FILEERROR_NONE ? counts.none : counts.write);
    }
    // Once for the whole sweep: the host's count walks every handle it made.
    EXPECT_EQ(host.Live(), held);
    return counts;
  }

  ScratchDir scratch;
  std::u16string target;
  standin::FilterInstance* saver = nullptr;
};

// Every vertex position, rounded to a thousandth, as the reader gives them.
std::multiset<std::tuple<long, long, long>> Positions(const SceneModel& m) {
  std::multiset<std::tuple<long, long, long>> out;
  for (int32_t i = 0; i < m.vertexCount; ++i) {
    const Vec3f& p = m.vertices[i].position;
    out.insert({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
  }
  return out;
}

TEST_F(ExportSave, EveryExportedFileReadsBackInBothVersions) {
  BuildScene();
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SceneFile back;
    ASSERT_TRUE(SaveAndReadBack(old, back));
    const SceneModel& m = back.model;
    EXPECT_EQ(m.version, old ? 9 : 31);

    // Bones: every object in walk order.
    std::vector<std::u16string> bones;
    for (int32_t i = 0; i < m.boneCount; ++i) bones.emplace_back(m.bones[i].name.wide);
    EXPECT_EQ(bones,
              (std::vector<std::u16string>{u"Group", u"Box", u"Floor", u"Root", u"Tip", u"Arm", u"Sun", u"Eye"}));
    EXPECT_EQ(m.bones[4].parent, 3);
    EXPECT_NEAR(m.bones[4].transform.origin.x, 2.0f, 1e-5f);

    std::set<std::u16string> materialNames;
    for (int32_t i = 0; i < m.materialCount; ++i) materialNames.insert(m.materials[i].name.wide);
    EXPECT_EQ(materialNames, (std::set<std::u16string>{u"Brick", u"Glass", u"Plain"}));
    const int32_t brick = m.FindMaterialByName(u"Brick");
    ASSERT_GE(brick, 0);
    EXPECT_EQ(m.materials[brick].diffuse.g, 0.25f);
    ASSERT_NE(m.materials[brick].FindLayer(2), nullptr);
    if (!old) {
      EXPECT_EQ(m.materials[brick].FindLayer(2)->flags & 2u, 2u);
    }

    // Geometry: 8 + 14 + 10 vertices in world space, z mirrored.
    EXPECT_EQ(m.vertexCount, 32);
    const auto positions = Positions(m);
    EXPECT_EQ(positions.count({2000, 0, 1000}), 1u);  // Box point 0: (-1, -1, -1) + (3, 1, 0)
    EXPECT_EQ(positions.count({6000, 1000, 0}), 1u);  // Floor point 12: (6, 0, 0) + (0, 1, 0)
    EXPECT_EQ(positions.count({4000, 1000, 0}), 2u);  // Floor (4, 0, 0) + (0, 1, 0) and Arm (4, 1, 0)
    int32_t polygons = 0;
    for (int32_t i = 0; i < m.meshCount; ++i) polygons += m.meshes[i].polygonCount;
    EXPECT_EQ(polygons, 16);

    EXPECT_EQ(m.lightCount, old ? 0 : 1);
    EXPECT_EQ(m.cameraCount, old ? 0 : 1);
    if (!old) {
      EXPECT_EQ(std::u16string(m.lights[0].name.wide), u"Sun");
      EXPECT_EQ(m.lights[0].kind, 2);
      EXPECT_NEAR(m.lights[0].transform.origin.z, 5.0f, 1e-5f);
      EXPECT_NEAR(m.cameras[0].fieldOfView, 57.29578f, 1e-3f);
    }

    // Animation: ten frames of every object.
    ASSERT_EQ(m.animationCount, 1);
    EXPECT_EQ(m.animations[0].trackCount, 8);
    EXPECT_EQ(m.animations[0].tracks[3].positionKeyCount, 10);
    EXPECT_EQ(m.animations[0].frameRate, 10.0f);
    back.model.Clear();
  }
}

// A range from frame 23 to frame 50 at 25 fps samples frames 23 to 49, at
// times that times 25 give 22.999998 and 48.999996: the file's animation
// starts at frame 23 and ends at frame 49 in both versions.
TEST_F(ExportSave, TheFirstAndLastSampledFramesAreWrittenWhole) {
  PositionXTrack(Obj(OBJECT_NULL, u"Mover"), {{0, 0}, {2, 20}});
  SetRange(25, {23, 25}, {50, 25});
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SceneFile back;
    ASSERT_TRUE(SaveAndReadBack(old, back));
    ASSERT_EQ(back.model.animationCount, 1);
    const ModelAnimation& a = back.model.animations[0];
    EXPECT_EQ(a.frameRate, 25.0f);
    EXPECT_EQ(a.startFrame, 23.0f);
    EXPECT_EQ(a.endFrame, 49.0f);
    ASSERT_EQ(a.trackCount, 1);
    EXPECT_EQ(a.tracks[0].positionKeyCount, 27);
    back.model.Clear();
  }
}

// qbhost's own demo document exports and reads back with its content.
TEST_F(ExportSave, TheDemoDocumentReadsBack) {
  std::string text, error;
  ASSERT_TRUE(standin::ReadWholeFile(standin::FromUtf8(QB_TEST_DATA_DIR_FOR_HOST "/demo_document.json"), text));
  standin::Node* demo = standin::ReadDocumentJson(A(), text, &error);
  ASSERT_NE(demo, nullptr) << error;
  ASSERT_EQ(host.Save(*saver, target, demo, kFlags), FILEERROR_NONE);
  SceneFile back;
  ASSERT_EQ(back.Load(target.c_str()), 1);
  EXPECT_GT(back.model.vertexCount, 0);
  EXPECT_GT(back.model.materialCount, 0);
  EXPECT_GT(back.model.boneCount, 0);
  back.model.Clear();
}

// Texture paths longer than a name, as the writers store them: the file
// name of the texture, read back from both file versions (beside the scene,
// where the reader looks for it).
TEST_F(ExportSave, LongTexturePathsAreWrittenWithTheirFileName) {
  std::u16string windows = u"C:\\";
  for (int i = 0; i < 20; ++i) windows += u"directory_name\\";
  windows += u"brick.png";
  // 213 characters, 266 bytes in UTF-8.
  std::u16string posix = u"/home";
  for (int i = 0; i < 13; ++i) posix += u"/r\u00e9pertoire_\u00e9\u00e0\u00fc";
  posix += u"/brique_\u00e9.png";
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string written;
  };
  const Case cases[] = {
      {"a Windows path of 312 characters", windows, u"brick.png"},
      {"a POSIX path whose narrow form passes 259 bytes", posix, u"brique_\u00e9.png"},
  };
  ASSERT_EQ(windows.size(), 312u);
  Node* box = Cube(u"Box");
  for (const Case& c : cases) {
    while (docNode->firstMaterial) standin::FreeNode(A(), docNode->firstMaterial);
    while (box->firstTag && box->firstTag->type == TAG_TEXTURE) standin::FreeNode(A(), box->firstTag);
    Node* brick = Material(MATERIAL_STANDARD, u"Brick");
    Channel(brick, CHANNEL_COLOR, true, c.path);
    TextureTag(box, brick, 6);
    for (bool old : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (old ? ", version 9" : ", version 31"));
      SetOldFormat(old);
      ASSERT_EQ(Save(), FILEERROR_NONE);
      SceneFile back;
      ASSERT_EQ(back.Load(target.c_str()), 1);
      const int32_t material = back.model.FindMaterialByName(u"Brick");
      ASSERT_GE(material, 0);
      const MaterialLayer* layer = back.model.materials[material].FindLayer(0);
      ASSERT_NE(layer, nullptr);
      // The reader puts the file beside the scene.
      EXPECT_EQ(std::u16string(PathLastComponentW(layer->body.file.fileName.wide)), c.written);
      back.model.Clear();
    }
  }
}

// Each of the host's memory allocations failing in turn over a save of a
// texture path too long to keep whole: the layer names the texture's file
// or nothing, never a cut directory, and nothing is left behind.
TEST_F(ExportSave, HostMemoryFailuresOverALongTexturePath) {
  std::u16string path = u"C:\\";
  for (int i = 0; i < 20; ++i) path += u"directory_name\\";
  path += u"brick.png";
  Node* brick = Material(MATERIAL_STANDARD, u"Brick");
  Channel(brick, CHANNEL_COLOR, true, path);
  TextureTag(Cube(u"Box"), brick, 6);
  const standin::LiveCounts held = host.Live();
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    const int before = host.AllocationAttempts("memory");
    host.faults().allocations["memory"] = before + n;
    const Int32 answer = Save();
    host.faults() = standin::Faults{};
    EXPECT_EQ(host.Live(), held);
    if (answer == FILEERROR_NONE) {
      SceneFile back;
      ASSERT_EQ(back.Load(target.c_str()), 1);
      const int32_t material = back.model.FindMaterialByName(u"Brick");
      const MaterialLayer* layer = material >= 0 ? back.model.materials[material].FindLayer(0) : nullptr;
      if (layer) {
        const std::u16string written = PathLastComponentW(layer->body.file.fileName.wide);
        EXPECT_TRUE(written == u"brick.png" || written.empty()) << std::string(written.begin(), written.end());
      }
      back.model.Clear();
    }
    if (host.AllocationAttempts("memory") < before + n) break;
    ASSERT_LT(n, 10000);
  }
}

// Every allocation kind of the host, and every model allocation, failing at
// each attempt in turn: the save answers, nothing is left behind, and a
// failed save leaves the existing target as it was.
TEST_F(ExportSave, EveryAllocationFailureLeavesNoLeakAndAnIntactTarget) {
  BuildScene();
  const std::string previous = "an earlier scene file that must survive a failed save";
  // What the running plug-in holds (its path and resources) stays.
  const standin::LiveCounts held = host.Live();
  const auto expectIntactOrSaved = [&](Int32 answer, const std::string& what) {
    std::string bytes;
    ASSERT_TRUE(standin::ReadWholeFile(target, bytes)) << what;
    if (answer != FILEERROR_NONE) {
      EXPECT_EQ(answer, FILEERROR_WRITE) << what;
      EXPECT_EQ(bytes, previous) << what;
    } else {
      SceneFile back;
      EXPECT_EQ(back.Load(target.c_str()), 1) << what;
      back.model.Clear();
    }
    EXPECT_EQ(host.Live(), held) << what;
  };

  const char* kinds[] = {"memory", "string", "filename", "container", "object", "tag",      "material",
                         "track",  "key",    "list",     "uvw",       "copy",   "resources"};
  for (const char* kind : kinds) {
    for (int n = 1;; ++n) {
      ASSERT_TRUE(standin::WriteWholeFile(target, previous));
      const int before = host.AllocationAttempts(kind);
      host.faults() = standin::Faults{};
      host.faults().allocations[kind] = before + n;
      const Int32 answer = Save();
      host.faults() = standin::Faults{};
      const std::string what = std::string(kind) + "@" + std::to_string(n);
      expectIntactOrSaved(answer, what);
      if (host.AllocationAttempts(kind) < before + n) break;
      ASSERT_LT(n, 10000) << kind;
    }
  }

  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    EXPECT_GT(SweepModelAllocations(old).write, 0);
  }
}

// A textured cube, the smallest document whose save makes meshes, UVs, a
// material with a layer, a bone and an animation: with each model
// allocation failing in turn, the file holds all of it or the save answers
// WRITE.
TEST_F(ExportSave, EveryModelAllocationFailureOfATexturedCubeWritesItWholeOrNothing) {
  BuildTexturedCube();
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SceneFile back;
    ASSERT_TRUE(SaveAndReadBack(old, back));
    const SceneModel& m = back.model;
    EXPECT_EQ(m.vertexCount, 8);
    ASSERT_EQ(m.meshCount, 1);
    EXPECT_EQ(m.meshes[0].polygonCount, 6);
    ASSERT_EQ(m.materialCount, 1);
    ASSERT_NE(m.materials[0].FindLayer(0), nullptr);
    EXPECT_EQ(m.boneCount, 1);
    ASSERT_EQ(m.animationCount, 1);
    EXPECT_GT(m.animations[0].tracks[0].positionKeyCount, 0);
    back.model.Clear();

    EXPECT_GT(SweepModelAllocations(old).write, 0);
  }
}

}  // namespace
