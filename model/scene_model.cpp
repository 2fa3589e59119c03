// Lights, cameras, groups, bones, animations with tracks and keys, the
// lookups and the clearing of a whole model.
#include "model/scene_model.h"

#include "model/counted_array.h"
#include "platform/platform.h"

namespace {

// The 4x4 identity, with elements 0, 5, 10 and 15 set; Reset gives it to a bone's local, global
// and inverse global matrices.
constexpr Mat4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// An appended light or camera: the reset placement, but rotation all 0.
void ResetWithoutRotation(NodeTransform& transform) {
  // Reset gives the identity rotation (0, 0, 0, 1); overwriting it afterwards leaves appended
  // lights and cameras with an all-zero quaternion, unlike bones, whose Reset keeps w = 1.
  transform.Reset();
  transform.rotation = {0, 0, 0, 0};
}

// Defaults for AddLight only; AllocLights passes NoDefaults, so lights made there stay all zero.
// The unnamed parameter is the entry index, which these defaults ignore.
void LightDefaults(ModelLight& light, int32_t) {
  light.tag = 1600;
  light.kind = 1;
  ResetWithoutRotation(light.transform);
  light.innerConeAngle = 10;
  light.outerConeAngle = 20;
  light.reserved1 = 1.0f;
  light.intensity = 1.0f;
  light.color = {1, 1, 1, 1};
  light.reserved2 = 2.0f;
  light.reserved3 = 8.0f;
}

void CameraDefaults(ModelCamera& camera, int32_t) {
  ResetWithoutRotation(camera.transform);
  camera.fieldOfView = 45;
  camera.nearClip = 1;
  camera.farClip = 1000;
}

void GroupName(ModelGroup& group, int32_t i) {
  // FormatIndexedName writes straight into the wide half (index 0 gives "TVXGroup0"); SetWide on
  // that same buffer then cuts it again and derives the narrow half, which works despite the
  // overlap because CopyWideName uses memmove.
  FormatIndexedName(group.name.wide, u"TVXGroup", i);
  group.name.SetWide(group.name.wide);
}

void BoneDefaults(ModelBone& bone, int32_t) { bone.Reset(); }

void AnimationDefaults(ModelAnimation& animation, int32_t) {
  animation.name.SetNarrow("DefaultAnim");
  animation.endFrame = 30;
  animation.frameRate = 30;
}

// Rotation keys start at the identity quaternion and scale keys at unit scale, so a key left
// untouched after AllocRotationKeys or AllocScaleKeys adds no rotation and no scaling.
void RotationKeyDefaults(RotationKey& key, int32_t) { key.rotation = {0, 0, 0, 1}; }
void ScaleKeyDefaults(ScaleKey& key, int32_t) { key.scale = {1, 1, 1}; }

}  // namespace

// ---- records --------------------------------------------------------------

void ModelBone::Reset() {
  flags = 0;
  name.SetWide(u"");
  key = 0;
  isJoint = 0;
  // -1 marks a root; AddBone overwrites it afterwards with the caller's parent.
  parent = -1;
  transform.origin = {0, 0, 0};
  transform.scale = {1, 1, 1};
  transform.rotation = {0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) hostMatrix[i] = (i == 3 || i == 7 || i == 11) ? 1.0 : 0.0;
  color = {1, 1, 1, 1};
  localMatrix = kIdentity;
  globalMatrix = kIdentity;
  inverseGlobalMatrix = kIdentity;
  weightedVertexCount = 0;
  length = 0;
}

// Members own no memory, so NoRelease frees only the array itself.
void ModelGroup::FreeMembers() { FreeArray(memberCount, members, NoRelease{}); }

int ModelGroup::AllocMembers(int32_t n) { return AllocArray(memberCount, members, n, NoRelease{}, NoDefaults{}); }

int AnimTrack::AllocPositionKeys(int32_t n) {
  return AllocArray(positionKeyCount, positionKeys, n, NoRelease{}, NoDefaults{});
}
int AnimTrack::AllocRotationKeys(int32_t n) {
  return AllocArray(rotationKeyCount, rotationKeys, n, NoRelease{}, RotationKeyDefaults);
}
int AnimTrack::AllocScaleKeys(int32_t n) {
  return AllocArray(scaleKeyCount, scaleKeys, n, NoRelease{}, ScaleKeyDefaults);
}

PositionKey* AnimTrack::AddPositionKey(float time, Vec3f position) {
  PositionKey* key = AppendToArray(positionKeyCount, positionKeys, NoDefaults{});
  if (key) *key = {time, position};
  return key;
}
RotationKey* AnimTrack::AddRotationKey(float time, Quatf rotation) {
  RotationKey* key = AppendToArray(rotationKeyCount, rotationKeys, NoDefaults{});
  if (key) *key = {time, rotation};
  return key;
}
ScaleKey* AnimTrack::AddScaleKey(float time, Vec3f scale) {
  ScaleKey* key = AppendToArray(scaleKeyCount, scaleKeys, NoDefaults{});
  if (key) *key = {time, scale};
  return key;
}

