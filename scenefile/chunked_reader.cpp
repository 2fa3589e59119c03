// The chunked reader of version 34: header, packing, directory, the two
// passes over the scene chunks and the model arrays between them.
#include <algorithm>
#include <iterator>

#include "model/counted_array.h"
#include "platform/platform.h"
#include "scenefile/chunked_internal.h"
#include "scenefile/scene_file.h"

namespace {

// Levels of packing the reader unpacks; a file packed more often is refused.
constexpr int kMaxPackingLevels = 4;

// Lights, cameras, groups, bones and materials hold the records of section
// files of version 31 and later, which the version selects; the record
// readers take it from this header. Texture names are resolved as in files
// of version 33 and later.
constexpr SceneFileHeader kRecordForm{{0, kChunkedVersion}};

// The scene chunk tags in the order of the directory table.
constexpr ChunkTag kDirectoryTags[kChunkDirectorySlots] = {kChunkLights,        kChunkCameras,    kChunkMaterials,
                                                           kChunkEmbeddedFiles, kChunkGroups,     kChunkMeshes,
                                                           kChunkBones,         kChunkAnimations, kChunkMetaStrings};

// The meta strings: n strings read and dropped; n becomes their entry.
int MetaStringChunk(SceneFile& file) {
  int32_t n = 0;
  if (!file.ReadI32(n)) return Refuse(file, "metastrings.count");
  NameString scratch;
  for (int32_t i = 0; i < n; ++i) {
    if (!file.ReadString(scratch)) return Refuse(file, "metastring");
  }
  file.model.headerCounts[kHeaderMetaStrings] = n;
  return 1;
}

// Steps over the directory chunk at the cursor: its payload in steps of 8
// bytes, none of which may end beyond the data.
int SkipDirectory(SceneFile& file) {
  uint32_t tag = 0;
  uint32_t length = 0;
  if (!file.Fits(8) || !file.ReadU32(tag) || !file.ReadU32(length)) return Refuse(file, "directory.head");
  if (tag != kChunkDirectory) return Refuse(file, "directory.tag");
  const uint64_t end = uint64_t(file.cursor) + (uint64_t(length) + 7) / 8 * 8;
  if (end > file.size) return Refuse(file, "directory.length");
  file.cursor = uint32_t(end);
  return 1;
}

// The tracks AllocateTracks will make, added to the load's plan: 0 when they
// pass its budget.
int PlanTracks(SceneFile& file) {
  const SceneModel& m = file.model;
  const int32_t bones = m.headerCounts[kHeaderBones];
  const int32_t animations = m.headerCounts[kHeaderAnimations];
  if (bones <= 0 || animations <= 0) return 1;
  return Check(file, ModelBudgetPlan(uint64_t(animations) * uint64_t(bones) * sizeof(AnimTrack)), kRefusedBudget);
}

// Every animation gets one track per bone. Stored animations and bones are
// backed by the data, but not their product: it is held to one track per
// byte of the data.
int AllocateTracks(SceneFile& file) {
  SceneModel& m = file.model;
  const int32_t bones = m.headerCounts[kHeaderBones];
  if (bones <= 0) return 1;
  if (uint64_t(m.animationCount) * uint64_t(bones) > file.size) return Refuse(file, "animations.tracks");
  for (int32_t i = 0; i < m.animationCount; ++i) {
    if (!m.animations[i].AllocTracks(bones)) return RefuseAllocation(file);
  }
  return 1;
}

}  // namespace

int SceneFile::ReadChunkedHeader(ChunkedFileHeader& header) {
  return ReadU32(header.magic) && ReadU32(header.version) && ReadU32(header.flags) && ReadU32(header.size) &&
         ReadU32(header.streamOffset) && ReadBytes(header.reserved0, sizeof header.reserved0) &&
         ReadBytes(header.reserved1, sizeof header.reserved1);
}

int SceneFile::ParseChunked() {
  ChunkedFileHeader header{};
  for (int level = 0;; ++level) {
    cursor = 0;
    header = ChunkedFileHeader{};
    if (!ReadChunkedHeader(header)) return Refuse(*this, "header");
    if (header.magic != kSceneMagic) return Refuse(*this, "header.magic", kSceneFileBadMagic);
    if (header.version != kChunkedVersion) return Refuse(*this, "header.version", kSceneFileBadVersion);
    if (!(header.flags & kChunkedPacked)) break;
    if (level == kMaxPackingLevels) return Refuse(*this, "packed.levels");
    if (!UnpackBody(header.size, header.streamOffset)) return Refuse(*this, "packed");
  }
  if (header.size != size) return Refuse(*this, "header.size", kSceneFileSizeMismatch);
  model.version = int32_t(kChunkedVersion);

  if (!SkipDirectory(*this)) return kSceneFileFailed;
  const uint32_t chunksStart = cursor;
  if (!CountChunks(header) || !PlanTracks(*this)) return Refuse(*this, "chunks");
  ClearModelBudgetPlan();
  if (!AllocateFromCounts(model, kChunkedVersion)) return RefuseAllocationFromCounts(*this);
  if (!AllocateTracks(*this)) return kSceneFileFailed;
  cursor = chunksStart;
  return ReadChunks(header) ? kSceneFileRead : Refuse(*this, "chunks");
}

