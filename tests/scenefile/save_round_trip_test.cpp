// Saving and loading: a model in the shape the save preparation leaves,
// written as version 31 and as version 9, packed, and read back through
// SceneFile::Load.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/model_compare.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

namespace {

uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[offset + size_t(i)]);
  return v;
}

// Names, parents and colours of the bones, and their placement: the whole
// transform as the writer of version 31 rebuilds it, or (version 9) only
// origin, rotation and scale.
void ExpectBones(const SceneModel& back, const SceneModel& in, bool wholeTransform) {
  ASSERT_EQ(back.boneCount, in.boneCount);
  for (int32_t i = 0; i < in.boneCount; ++i) {
    SCOPED_TRACE(testing::Message() << "bone " << i);
    const ModelBone& a = back.bones[i];
    const ModelBone& e = in.bones[i];
    EXPECT_EQ(Wide(a.name), Wide(e.name));
    EXPECT_EQ(a.parent, e.parent);
    const NodeTransform& t = e.transform;
    if (wholeTransform) {
      ExpectSameTransform(a.transform, WrittenNodeTransform(t.origin, t.scale, t.rotation));
    } else {
      ExpectSameVec3(a.transform.origin, t.origin);
      ExpectSameQuat(a.transform.rotation, t.rotation);
      ExpectSameVec3(a.transform.scale, t.scale);
    }
    ExpectSameColor(a.color, e.color);
  }
}

// The UV value the writers give a corner in channel k: the coordinate its
// index names in the mesh's k-th set, or 0, 0.
UvCoord WrittenUv(const ModelMesh& mesh, const ModelPolygon& polygon, int32_t k, int32_t corner) {
  const int32_t index = polygon.uvChannels[k].uvIndices[corner];
  if (k >= mesh.uvSetCount || index < 0 || index >= mesh.uvSets[k].coordCount) return {0, 0, 0};
  return mesh.uvSets[k].coords[index];
}

// The polygons come back in the order they were written: version 31 mesh by
// mesh, version 9 one mesh per group; corner r (running over all of them)
// has UV index r in both channels, and entry r of scene UV set k holds the
// corner's value in channel k.
void ExpectPolygons(const SceneModel& back, const SceneModel& in, bool old) {
  struct Written {
    const ModelMesh* mesh;
    const ModelPolygon* polygon;
  };
  std::vector<std::vector<Written>> meshes(size_t(old ? in.groupCount : in.meshCount));
  for (int32_t m = 0; m < in.meshCount; ++m) {
    for (int32_t p = 0; p < in.meshes[m].polygonCount; ++p) {
      const ModelPolygon& polygon = in.meshes[m].polygons[p];
      meshes[size_t(old ? polygon.group : m)].push_back({&in.meshes[m], &polygon});
    }
  }
  ASSERT_EQ(back.meshCount, int32_t(meshes.size()));
  ASSERT_EQ(back.uvSetCount, 2);
  int32_t r = 0;
  for (int32_t j = 0; j < back.meshCount; ++j) {
    ASSERT_EQ(back.meshes[j].polygonCount, int32_t(meshes[size_t(j)].size()));
    for (int32_t i = 0; i < back.meshes[j].polygonCount; ++i) {
      SCOPED_TRACE(testing::Message() << "mesh " << j << " polygon " << i);
      const ModelPolygon& a = back.meshes[j].polygons[i];
      const Written& e = meshes[size_t(j)][size_t(i)];
      ASSERT_EQ(a.cornerCount, e.polygon->cornerCount);
      EXPECT_EQ(a.group, old ? j : e.polygon->group);
      EXPECT_EQ(a.material, e.polygon->material);
      for (int32_t c = 0; c < a.cornerCount; ++c) {
        EXPECT_EQ(a.cornerVertices[c], e.polygon->cornerVertices[c]);
        for (int32_t k = 0; k < 2; ++k) {
          EXPECT_EQ(a.uvChannels[k].uvIndices[c], r + c);
          ASSERT_GT(back.uvSets[k].coordCount, r + c);
          const UvCoord expected = WrittenUv(*e.mesh, *e.polygon, k, c);
          EXPECT_EQ(back.uvSets[k].coords[r + c].u, expected.u) << "channel " << k << " corner " << c;
          EXPECT_EQ(back.uvSets[k].coords[r + c].v, expected.v) << "channel " << k << " corner " << c;
        }
      }
      r += a.cornerCount;
    }
  }
}

