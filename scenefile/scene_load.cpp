// Loading a scene file: the whole file into one buffer, the header with its
// version gates, a packed body unpacked, version 34 handed to the chunked
// reader, and the two passes over the sections of versions 6 to 33 with the
// model's arrays allocated once between them.
#include <algorithm>
#include <cstdint>

#include "common/debug_log.h"
#include "model/counted_array.h"
#include "platform/platform.h"
#include "scenefile/chunked_reader.h"
#include "scenefile/scene_file.h"
#include "scenefile/section_pass.h"

namespace {

// The setting that replaces the default budget: a whole number of MiB.
constexpr char kBudgetSetting[] = "QUILLBRIDGE_LOAD_BUDGET_MIB";

// The setting's value in bytes, or 0 when it is not set or not a whole
// number of MiB from 1 to 2^40.
uint64_t BudgetSetting() {
  char16_t text[32];
  const int n = plat::GetEnvironment(kBudgetSetting, text, 32);
  if (n <= 0 || n >= 32) return 0;
  uint64_t mib = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    mib = mib * 10 + uint64_t(text[i] - u'0');
    if (mib > (uint64_t(1) << 40)) return 0;
  }
  return mib * 1024 * 1024;
}

// Opens the load's budget for a file of length bytes unless one is open:
// 1 when this call opened it.
int OpenBudgetFor(int64_t length) { return OpenModelBudget(LoadBudgetBytes(length > 0 ? uint64_t(length) : 0)); }

// Reads the whole file into a new buffer, after opening the load's budget
// (budgetOpened tells whether this call opened it). Returns 1,
// kSceneFileCannotOpen, or 0 (a length that is unknown or beyond 32 bits, no
// memory, a short read).
int ReadWholeFile(SceneFile& file, const char16_t* path, int& budgetOpened) {
  plat::File* handle = path ? plat::OpenFile(path, plat::OpenMode::Read) : nullptr;
  if (!handle) return Refuse(file, "file.open", kSceneFileCannotOpen);
  const int64_t length = plat::FileSize(handle);
  if (length < 0 || length > int64_t(UINT32_MAX)) {
    plat::CloseFile(handle);
    return Refuse(file, "file.length");
  }
  budgetOpened = OpenBudgetFor(length);
  file.buffer = static_cast<uint8_t*>(ModelAllocate(size_t(length)));
  if (!file.buffer) {
    plat::CloseFile(handle);
    return RefuseAllocation(file);
  }
  file.size = uint32_t(length);
  const bool whole = plat::SeekFile(handle, 0) && plat::ReadFile(handle, file.buffer, file.size) == file.size;
  plat::CloseFile(handle);
  if (!whole) {
    file.ResetBuffer();
    return Refuse(file, "file.read");
  }
  return 1;
}

}  // namespace

uint64_t LoadBudgetBytes(uint64_t fileBytes) {
  const uint64_t setting = BudgetSetting();
  if (setting) return setting;
  return kLoadBudgetFloor + kLoadBudgetPerFileByte * std::min<uint64_t>(fileBytes, UINT32_MAX);
}

int OpenLoadBudget(const char16_t* path) {
  plat::File* handle = path ? plat::OpenFile(path, plat::OpenMode::Read) : nullptr;
  const int64_t length = handle ? plat::FileSize(handle) : 0;
  if (handle) plat::CloseFile(handle);
  return OpenBudgetFor(length);
}

uint64_t CountedRecordBytes(HeaderCount slot) {
  switch (slot) {
    case kHeaderLights:
      return sizeof(ModelLight);
    case kHeaderCameras:
      return sizeof(ModelCamera);
    case kHeaderMaterials:
      return sizeof(ModelMaterial);
    case kHeaderGroups:
      return sizeof(ModelGroup);
    case kHeaderVertices:
      return sizeof(ModelVertex);
    case kHeaderEdges:
      return sizeof(ModelEdge);
    case kHeaderUvSets:
      return sizeof(UvSet);
    case kHeaderMeshes:
      return sizeof(ModelMesh);
    case kHeaderBones:
      return sizeof(ModelBone);
    case kHeaderAnimations:
      return sizeof(ModelAnimation);
    default:
      return 0;
  }
}