int SceneFile::CountChunks(const ChunkedFileHeader& header) {
  SceneModel& m = model;
  const SceneFileHeader& records = kRecordForm;
  std::fill(std::begin(m.headerCounts), std::end(m.headerCounts), 0);
  m.cornerTotal = 0;
  return WalkChunks(*this, size, [&](uint32_t tag, uint32_t end) -> int {
    switch (tag) {
      case kChunkLights:
        return CountSection(*this, m.lightPos, kHeaderLights, [&] { return ReadLightRecord(records, nullptr); });
      case kChunkCameras:
        return CountSection(*this, m.cameraPos, kHeaderCameras, [&] { return ReadCameraRecord(records, nullptr); });
      case kChunkMaterials:
        return CountMaterials(records);
      case kChunkEmbeddedFiles:
        return StepOverEmbeddedFiles(*this);
      case kChunkGroups:
        return CountSection(*this, m.groupPos, kHeaderGroups, [&] { return ReadGroupRecord(records, nullptr); });
      case kChunkMeshes: {
        m.meshPos = cursor;
        m.cornerTotal = 0;
        int32_t meshes = 0;
        if (!ReadI32(meshes)) return Refuse(*this, "meshes.count");
        // Each announced mesh could at least be an empty chunk of 8 bytes.
        if (!RemainingCanHold(meshes, 8)) return Refuse(*this, "meshes.count");
        if (meshes > 0 && !ModelBudgetPlan(uint64_t(meshes) * sizeof(ModelMesh))) {
          return Refuse(*this, kRefusedBudget);
        }
        if (!WalkChunks(*this, end, [&](uint32_t inner, uint32_t innerEnd) {
              return inner == kChunkMesh ? CountMeshChunk(header, innerEnd) : 1;
            })) {
          return kSceneFileFailed;
        }
        m.headerCounts[kHeaderMeshes] = meshes;
        return 1;
      }
      case kChunkBones:
        return CountSection(*this, m.bonePos, kHeaderBones, [&] { return ReadBoneRecord(records, nullptr); });
      case kChunkAnimations:
        return CountAnimationChunk();
      case kChunkMetaStrings:
        return MetaStringChunk(*this);
      default:
        return 1;
    }
  });
}

int SceneFile::ReadChunks(const ChunkedFileHeader& header) {
  return WalkChunks(*this, size, [&](uint32_t tag, uint32_t end) -> int {
    switch (tag) {
      case kChunkLights:
        return ReadLightChunk();
      case kChunkCameras:
        return ReadCameraChunk();
      case kChunkMaterials:
        return ReadMaterialChunk(header);
      case kChunkEmbeddedFiles:
        return ExtractEmbeddedFiles();
      case kChunkGroups:
        return ReadGroupChunk();
      case kChunkMeshes: {
        // The mesh count was taken in pass 1; only its bytes are tested.
        if (!Skip(4)) return Refuse(*this, "meshes.count");
        int32_t k = 0;
        return WalkChunks(*this, end, [&](uint32_t inner, uint32_t innerEnd) {
          if (inner != kChunkMesh) return 1;
          ModelMesh* mesh = k < model.meshCount ? &model.meshes[k] : nullptr;
          ++k;
          return ReadMeshChunk(header, innerEnd, mesh);
        });
      }
      case kChunkBones:
        return ReadBoneChunk();
      case kChunkAnimations:
        return ReadAnimationChunk();
      case kChunkMetaStrings:
        return MetaStringChunk(*this);
      default:
        return 1;
    }
  });
}

int SceneFile::ReadLightChunk() {
  return RecordChunk(*this, model.lights, model.lightCount,
                     [&](ModelLight* light) { return ReadLightRecord(kRecordForm, light); });
}

int SceneFile::ReadCameraChunk() {
  return RecordChunk(*this, model.cameras, model.cameraCount,
                     [&](ModelCamera* camera) { return ReadCameraRecord(kRecordForm, camera); });
}

int SceneFile::ReadGroupChunk() {
  return RecordChunk(*this, model.groups, model.groupCount,
                     [&](ModelGroup* group) { return ReadGroupRecord(kRecordForm, group); });
}

int SceneFile::ReadBoneChunk() {
  return RecordChunk(*this, model.bones, model.boneCount,
                     [&](ModelBone* bone) { return ReadBoneRecord(kRecordForm, bone); });
}

int SceneFile::ReadMaterialChunk(const ChunkedFileHeader&) {
  int32_t n = 0;
  if (!ReadI32(n)) return Refuse(*this, "materials.count");
  // From here on the scene directory is the current directory, also for a
  // count of 0; a directory that cannot be entered is no failure.
  char16_t sceneDirectory[kNameCapacity];
  GetSceneDirectory(path, sceneDirectory);
  if (sceneDirectory[0]) plat::ChangeDirectory(sceneDirectory);
  // Records beyond the array are read and dropped; a kind-4 layer stored
  // without entries gets none.
  for (int32_t i = 0; i < n; ++i) {
    ModelMaterial* material = model.materials && i < model.materialCount ? &model.materials[i] : nullptr;
    if (!ReadMaterialRecord(kRecordForm, material, sceneDirectory, 0)) return Refuse(*this, "material");
  }
  return 1;
}

int SceneFile::ReadChunkDirectory(uint32_t (&table)[kChunkDirectorySlots]) {
  uint32_t tag = 0;
  uint32_t length = 0;
  if (!ReadU32(tag) || !ReadU32(length)) return Refuse(*this, "directory.head");
  if (tag != kChunkDirectory) return Refuse(*this, "directory.tag");
  const uint64_t end = uint64_t(cursor) + length;
  while (cursor < end) {
    uint32_t entryTag = 0;
    uint32_t value = 0;
    if (!ReadU32(entryTag) || !ReadU32(value)) return Refuse(*this, "directory.entry");
    for (int slot = 0; slot < kChunkDirectorySlots; ++slot) {
      if (entryTag == kDirectoryTags[slot]) table[slot] = value;
    }
  }
  return 1;
}