// Loading changes the current directory to the scene's; it is put back.
class SaveRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(plat::CurrentDirectory(savedDirectory_, 1024), 0);
    ASSERT_TRUE(dir_.ok());
  }
  void TearDown() override { plat::ChangeDirectory(savedDirectory_); }

  // Saves a scene into a target and loads the target.
  void SaveAndLoad(bool old, void (*build)(SceneModel&) = BuildSavedScene) {
    build(saver.model);
    target_ = dir_.File(u"scene.tvx");
    const std::u16string temporary = dir_.File(u"inner.tmp");
    int written = 0;
    ASSERT_EQ(SaveScene(saver, temporary, target_, old, header, &written), 1);
    ASSERT_EQ(written, 1);
    EXPECT_FALSE(plat::FileExists(temporary.c_str()));
    targetBytes = ReadBytes(target_);
    ASSERT_EQ(reader.Load(target_.c_str()), 1);
    ASSERT_EQ(SceneFile::GetSceneDirectory(target_.c_str(), sceneDirectory_), 1);
  }

  // A texture name as the reader resolves it: the scene directory, then the
  // file name and extension that were written.
  std::u16string Texture(const char* written) const {
    std::u16string name = sceneDirectory_;
    while (*written) name += char16_t(*written++);
    return name;
  }

  // The outer header, the stream behind it, the inner header, and the
  // counts and section offsets the reader found against the record that
  // travelled from writer to packing.
  void ExpectHeadersCountsAndOffsets(bool old) {
    const uint32_t* s = header.slots;
    const int slots = old ? 24 : 32;
    const uint32_t streamOffset = old ? 96 : 128;
    ASSERT_GT(targetBytes.size(), streamOffset);
    EXPECT_EQ(U32At(targetBytes, 0), kSceneMagic);
    EXPECT_EQ(U32At(targetBytes, 4), 8u);
    EXPECT_EQ(U32At(targetBytes, 8), 0x12u);
    EXPECT_EQ(s[5], streamOffset);
    for (int i = 0; i < slots; ++i) EXPECT_EQ(U32At(targetBytes, 4 * size_t(i)), s[i]) << "outer slot " << i;

    // One zlib stream from the offset to the end, unpacking to the inner
    // file: its own header has the writer's version, flags and length, the
    // rest as the outer one.
    std::string inner(s[3], '\0');
    uLongf innerLength = s[3];
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inner.data()), &innerLength,
                         reinterpret_cast<const Bytef*>(targetBytes.data()) + streamOffset,
                         uLong(targetBytes.size() - streamOffset)),
              Z_OK);
    ASSERT_EQ(innerLength, s[3]);
    EXPECT_EQ(U32At(inner, 0), kSceneMagic);
    EXPECT_EQ(U32At(inner, 4), old ? 9u : 31u);
    EXPECT_EQ(U32At(inner, 8), 2u);
    EXPECT_EQ(U32At(inner, 12), s[3]);
    for (int i = 4; i < slots; ++i) EXPECT_EQ(U32At(inner, 4 * size_t(i)), s[i]) << "inner slot " << i;

    const SceneModel& m = reader.model;
    EXPECT_EQ(m.version, old ? 9 : 31);
    struct Section {
      const char* name;
      HeaderCount count;
      uint32_t position;
    };
    std::vector<Section> sections = {{"lights", kHeaderLights, m.lightPos},
                                     {"cameras", kHeaderCameras, m.cameraPos},
                                     {"materials", kHeaderMaterials, m.materialPos},
                                     {"groups", kHeaderGroups, m.groupPos},
                                     {"vertices", kHeaderVertices, m.vertexPos}};
    if (!old) {
      sections.push_back({"edges", kHeaderEdges, m.edgePos});
      sections.push_back({"UV sets", kHeaderUvSets, m.uvSetPos});
    }
    sections.push_back({"meshes", kHeaderMeshes, m.meshPos});
    sections.push_back({"bones", kHeaderBones, m.bonePos});
    sections.push_back({"animations", kHeaderAnimations, m.animationPos});
    for (size_t i = 0; i < sections.size(); ++i) {
      SCOPED_TRACE(sections[i].name);
      EXPECT_EQ(uint32_t(m.headerCounts[sections[i].count]), s[4 + 2 * i]);
      EXPECT_EQ(sections[i].position, s[5 + 2 * i]);
    }
    EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 3);
    EXPECT_EQ(s[4 + 2 * sections.size()], 3u);
    if (old) {
      EXPECT_EQ(m.headerCounts[kHeaderUvSets], 2);  // none stored: two made
    }
  }

  void ExpectPreparedSceneBack(bool old);

  std::u16string ScratchFile(const char16_t* name) { return dir_.File(name); }

  ScopedSceneFile saver;
  ScopedSceneFile reader;
  SceneFileHeader header = {};
  std::string targetBytes;

 private:
  char16_t savedDirectory_[1024];
  ScratchDir dir_;
  std::u16string target_;
  char16_t sceneDirectory_[kNameCapacity] = {};
};

