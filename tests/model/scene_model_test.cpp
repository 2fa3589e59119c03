/*
 * Checks SceneModel's counted arrays, the defaults its records receive, animation tracks and keys,
 * and the lookups by key and by name. kModelArrays wraps the alloc, the optional append, the count
 * and the pointer of ten arrays in lambdas, so each array-level test runs the same checks over all
 * of them. Alloc replaces an array, refuses sizes below 1 and leaves nothing after a failure. Add
 * appends one record and leaves the array as it was when it fails. Clear frees everything but
 * keeps the version and the stored positions.
 */
#include "model/scene_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using Model = ScopedModel;

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

void ExpectName(const NameString& name, const char* ascii) {
  EXPECT_EQ(std::u16string(name.wide), Wide(ascii));
  EXPECT_STREQ(name.narrow, ascii);
}

// Compares every byte, so it passes only for memory that is entirely zero.
bool AllZero(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Indices 0, 5, 10 and 15 form the diagonal of a 4x4 matrix stored as 16 floats.
void ExpectIdentity(const Mat4f& m) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

void ExpectVec(const Vec3f& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void ExpectQuat(const Quatf& q, float x, float y, float z, float w) {
  EXPECT_EQ(q.x, x);
  EXPECT_EQ(q.y, y);
  EXPECT_EQ(q.z, z);
  EXPECT_EQ(q.w, w);
}

// One counted array of the model, seen through its operations.
struct ModelArray {
  const char* name;
  std::function<int(SceneModel&, int32_t)> alloc;
  std::function<const void*(SceneModel&)> append;  // null: the array has no append
  std::function<int32_t(const SceneModel&)> count;
  std::function<const void*(const SceneModel&)> items;
};

// appendExpr is inserted as given, either a lambda or nullptr. The other arguments name a member
// function or field of SceneModel.
#define MODEL_ARRAY(label, allocFn, appendExpr, countField, itemsField)       \
  ModelArray {                                                                \
    label, [](SceneModel& m, int32_t n) { return m.allocFn(n); }, appendExpr, \
        [](const SceneModel& m) { return m.countField; },                     \
        [](const SceneModel& m) -> const void* { return m.itemsField; }       \
  }

const ModelArray kModelArrays[] = {
    MODEL_ARRAY(
        "lights", AllocLights, [](SceneModel& m) -> const void* { return m.AddLight(); }, lightCount, lights),
    MODEL_ARRAY(
        "cameras", AllocCameras, [](SceneModel& m) -> const void* { return m.AddCamera(); }, cameraCount, cameras),
    MODEL_ARRAY(
        "groups", AllocGroups, [](SceneModel& m) -> const void* { return m.AddGroup(u"g"); }, groupCount, groups),
    MODEL_ARRAY(
        "bones", AllocBones, [](SceneModel& m) -> const void* { return m.AddBone(-1); }, boneCount, bones),
    MODEL_ARRAY(
        "animations", AllocAnimations, [](SceneModel& m) -> const void* { return m.AddAnimation(); }, animationCount,
        animations),
    MODEL_ARRAY(
        "materials", AllocMaterials, [](SceneModel& m) -> const void* { return m.AddMaterial(u"m"); }, materialCount,
        materials),
    MODEL_ARRAY(
        "meshes", AllocMeshes, [](SceneModel& m) -> const void* { return m.AddMesh(); }, meshCount, meshes),
    MODEL_ARRAY("vertices", AllocVertices, nullptr, vertexCount, vertices),
    MODEL_ARRAY("edges", AllocEdges, nullptr, edgeCount, edges),
    MODEL_ARRAY("uv sets", AllocUvSets, nullptr, uvSetCount, uvSets),
};

TEST(ModelArrays, AllocOfZeroOrLessIsRefusedAndKeepsTheOldArray) {
  for (const ModelArray& a : kModelArrays) {
    SCOPED_TRACE(a.name);
    Model m;
    ASSERT_EQ(a.alloc(m, 2), 1);
    const void* before = a.items(m);
    // Alloc of 0 or of a negative size answers 0 and leaves both the count of 2 and the pointer
    // unchanged.
    EXPECT_EQ(a.alloc(m, 0), 0);
    EXPECT_EQ(a.alloc(m, -3), 0);
    EXPECT_EQ(a.count(m), 2);
    EXPECT_EQ(a.items(m), before);
  }
}

TEST(ModelArrays, FailedAllocLeavesTheArrayAbsent) {
  for (const ModelArray& a : kModelArrays) {
    SCOPED_TRACE(a.name);
    Model m;
    ASSERT_EQ(a.alloc(m, 2), 1);
    FailAllocation fail(1);
    // A failing Alloc still drops the old array of two, so the count becomes 0 and the pointer
    // null.
    EXPECT_EQ(a.alloc(m, 4), 0);
    EXPECT_EQ(a.count(m), 0);
    EXPECT_EQ(a.items(m), nullptr);
  }
}

TEST(ModelArrays, AppendGrowsByOneAndAFailedAppendChangesNothing) {
  for (const ModelArray& a : kModelArrays) {
    if (!a.append) continue;
    SCOPED_TRACE(a.name);
    Model m;
    ASSERT_EQ(a.alloc(m, 2), 1);
    const void* before = a.items(m);
    {
      FailAllocation fail(1);
      // A failed append answers null and keeps the two existing records at the same address.
      EXPECT_EQ(a.append(m), nullptr);
    }
    EXPECT_EQ(a.count(m), 2);
    EXPECT_EQ(a.items(m), before);
    // Appending 38 more records checks that each append grows the count by exactly one.
    for (int32_t n = 3; n <= 40; ++n) {
      ASSERT_NE(a.append(m), nullptr);
      EXPECT_EQ(a.count(m), n);
    }
  }
}

TEST(ModelArrays, ClearFreesEveryArrayAndKeepsVersionAndPositions) {
  Model m;
  m.version = 31;
  m.lightPos = 77;
  m.meshPos = 99;
  m.cornerTotal = 12;
  // Clear resets headerCounts and cornerTotal but keeps the version and the two positions.
  for (int32_t& count : m.headerCounts) count = 5;
  for (const ModelArray& a : kModelArrays) ASSERT_EQ(a.alloc(m, 3), 1) << a.name;
  // Owned arrays below the model's own.
  ASSERT_EQ(m.groups[0].AllocMembers(2), 1);
  ASSERT_EQ(m.vertices[1].AllocWeights(2), 1);
  ASSERT_EQ(m.uvSets[0].AllocCoords(4), 1);
  ASSERT_EQ(m.uvSets[0].AllocEdges(4), 1);
  ASSERT_EQ(m.animations[0].AllocTracks(2), 1);
  ASSERT_EQ(m.animations[0].tracks[1].AllocRotationKeys(3), 1);
  ASSERT_EQ(m.materials[2].AllocLayers(2), 1);
  ASSERT_NE(m.materials[2].CreateLayer(0, 0, 4), nullptr);
  ASSERT_EQ(m.materials[2].layers[0]->AllocTextureEntries(2), 1);
  ASSERT_EQ(m.meshes[0].AllocPolygonsWithCorners(2), 1);
  ASSERT_EQ(m.meshes[0].AllocVertices(2), 1);
  ASSERT_EQ(m.meshes[0].vertices[0].AllocWeights(1), 1);

  // The nested arrays set up above mean Clear runs over records that own arrays of their own.
  m.Clear();
  for (const ModelArray& a : kModelArrays) {
    EXPECT_EQ(a.count(m), 0) << a.name;
    EXPECT_EQ(a.items(m), nullptr) << a.name;
  }
  for (int32_t count : m.headerCounts) EXPECT_EQ(count, 0);
  EXPECT_EQ(m.cornerTotal, 0);
  EXPECT_EQ(m.version, 31);
  EXPECT_EQ(m.lightPos, 77u);
  EXPECT_EQ(m.meshPos, 99u);

  Model empty;
  empty.version = 9;
  // Clearing a model that holds nothing keeps its version and leaves the arrays null.
  empty.Clear();
  EXPECT_EQ(empty.version, 9);
  EXPECT_EQ(empty.bones, nullptr);
  EXPECT_EQ(empty.boneCount, 0);
}

// ---- defaults ---------------------------------------------------------------

TEST(SceneModelDefaults, AllocatedGroupsAreNumberedFromZeroWithParentZero) {
  Model m;
  ASSERT_EQ(m.AllocGroups(3), 1);
  const char* names[] = {"TVXGroup0", "TVXGroup1", "TVXGroup2"};
  for (int i = 0; i < 3; ++i) {
    // Groups from Alloc are named TVXGroup plus their index, have parent 0 and have an all-zero
    // transform rather than a reset one.
    ExpectName(m.groups[i].name, names[i]);
    EXPECT_EQ(m.groups[i].parent, 0);
    EXPECT_TRUE(AllZero(&m.groups[i].transform, sizeof(NodeTransform)));
    EXPECT_EQ(m.groups[i].memberCount, 0);
  }
  ModelGroup* added = m.AddGroup(u"Body");
  ASSERT_NE(added, nullptr);
  ExpectName(added->name, "Body");
  EXPECT_EQ(added->parent, 0);
  // A null name refuses the append, so the count stays at the four groups made so far.
  EXPECT_EQ(m.AddGroup(nullptr), nullptr);
  EXPECT_EQ(m.groupCount, 4);
}

// A name taken from the array being appended to stays readable although the
// append moves the array.
TEST(SceneModelDefaults, NamesFromTheArrayThatGrows) {
  Model m;
  ASSERT_EQ(m.AllocGroups(1), 1);
  // The name passed points into groups[0], which the append may move, yet the new group still
  // reads TVXGroup0.
  ASSERT_NE(m.AddGroup(m.groups[0].name.wide), nullptr);
  ExpectName(m.groups[1].name, "TVXGroup0");
  ASSERT_EQ(m.AllocMaterials(1), 1);
  m.materials[0].name.SetWide(u"Oak");
  ASSERT_NE(m.AddMaterial(m.materials[0].name.wide), nullptr);
  ExpectName(m.materials[1].name, "Oak");
  ASSERT_EQ(m.AllocMeshes(1), 1);
  ModelMesh& mesh = m.meshes[0];
  ASSERT_EQ(mesh.AllocMaterialRefs(1), 1);
  CopyWideName(mesh.materialRefs[0].name, u"Pine");
  // The same holds for a material reference whose name is a char16_t array inside the very array
  // being appended to.
  ASSERT_NE(mesh.AddMaterialRef(mesh.materialRefs[0].name), nullptr);
  EXPECT_EQ(std::u16string(mesh.materialRefs[1].name), u"Pine");
}

TEST(SceneModelDefaults, AnimationsAreDefaultAnimFromFrameZeroToThirtyAtThirty) {
  Model m;
  // Alloc and Add give the same animation defaults.
  ASSERT_EQ(m.AllocAnimations(2), 1);
  ModelAnimation* added = m.AddAnimation();
  ASSERT_NE(added, nullptr);
  for (int i = 0; i < 3; ++i) {
    const ModelAnimation& a = m.animations[i];
    ExpectName(a.name, "DefaultAnim");
    EXPECT_EQ(a.startFrame, 0.0f);
    EXPECT_EQ(a.endFrame, 30.0f);
    EXPECT_EQ(a.frameRate, 30.0f);
    EXPECT_EQ(a.trackCount, 0);
    EXPECT_EQ(a.tracks, nullptr);
  }
}

// The reset placement with rotation (0, 0, 0, w): w is 1 after
// NodeTransform::Reset, 0 in an appended light or camera.
void ExpectResetTransform(const NodeTransform& t, float w) {
  ExpectVec(t.xAxis, 1, 0, 0);
  ExpectVec(t.yAxis, 0, 1, 0);
  ExpectVec(t.zAxis, 0, 0, 1);
  ExpectVec(t.origin, 0, 0, 0);
  ExpectVec(t.scale, 1, 1, 1);
  ExpectIdentity(t.matrix);
  ExpectQuat(t.rotation, 0, 0, 0, w);
  for (float e : t.extra) EXPECT_EQ(e, 0.0f);
}

TEST(SceneModelDefaults, AllocatedLightsAndCamerasAreAllZeroAppendedOnesAreNot) {
  Model m;
  ASSERT_EQ(m.AllocLights(1), 1);
  ASSERT_EQ(m.AllocCameras(1), 1);
  EXPECT_TRUE(AllZero(&m.lights[0], sizeof(ModelLight)));
  EXPECT_TRUE(AllZero(&m.cameras[0], sizeof(ModelCamera)));

  const ModelLight& light = *m.AddLight();
  EXPECT_EQ(light.tag, 1600);
  EXPECT_EQ(light.kind, 1);
  ExpectResetTransform(light.transform, 0);
  EXPECT_EQ(light.innerConeAngle, 10.0f);
  EXPECT_EQ(light.outerConeAngle, 20.0f);
  EXPECT_EQ(light.reserved0, 0.0f);
  EXPECT_EQ(light.reserved1, 1.0f);
  EXPECT_EQ(light.intensity, 1.0f);
  // The colour is checked only through the sum of its four components.
  EXPECT_EQ(light.color.r + light.color.g + light.color.b + light.color.a, 4.0f);
  EXPECT_EQ(light.reserved2, 2.0f);
  EXPECT_EQ(light.reserved3, 8.0f);
  ExpectName(light.name, "");

  const ModelCamera& camera = *m.AddCamera();
  EXPECT_EQ(camera.tag, 0);
  EXPECT_EQ(camera.kind, 0);
  ExpectResetTransform(camera.transform, 0);
  EXPECT_EQ(camera.fieldOfView, 45.0f);
  EXPECT_EQ(camera.nearClip, 1.0f);
  EXPECT_EQ(camera.farClip, 1000.0f);
}

void ExpectBoneDefaults(const ModelBone& bone, int32_t parent) {
  EXPECT_EQ(bone.flags, 0u);
  ExpectName(bone.name, "");
  EXPECT_EQ(bone.key, 0u);
  EXPECT_EQ(bone.isJoint, 0);
  EXPECT_EQ(bone.parent, parent);
  ExpectVec(bone.transform.origin, 0, 0, 0);
  ExpectVec(bone.transform.scale, 1, 1, 1);
  ExpectQuat(bone.transform.rotation, 0, 0, 0, 1);
  // hostMatrix holds 12 doubles, with 1 at positions 3, 7 and 11 and 0 elsewhere.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bone.hostMatrix[i], (i == 3 || i == 7 || i == 11) ? 1.0 : 0.0);
  EXPECT_EQ(bone.color.r + bone.color.g + bone.color.b + bone.color.a, 4.0f);
  ExpectIdentity(bone.localMatrix);
  ExpectIdentity(bone.globalMatrix);
  ExpectIdentity(bone.inverseGlobalMatrix);
  EXPECT_EQ(bone.weightedVertexCount, 0);
  EXPECT_EQ(bone.length, 0.0f);
}

TEST(SceneModelDefaults, BonesGetTheBoneDefaultsWithZeroAxesAndMatrix) {
  Model m;
  ASSERT_EQ(m.AllocBones(2), 1);
  // Allocated bones get parent -1, and appended ones get the parent passed in.
  ExpectBoneDefaults(m.bones[1], -1);
  const ModelBone& added = *m.AddBone(3);
  ExpectBoneDefaults(added, 3);
  // The bone defaults leave the axes, the transform matrix and extra alone, so an appended bone
  // has them all zero.
  ExpectVec(added.transform.xAxis, 0, 0, 0);
  EXPECT_TRUE(AllZero(&added.transform.matrix, sizeof(Mat4f)));
  EXPECT_TRUE(AllZero(added.transform.extra, sizeof added.transform.extra));
}

TEST(SceneModelDefaults, BoneResetKeepsAxesMatrixAndExtra) {
  Model m;
  ModelBone& bone = *m.AddBone(4);
  bone.transform.xAxis = {0, 2, 0};
  bone.transform.matrix.m[5] = 7;
  bone.transform.extra[2] = 9;
  bone.transform.origin = {1, 2, 3};
  bone.key = 55;
  bone.name.SetWide(u"Arm");
  // Reset restores every bone default, including parent -1, an empty name and key 0, but does not
  // touch the axes, the matrix or extra.
  bone.Reset();
  ExpectBoneDefaults(bone, -1);
  ExpectVec(bone.transform.xAxis, 0, 2, 0);
  EXPECT_EQ(bone.transform.matrix.m[5], 7.0f);
  EXPECT_EQ(bone.transform.extra[2], 9.0f);
}

TEST(SceneModelDefaults, NodeTransformReset) {
  NodeTransform t;
  // Filling with 0x7f bytes first means every field checked afterwards must have been written by
  // Reset.
  std::memset(&t, 0x7f, sizeof t);
  t.Reset();
  ExpectResetTransform(t, 1);
}

// ---- tracks and keys ----------------------------------------------------------

TEST(AnimTracks, KeyDefaultsAndAppendedValues) {
  // The braces value-initialise the track, so its counts and pointers start at zero before the
  // Alloc calls.
  AnimTrack t{};
  ASSERT_EQ(t.AllocPositionKeys(2), 1);
  ASSERT_EQ(t.AllocRotationKeys(2), 1);
  ASSERT_EQ(t.AllocScaleKeys(2), 1);
  // Position keys start all zero, while rotation keys start as identity and scale keys as (1, 1,
  // 1).
  EXPECT_TRUE(AllZero(t.positionKeys, 2 * sizeof(PositionKey)));
  EXPECT_EQ(t.rotationKeys[1].time, 0.0f);
  ExpectQuat(t.rotationKeys[1].rotation, 0, 0, 0, 1);
  ExpectVec(t.scaleKeys[1].scale, 1, 1, 1);

  PositionKey* p = t.AddPositionKey(0.5f, {1, 2, 3});
  RotationKey* r = t.AddRotationKey(0.25f, {0, 1, 0, 0});
  ScaleKey* s = t.AddScaleKey(2.0f, {2, 2, 2});
  ASSERT_TRUE(p && r && s);
  // Each Add goes after the two allocated keys, giving a count of 3.
  EXPECT_EQ(t.positionKeyCount, 3);
  EXPECT_EQ(p->time, 0.5f);
  ExpectVec(p->position, 1, 2, 3);
  EXPECT_EQ(r->time, 0.25f);
  ExpectQuat(r->rotation, 0, 1, 0, 0);
  EXPECT_EQ(s->time, 2.0f);
  ExpectVec(s->scale, 2, 2, 2);

  t.FreeAllKeys();
  EXPECT_EQ(t.positionKeyCount + t.rotationKeyCount + t.scaleKeyCount, 0);
  EXPECT_TRUE(!t.positionKeys && !t.rotationKeys && !t.scaleKeys);
}

TEST(AnimTracks, AppendingATrackKeepsTheKeysOfTheMovedTracks) {
  Model m;
  ModelAnimation& a = *m.AddAnimation();
  ASSERT_EQ(a.AllocTracks(2), 1);
  ASSERT_NE(a.tracks[1].AddRotationKey(1.0f, {0, 0, 1, 0}), nullptr);
  RotationKey* keys = a.tracks[1].rotationKeys;
  for (int i = 0; i < 10; ++i) {
    AnimTrack* added = a.AddTrack();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->positionKeyCount + added->rotationKeyCount + added->scaleKeyCount, 0);
  }
  EXPECT_EQ(a.trackCount, 12);
  // Ten appends move the tracks array, yet track 1 keeps the same key pointer, so its key array
  // itself stays where it was.
  EXPECT_EQ(a.tracks[1].rotationKeys, keys);
  ASSERT_EQ(a.tracks[1].rotationKeyCount, 1);
  ExpectQuat(a.tracks[1].rotationKeys[0].rotation, 0, 0, 1, 0);
}

// ---- lookups ----------------------------------------------------------------

TEST(SceneModelLookups, BonesAndMaterialsByKey) {
  Model m;
  // Bones and materials get keys 0, 40, 41 and 40 at indices 0 to 3.
  const uint64_t keys[] = {0, 40, 41, 40};
  for (uint64_t key : keys) {
    m.AddBone(-1)->key = key;
    m.AddMaterial(u"x")->key = key;
  }
  struct Case {
    uint64_t key;
    int32_t index;
  } cases[] = {{0, -1}, {40, 1}, {41, 2}, {42, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(m.FindBoneByKey(c.key), c.index);
    EXPECT_EQ(m.FindMaterialByKey(c.key), c.index);
  }
  Model empty;
  EXPECT_EQ(empty.FindBoneByKey(40), -1);
  EXPECT_EQ(empty.FindMaterialByKey(40), -1);
}

TEST(SceneModelLookups, MaterialsByNameIgnoreCase) {
  Model m;
  EXPECT_EQ(m.FindMaterialByName(u"Brick"), -1);
  m.AddMaterial(u"Stone");
  m.AddMaterial(u"Brick");
  m.AddMaterial(u"brick");
  // Matching ignores case and returns the first match, so BRICK finds index 1 rather than 2. A
  // prefix is no match, and null gives -1.
  EXPECT_EQ(m.FindMaterialByName(u"BRICK"), 1);
  EXPECT_EQ(m.FindMaterialByName(u"stone"), 0);
  EXPECT_EQ(m.FindMaterialByName(u"Bric"), -1);
  EXPECT_EQ(m.FindMaterialByName(nullptr), -1);
}

// The exporter's pattern: append, set the key, look up earlier ones.
TEST(SceneModelLookups, KeysSetAfterAppendingAreFound) {
  Model m;
  for (uint64_t id = 1; id <= 2000; ++id) {
    ModelBone* bone = m.AddBone(-1);
    bone->key = id;
    // Bone index i gets key i + 1, so key id / 2 lies at index id / 2 - 1. For key 6 that is key
    // 3, at index 2.
    if (id > 1) bone->parent = m.FindBoneByKey(id / 2);
  }
  for (int32_t i = 1; i < 2000; ++i) EXPECT_EQ(m.bones[i].parent, int32_t((i + 1) / 2 - 1));
  m.bones[5].Reset();
  // Reset sets bone 5's key to 0, so key 6 is not found until bone 7 takes it. Lookups follow the
  // keys as they are at the time of the call.
  EXPECT_EQ(m.FindBoneByKey(6), -1);
  m.bones[7].key = 6;
  EXPECT_EQ(m.FindBoneByKey(6), 7);
}

}  // namespace