const char* SectionCountCheck(HeaderCount slot) {
  static constexpr const char* kNames[kHeaderCountSlots] = {
      "lights.count", "cameras.count", "materials.count", "groups.count",     "vertices.count",   "edges.count",
      "uvsets.count", "meshes.count",  "bones.count",     "animations.count", "metastrings.count"};
  return slot >= 0 && slot < kHeaderCountSlots ? kNames[slot] : "section.count";
}

const char* SectionRecordCheck(HeaderCount slot) {
  static constexpr const char* kNames[kHeaderCountSlots] = {
      "light", "camera", "material", "group", "vertex", "edge", "uvset", "mesh", "bone", "animation", "metastring"};
  return slot >= 0 && slot < kHeaderCountSlots ? kNames[slot] : "section.record";
}

int CountsAreEmpty(const SceneModel& model) {
  const int32_t* counts = model.headerCounts;
  const HeaderCount counted[] = {kHeaderLights,   kHeaderCameras, kHeaderMaterials, kHeaderGroups,
                                 kHeaderVertices, kHeaderMeshes,  kHeaderBones,     kHeaderAnimations};
  return std::all_of(std::begin(counted), std::end(counted), [&](HeaderCount c) { return counts[c] == 0; });
}

int RefuseAllocationFromCounts(SceneFile& file) {
  return CountsAreEmpty(file.model) ? Refuse(file, "scene.empty") : RefuseAllocation(file);
}

// Allocates the model's arrays from the counts of the counting pass, in the
// reader's order. The animations' tracks are made as each animation is read.
int AllocateFromCounts(SceneModel& model, uint32_t version) {
  int32_t* counts = model.headerCounts;
  if (CountsAreEmpty(model)) return kSceneFileFailed;  // nothing in the file
  if (counts[kHeaderGroups] == 0) counts[kHeaderGroups] = 1;
  auto alloc = [&](HeaderCount slot, int (SceneModel::*allocate)(int32_t)) {
    return counts[slot] <= 0 || (model.*allocate)(counts[slot]);
  };
  if (!alloc(kHeaderLights, &SceneModel::AllocLights) || !alloc(kHeaderCameras, &SceneModel::AllocCameras) ||
      !alloc(kHeaderMaterials, &SceneModel::AllocMaterials) || !alloc(kHeaderGroups, &SceneModel::AllocGroups) ||
      !alloc(kHeaderVertices, &SceneModel::AllocVertices) ||
      // Sections of versions 30 to 33 write every field of every edge
      // counted before anything reads them (a failure clears the model).
      !alloc(kHeaderEdges, version < kChunkedVersion ? &SceneModel::AllocEdgesUnfilled : &SceneModel::AllocEdges)) {
    return kSceneFileFailed;
  }
  if (counts[kHeaderUvSets] == 0) counts[kHeaderUvSets] = 2;
  if (counts[kHeaderUvSets] > 0) {
    if (!model.AllocUvSets(counts[kHeaderUvSets])) return kSceneFileFailed;
    // Below version 30 the UV values come with the polygons, one per corner
    // of the whole file.
    if (version < 30 && model.cornerTotal > 0) {
      for (int32_t i = 0; i < model.uvSetCount; ++i) {
        if (!model.uvSets[i].AllocCoords(model.cornerTotal)) return kSceneFileFailed;
      }
    }
  }
  return alloc(kHeaderMeshes, &SceneModel::AllocMeshes) && alloc(kHeaderBones, &SceneModel::AllocBones) &&
                 alloc(kHeaderAnimations, &SceneModel::AllocAnimations)
             ? 1
             : kSceneFileFailed;
}