// Version 31: every section as the reader gives it back.
TEST_F(SaveRoundTrip, CurrentVersion) {
  SaveAndLoad(false);
  ExpectHeadersCountsAndOffsets(false);
  const SceneModel& in = saver.model;
  const SceneModel& back = reader.model;
  EXPECT_EQ(back.version, 31);

  // Lights: tag 1600, reserved0 0 and reserved1 1 whatever the model holds.
  ASSERT_EQ(back.lightCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    const ModelLight& a = back.lights[i];
    const ModelLight& e = in.lights[i];
    EXPECT_EQ(Wide(a.name), Wide(e.name));
    EXPECT_EQ(a.tag, 1600);
    EXPECT_EQ(a.kind, e.kind);
    ExpectSameTransform(a.transform, e.transform);
    EXPECT_EQ(a.innerConeAngle, e.innerConeAngle);
    EXPECT_EQ(a.outerConeAngle, e.outerConeAngle);
    EXPECT_EQ(a.reserved0, 0.0f);
    EXPECT_EQ(a.reserved1, 1.0f);
    EXPECT_EQ(a.intensity, e.intensity);
    ExpectSameColor(a.color, e.color);
    EXPECT_EQ(a.reserved2, e.reserved2);
    EXPECT_EQ(a.reserved3, e.reserved3);
  }
  // The camera: tag 0.
  ASSERT_EQ(back.cameraCount, 1);
  EXPECT_EQ(Wide(back.cameras[0].name), u"Cam");
  EXPECT_EQ(back.cameras[0].tag, 0);
  EXPECT_EQ(back.cameras[0].kind, 1);
  ExpectSameTransform(back.cameras[0].transform, in.cameras[0].transform);
  EXPECT_EQ(back.cameras[0].fieldOfView, 45.0f);
  EXPECT_EQ(back.cameras[0].nearClip, 0.125f);
  EXPECT_EQ(back.cameras[0].farClip, 1000.0f);

  // Materials: the 92-byte block; the empty layer slot is left out and the
  // count says nine; texture names without their directories.
  ASSERT_EQ(back.materialCount, 2);
  const ModelMaterial& wood = back.materials[0];
  EXPECT_EQ(Wide(wood.name), u"Wood");
  EXPECT_EQ(std::memcmp(&wood.reserved0, &in.materials[0].reserved0, 92), 0);
  ASSERT_EQ(wood.layerCount, 9);
  const int32_t slots[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};  // slot 7 is empty
  for (int32_t j = 0; j < 9; ++j) {
    SCOPED_TRACE(testing::Message() << "layer " << j);
    const MaterialLayer& a = *wood.layers[j];
    const MaterialLayer& e = *in.materials[0].layers[slots[j]];
    EXPECT_EQ(a.key, e.key);
    EXPECT_EQ(a.kind, e.kind);
    EXPECT_EQ(a.flags, e.flags);
    for (int v = 0; v < 3; ++v) ExpectSameVec3(a.layerTransform[v], e.layerTransform[v]);
  }
  const MaterialLayer::Body* b[10];
  for (int32_t j = 0; j < 9; ++j) b[slots[j]] = &wood.layers[j]->body;
  EXPECT_EQ(Wide(b[0]->file.fileName), Texture("wood.png"));
  EXPECT_EQ(b[0]->file.reserved0, 11);
  EXPECT_EQ(b[0]->file.reserved1, 1.5f);
  EXPECT_EQ(b[0]->file.reserved2, 2.5f);
  EXPECT_EQ(Wide(b[1]->kind2.fileName), Texture("bump.tga"));
  EXPECT_EQ(std::memcmp(&b[1]->kind2.reserved0, &in.materials[0].layers[1]->body.kind2.reserved0, 28), 0);
  EXPECT_EQ(Wide(b[2]->kind3.fileName), Texture("spec.jpg"));
  EXPECT_EQ(b[2]->kind3.reserved3, 33);
  ASSERT_EQ(b[3]->kind4.entryCount, 2);
  EXPECT_EQ(Wide(b[3]->kind4.entries[0].name), Texture("entry0.png"));
  EXPECT_EQ(b[3]->kind4.entries[0].reserved0, 40);
  EXPECT_EQ(b[3]->kind4.entries[0].reserved1, 41);
  EXPECT_EQ(b[3]->kind4.entries[0].reserved2, 4.5f);
  EXPECT_EQ(Wide(b[3]->kind4.entries[1].name), Texture("entry1.png"));
  EXPECT_EQ(b[3]->kind4.entries[1].reserved2, 1.0f);
  const char* six[] = {"front.bmp", "", "", "up.bmp", "", "down.bmp"};  // empty: the directory
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Wide(b[4]->kind5.fileNames[k]), Texture(six[k]));
  EXPECT_EQ(Wide(b[5]->named.fileName), Texture("six.png"));
  EXPECT_EQ(b[5]->named.reserved0, 66);
  EXPECT_EQ(Wide(b[6]->named.fileName), Texture("seven.png"));
  EXPECT_EQ(b[6]->named.reserved0, 67);
  const ModelMaterial& metal = back.materials[1];
  EXPECT_EQ(Wide(metal.name), u"Metal");
  EXPECT_EQ(metal.reserved0, 4);
  EXPECT_EQ(metal.layerCount, 0);

  // Groups: parent -1 and the identity placement with a zero rotation.
  ASSERT_EQ(back.groupCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Wide(back.groups[i].name), Wide(in.groups[i].name));
    EXPECT_EQ(back.groups[i].reserved, 0);
    EXPECT_EQ(back.groups[i].parent, -1);
    ExpectSameTransform(back.groups[i].transform, WrittenNodeTransform({0, 0, 0}, {1, 1, 1}, {0, 0, 0, 0}));
  }

  ExpectSameVertices(back, in, true, true);
  EXPECT_EQ(back.edgeCount, 0);

  // Two UV sets of one entry per corner (3 + 4 + 3), each the value its
  // corner names in the mesh's set; a missing or outside index gives 0, 0.
  ASSERT_EQ(back.uvSetCount, 2);
  const float u0[] = {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 0.25f, 0.5f};
  const float u1[] = {1.25f, 1.125f, 1, 1.75f, 0, 0, 1.375f, 1.5f, 1.25f, 1.875f};
  const float v0[] = {1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.75f, 0.5f};
  const float v1[] = {0.75f, 0.875f, 1, 0.25f, 0, 0, 0.625f, 0.5f, 0.75f, 0.125f};
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(testing::Message() << "UV set " << k);
    const UvSet& set = back.uvSets[k];
    EXPECT_EQ(Narrow(set.name), k == 0 ? "UVSet0" : "UVSet1");
    ASSERT_EQ(set.coordCount, 10);
    EXPECT_EQ(set.edgeCount, 0);
    for (int32_t r = 0; r < 10; ++r) {
      EXPECT_EQ(set.coords[r].reserved, 0u);
      EXPECT_EQ(set.coords[r].u, (k == 0 ? u0 : u1)[r]) << r;
      EXPECT_EQ(set.coords[r].v, (k == 0 ? v0 : v1)[r]) << r;
    }
  }

  // The mesh: corners and running UV indices in both channels.
  ASSERT_EQ(back.meshCount, 1);
  const ModelMesh& mesh = back.meshes[0];
  ASSERT_EQ(mesh.polygonCount, 3);
  int32_t running = 0;
  for (int32_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(testing::Message() << "polygon " << p);
    const ModelPolygon& a = mesh.polygons[p];
    const ModelPolygon& e = in.meshes[0].polygons[p];
    ASSERT_EQ(a.cornerCount, e.cornerCount);
    EXPECT_EQ(a.group, e.group);
    EXPECT_EQ(a.material, e.material);
    EXPECT_EQ(a.reserved, e.reserved);
    for (int32_t c = 0; c < a.cornerCount; ++c) {
      EXPECT_EQ(a.cornerVertices[c], e.cornerVertices[c]);
      EXPECT_EQ(a.cornerEdges[c], -1);
      for (int32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(a.uvChannels[k].uvIndices[c], running + c);
        EXPECT_EQ(a.uvChannels[k].uvEdgeIndices[c], -1);
      }
    }
    running += a.cornerCount;
  }

  // Bones: unit axes, identity matrix and extra 0 around the bone's own
  // origin, scale and rotation.
  ExpectBones(back, in, true);
  ExpectSameAnimations(back, in);
}