void AnimTrack::FreePositionKeys() { FreeArray(positionKeyCount, positionKeys, NoRelease{}); }
void AnimTrack::FreeRotationKeys() { FreeArray(rotationKeyCount, rotationKeys, NoRelease{}); }
void AnimTrack::FreeScaleKeys() { FreeArray(scaleKeyCount, scaleKeys, NoRelease{}); }

void AnimTrack::FreeAllKeys() {
  FreePositionKeys();
  FreeRotationKeys();
  FreeScaleKeys();
}

int ModelAnimation::AllocTracks(int32_t n) {
  // The release function frees the keys of each old track, so reallocating does not leak keys; the
  // new tracks start without keys.
  return AllocArray(trackCount, tracks, n, &AnimTrack::FreeAllKeys, NoDefaults{});
}
AnimTrack* ModelAnimation::AddTrack() { return AppendToArray(trackCount, tracks, NoDefaults{}); }
void ModelAnimation::FreeTracks() { FreeArray(trackCount, tracks, &AnimTrack::FreeAllKeys); }

// ---- the model's arrays ---------------------------------------------------

int SceneModel::AllocLights(int32_t n) { return AllocArray(lightCount, lights, n, NoRelease{}, NoDefaults{}); }
int SceneModel::AllocCameras(int32_t n) { return AllocArray(cameraCount, cameras, n, NoRelease{}, NoDefaults{}); }
int SceneModel::AllocGroups(int32_t n) {
  // GroupName as defaults names each new group by its index; FreeMembers releases the member lists
  // of the groups being replaced.
  return AllocArray(groupCount, groups, n, &ModelGroup::FreeMembers, GroupName);
}
int SceneModel::AllocBones(int32_t n) { return AllocArray(boneCount, bones, n, NoRelease{}, BoneDefaults); }
int SceneModel::AllocAnimations(int32_t n) {
  return AllocArray(animationCount, animations, n, &ModelAnimation::FreeTracks, AnimationDefaults);
}

ModelLight* SceneModel::AddLight() { return AppendToArray(lightCount, lights, LightDefaults); }
ModelCamera* SceneModel::AddCamera() { return AppendToArray(cameraCount, cameras, CameraDefaults); }

ModelGroup* SceneModel::AddGroup(const char16_t* name) {
  // A null name is rejected before anything is appended, so the group count stays unchanged.
  if (!name) return nullptr;
  char16_t copy[kNameCapacity];  // the name may lie in the array that moves
  CopyWideName(copy, name);
  // NoDefaults: the group gets no "TVXGroup" name, only the copied one, cut to 259 units.
  ModelGroup* group = AppendToArray(groupCount, groups, NoDefaults{});
  if (group) group->name.SetWide(copy);
  return group;
}

ModelBone* SceneModel::AddBone(int32_t parent) {
  ModelBone* bone = AppendToArray(boneCount, bones, BoneDefaults);
  // The parent is stored as given; ComputeBoneMatrices treats a parent beyond the list or equal to
  // the bone itself as none.
  if (bone) bone->parent = parent;
  return bone;
}

ModelAnimation* SceneModel::AddAnimation() { return AppendToArray(animationCount, animations, AnimationDefaults); }

void SceneModel::FreeLights() { FreeArray(lightCount, lights, NoRelease{}); }
void SceneModel::FreeCameras() { FreeArray(cameraCount, cameras, NoRelease{}); }
void SceneModel::FreeGroups() { FreeArray(groupCount, groups, &ModelGroup::FreeMembers); }
void SceneModel::FreeBones() { FreeArray(boneCount, bones, NoRelease{}); }
// Animations release their tracks, and tracks their keys, so freeing the animation array frees all
// three levels.
void SceneModel::FreeAnimations() { FreeArray(animationCount, animations, &ModelAnimation::FreeTracks); }

int32_t SceneModel::FindBoneByKey(uint64_t key) { return FindByKey(boneCount, bones, key); }
int32_t SceneModel::FindMaterialByKey(uint64_t key) { return FindByKey(materialCount, materials, key); }

int32_t SceneModel::FindMaterialByName(const char16_t* name) const {
  if (!name || !materials) return -1;
  for (int32_t i = 0; i < materialCount; ++i) {
    // CompareNoCase returns 0 on a match; with names differing only in case, such as "Wood" and
    // "WOOD", the earlier material wins.
    if (plat::CompareNoCase(materials[i].name.wide, name) == 0) return i;
  }
  return -1;
}

void SceneModel::Clear() {
  FreeLights();
  FreeCameras();
  FreeGroups();
  FreeBones();
  FreeMaterials();
  FreeVertices();
  FreeEdges();
  FreeUvSets();
  FreeAnimations();
  FreeMeshes();
  for (int32_t& count : headerCounts) count = 0;
  cornerTotal = 0;
}