int SceneFile::Load(const char16_t* filePath) {
  ResetBuffer();
  model.Clear();
  refusal = {};
  int budgetOpened = 0;
  int result = ReadWholeFile(*this, filePath, budgetOpened);
  if (result == kSceneFileRead) {
    CopyWideName(path, filePath);
    result = Parse();
    ResetBuffer();
    // The clean-up's steps leave a list as it was when an allocation fails;
    // one the budget refused fails the load.
    if (result == kSceneFileRead && !ModelBudgetExceeded()) model.CleanUpAfterRead();
    if (ModelBudgetExceeded()) result = Refuse(*this, kRefusedBudget);
  }
  if (result != kSceneFileRead) {
    if (filePath) DebugLogWrite(filePath);
    DebugLogPrintf(": the scene file is refused: %s at byte %u (result %d)\n",
                   refusal.check ? refusal.check : "unnamed check", unsigned(refusal.offset), result);
    ResetBuffer();
    model.Clear();
  }
  if (budgetOpened) CloseModelBudget();
  return result;
}

int SceneFile::Parse() {
  SceneFileHeader header = {};
  cursor = 0;
  refusal = {};
  if (!ReadHeader(header)) return Refuse(*this, "header");
  if (header.slots[kSlotMagic] != kSceneMagic) return Refuse(*this, "header.magic", kSceneFileBadMagic);
  if (header.slots[kSlotVersion] < 6) return Refuse(*this, "header.version", kSceneFileBadVersion);
  if (header.slots[kSlotVersion] >= kChunkedVersion) return ParseChunked();

  if (header.slots[kSlotFlags] & kSceneFlagPacked) {
    // One level of packing: the unpacked bytes are read as a section file
    // whatever their own flags and version say.
    if (!UnpackBody(header.slots[kSlotSize], header.slots[kSlotStreamOffset])) return Refuse(*this, "packed");
    header = {};
    if (!ReadHeader(header)) return Refuse(*this, "packed.header");
    if (header.slots[kSlotMagic] != kSceneMagic) return Refuse(*this, "packed.header.magic", kSceneFileBadMagic);
    if (header.slots[kSlotSize] != size) return Refuse(*this, "packed.header.size", kSceneFileSizeMismatch);
    if (header.slots[kSlotVersion] < 6) return Refuse(*this, "packed.header.version", kSceneFileBadVersion);
  } else if (header.slots[kSlotSize] != size) {
    return Refuse(*this, "header.size", kSceneFileSizeMismatch);
  }

  const uint32_t sectionsStart = cursor;
  model.version = int32_t(header.slots[kSlotVersion]);
  if (!CountSections(header)) return Refuse(*this, "sections");
  ClearModelBudgetPlan();
  model.headerCounts[kHeaderMetaStrings] = int32_t(header.slots[kSlotMetaStrings]);
  if (!AllocateFromCounts(model, header.slots[kSlotVersion])) return RefuseAllocationFromCounts(*this);
  // The second pass reads the sections once, front to back: what it has
  // read goes back to the system as it goes.
  cursor = sectionsStart;
  givenBack = 0;
  return ReadSections(header) ? kSceneFileRead : Refuse(*this, "sections");
}

int SceneFile::CountSections(const SceneFileHeader& header) {
  std::fill(std::begin(model.headerCounts), std::end(model.headerCounts), 0);
  model.cornerTotal = 0;
  const uint32_t version = header.slots[kSlotVersion];
  return CountLights(header) && CountCameras(header) &&
                 (version >= 31 ? CountMaterials(header) : CountMaterialsOld(header)) && CountGroups(header) &&
                 CountVertices(header) && (version < 30 || (CountEdges(header) && CountUvSets(header))) &&
                 CountMeshes(header) && CountBones(header) && CountAnimations(header)
             ? 1
             : kSceneFileFailed;
}

int SceneFile::ReadSections(const SceneFileHeader& header) {
  const uint32_t version = header.slots[kSlotVersion];
  return ReadLights(header) && ReadCameras(header) &&
                 (version >= 31 ? ReadMaterials(header) : ReadMaterialsOld(header)) && ReadGroups(header) &&
                 ReadVertices(header) && (version < 30 || (ReadEdges(header) && ReadUvSets(header))) &&
                 ReadMeshes(header) && ReadBones(header) && ReadAnimations(header)
             ? 1
             : kSceneFileFailed;
}