// Version 9: no lights or cameras, groups by name, one mesh per group, the
// older material form.
TEST_F(SaveRoundTrip, OldVersion) {
  SaveAndLoad(true);
  ExpectHeadersCountsAndOffsets(true);
  const SceneModel& in = saver.model;
  const SceneModel& back = reader.model;
  EXPECT_EQ(back.version, 9);
  EXPECT_EQ(back.lightCount, 0);
  EXPECT_EQ(back.cameraCount, 0);

  // Materials in the older form: the body's first word becomes the flags
  // (1, or the presence mask of kinds 4 and 5); kinds 0 and 9 keep the head's
  // flags with 0x310000.
  ASSERT_EQ(back.materialCount, 2);
  const ModelMaterial& wood = back.materials[0];
  EXPECT_EQ(std::memcmp(&wood.reserved0, &in.materials[0].reserved0, 92), 0);
  ASSERT_EQ(wood.layerCount, 9);
  const int32_t slots[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
  const uint32_t flags[] = {1, 1, 1, 3, 0x29, 1, 1, 0x310108, 0x310109};
  for (int32_t j = 0; j < 9; ++j) {
    SCOPED_TRACE(testing::Message() << "layer " << j);
    EXPECT_EQ(wood.layers[j]->key, 10 + slots[j]);
    EXPECT_EQ(wood.layers[j]->flags, flags[j]);
  }
  EXPECT_EQ(Wide(wood.layers[0]->body.file.fileName), Texture("wood.png"));
  EXPECT_EQ(wood.layers[0]->body.file.reserved1, 1.5f);
  EXPECT_EQ(wood.layers[1]->body.kind2.reserved6, 26);
  EXPECT_EQ(wood.layers[2]->body.kind3.reserved3, 33);
  // Kind 4: three entries, the missing third with an empty name and 0, 0, 1.
  const EntryLayerBody& entries = wood.layers[3]->body.kind4;
  ASSERT_EQ(entries.entryCount, 3);
  EXPECT_EQ(Wide(entries.entries[0].name), Texture("entry0.png"));
  EXPECT_EQ(Wide(entries.entries[1].name), Texture("entry1.png"));
  EXPECT_EQ(Wide(entries.entries[2].name), Texture(""));  // the scene directory
  const int32_t r0[] = {40, 42, 0}, r1[] = {41, 0, 0};
  const float r2[] = {4.5f, 1.0f, 1.0f};
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(entries.entries[e].reserved0, r0[e]);
    EXPECT_EQ(entries.entries[e].reserved1, r1[e]);
    EXPECT_EQ(entries.entries[e].reserved2, r2[e]);
  }
  EXPECT_EQ(Wide(wood.layers[4]->body.kind5.fileNames[0]), Texture("front.bmp"));
  EXPECT_EQ(Wide(wood.layers[4]->body.kind5.fileNames[5]), Texture("down.bmp"));
  EXPECT_EQ(Wide(wood.layers[5]->body.named.fileName), Texture("six.png"));

  // Groups by name; one mesh block per group, group 0 holding polygons 0 and
  // 2, group 1 polygon 1; UV values in running corner order.
  ASSERT_EQ(back.groupCount, 2);
  EXPECT_EQ(Wide(back.groups[1].name), u"Head");
  EXPECT_EQ(back.groups[1].parent, 0);
  ExpectSameVertices(back, in, true, true);
  ASSERT_EQ(back.meshCount, 2);
  const int32_t order[2][2] = {{0, 2}, {1, -1}};
  const float u0[] = {0, 0.125f, 0.25f, 0.875f, 0.25f, 0.5f, 0.375f, 0.5f, 0.625f, 0.75f};
  const float u1[] = {1.25f, 1.125f, 1, 1.5f, 1.25f, 1.875f, 1.75f, 0, 0, 1.375f};
  int32_t running = 0;
  for (int32_t j = 0; j < 2; ++j) {
    const ModelMesh& mesh = back.meshes[j];
    ASSERT_EQ(mesh.polygonCount, j == 0 ? 2 : 1);
    for (int32_t i = 0; i < mesh.polygonCount; ++i) {
      SCOPED_TRACE(testing::Message() << "block " << j << " polygon " << i);
      const ModelPolygon& a = mesh.polygons[i];
      const ModelPolygon& e = in.meshes[0].polygons[order[j][i]];
      EXPECT_EQ(a.group, j);
      EXPECT_EQ(a.material, e.material);
      EXPECT_EQ(a.reserved, e.reserved);
      ASSERT_EQ(a.cornerCount, e.cornerCount);
      for (int32_t c = 0; c < a.cornerCount; ++c) {
        EXPECT_EQ(a.cornerVertices[c], e.cornerVertices[c]);
        EXPECT_EQ(a.uvChannels[0].uvIndices[c], running + c);
        EXPECT_EQ(back.uvSets[0].coords[running + c].u, u0[running + c]);
        EXPECT_EQ(back.uvSets[1].coords[running + c].u, u1[running + c]);
      }
      running += a.cornerCount;
    }
  }

  // Bones: origin, rotation, scale and colour.
  ExpectBones(back, in, false);
  ExpectSameAnimations(back, in);
}

// A scene as the exporter leaves it, prepared for saving and saved: what the
// reader gives back is the prepared model.
void SaveRoundTrip::ExpectPreparedSceneBack(bool old) {
  SaveAndLoad(old, [](SceneModel& model) {
    BuildExportedScene(model);
    model.PrepareForSave();
  });
  if (HasFatalFailure()) return;
  ExpectHeadersCountsAndOffsets(old);
  const SceneModel& in = saver.model;
  const SceneModel& back = reader.model;
  // The preparation made one mesh and one group per former mesh, and moved
  // every vertex into the scene list.
  ASSERT_EQ(in.meshCount, 1);
  ASSERT_EQ(back.groupCount, 2);
  EXPECT_EQ(Wide(back.groups[0].name), u"Hull");
  EXPECT_EQ(Wide(back.groups[1].name), u"Fin");
  ExpectSameVertices(back, in, true, true);
  ExpectPolygons(back, in, old);
  ExpectBones(back, in, !old);
  ExpectSameAnimations(back, in);
  ASSERT_EQ(back.materialCount, 1);
  EXPECT_EQ(Wide(back.materials[0].layers[0]->body.file.fileName), Texture("paint.png"));
}

TEST_F(SaveRoundTrip, PreparedSceneAsVersion31) { ExpectPreparedSceneBack(false); }

// The packing writes a zlib stream with the header 78 9C (level 6). The same
// inner file packed by zlib's own compress, as older saves were, loads into
// the same model.
TEST_F(SaveRoundTrip, StreamsOfTheWritersPackingAndOfZlibLoadAlike) {
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    saver.model.Clear();
    SaveAndLoad(old);
    const uint32_t offset = header.slots[5];
    ASSERT_GT(targetBytes.size(), offset + 2);
    EXPECT_EQ(uint8_t(targetBytes[offset]), 0x78);
    EXPECT_EQ(uint8_t(targetBytes[offset + 1]), 0x9C);
    std::string inner(header.slots[3], '\0');
    uLongf innerLength = uLongf(inner.size());
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(inner.data()), &innerLength,
                   reinterpret_cast<const Bytef*>(targetBytes.data()) + offset, uLong(targetBytes.size() - offset)),
        Z_OK);
    std::string zlibStream(compressBound(uLong(inner.size())), '\0');
    uLongf streamLength = uLongf(zlibStream.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibStream.data()), &streamLength,
                       reinterpret_cast<const Bytef*>(inner.data()), uLong(inner.size())),
              Z_OK);
    zlibStream.resize(streamLength);
    const std::u16string zlibPacked = ScratchFile(u"zlib.tvx");
    ASSERT_TRUE(WriteBytes(zlibPacked, targetBytes.substr(0, offset) + zlibStream));
    ScopedSceneFile other;
    ASSERT_EQ(other.Load(zlibPacked.c_str()), 1);
    ExpectPolygons(other.model, saver.model, old);
    ExpectPolygons(reader.model, saver.model, old);
    ExpectSameVertices(other.model, reader.model, true, true);
    ExpectSameAnimations(other.model, reader.model);
  }
}
TEST_F(SaveRoundTrip, PreparedSceneAsVersion9) { ExpectPreparedSceneBack(true); }

// A scene whose unpacked body is several MiB in each of its large sections
// (vertices, UV values, polygons), so that the load gives the body's pages
// back while it reads, several times in every section: one group, every
// vertex in the scene list, one mesh of triangles over vertices 3p to 3p + 2
// with UV indices alike.
void BuildLargeScene(SceneModel& model) {
  constexpr int32_t kTriangles = 40000;
  ASSERT_EQ(model.AllocGroups(1), 1);
  ASSERT_EQ(model.AllocVertices(3 * kTriangles), 1);
  for (int32_t v = 0; v < model.vertexCount; ++v) {
    model.vertices[v].position = {float(v), float(v % 7), float(v % 11)};
  }
  ModelMesh* mesh = model.AddMesh();
  ASSERT_TRUE(mesh && mesh->AllocUvSets(2) && mesh->AllocPolygons(kTriangles));
  for (int32_t k = 0; k < 2; ++k) {
    ASSERT_EQ(mesh->uvSets[k].AllocCoords(3 * kTriangles), 1);
    for (int32_t c = 0; c < 3 * kTriangles; ++c) mesh->uvSets[k].coords[c] = {0, float(c), float(k + c % 5)};
  }
  for (int32_t p = 0; p < kTriangles; ++p) {
    ModelPolygon& polygon = mesh->polygons[p];
    ASSERT_EQ(polygon.AllocCorners(3), 1);
    polygon.group = 0;
    for (int32_t c = 0; c < 3; ++c) {
      polygon.cornerVertices[c] = 3 * p + c;
      polygon.uvChannels[0].uvIndices[c] = 3 * p + c;
      polygon.uvChannels[1].uvIndices[c] = 3 * p + c;
    }
  }
}

TEST_F(SaveRoundTrip, LargeBodyReadsBackWhole) {
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    saver.model.Clear();
    SaveAndLoad(old, BuildLargeScene);
    if (HasFatalFailure()) return;
    EXPECT_GT(header.slots[3], 4 * SceneFile::kGiveBackStep);
    ExpectSameVertices(reader.model, saver.model, true, true);
    ExpectPolygons(reader.model, saver.model, old);
  }
}

}  // namespace
