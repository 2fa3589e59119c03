// The scene filters: registration, recognition, and the common road of every
// import and export.
#include "host/scene_filters.h"

#include <new>

#include "host/scene_steps.h"
#include "host/plugin_entry.h"
#include "model/counted_array.h"
#include "platform/platform.h"

namespace {

// The options in the order of their slots, with the slot each fills on
// import and on export.
struct OptionSlots {
  Int32 id;
  int32_t SceneFile::*importSlot;
  int32_t SceneFile::*exportSlot;
};

constexpr OptionSlots kOptions[] = {
    {TVX_OPTION_LIGHTS, &SceneFile::importLights, &SceneFile::exportLights},
    {TVX_OPTION_MATERIALS, &SceneFile::importMaterials, &SceneFile::exportMaterials},
    {TVX_OPTION_UVSET0, &SceneFile::importUvSet0, &SceneFile::exportUvSet0},
    {TVX_OPTION_UVSET1, &SceneFile::importUvSet1, &SceneFile::exportUvSet1},
    {TVX_OPTION_BONES, &SceneFile::importBones, &SceneFile::exportBones},
    {TVX_OPTION_ANIMATION, &SceneFile::importAnimation, &SceneFile::exportAnimation},
    {TVX_OPTION_OPTIMIZE_OR_OLD_FORMAT, &SceneFile::importOptimize, &SceneFile::exportOldFormat},
};

// Capacity of the scene file path, terminator included.
constexpr Int32 kPathCapacity = kNameCapacity;
// Capacity of the buffer that takes the temporary directory.
constexpr int kTempDirectoryCapacity = 246;

// Sets the defaults: every option on, 2010 as given.
Bool InitOptions(GeListNode* node, Bool option2010) {
  BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
  if (!bc) return true;
  for (const OptionSlots& option : kOptions) {
    bc->SetBool(option.id, option.id == TVX_OPTION_OPTIMIZE_OR_OLD_FORMAT ? option2010 : true);
  }
  return true;
}

// Copies the options of the filter node into the import or export slots;
// without a settings container the slots keep their constructed values.
void ReadOptions(GeListNode* node, SceneFile& file, int32_t SceneFile::*OptionSlots::*slot) {
  BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
  if (!bc) return;
  for (const OptionSlots& option : kOptions) file.*(option.*slot) = bc->GetBool(option.id, false) ? 1 : 0;
}

// The scene file's path as UTF-16 with its terminator. False for a path of
// more than 259 units: a cut path would name another file.
Bool ScenePath(const Filename& name, char16_t (&path)[kPathCapacity]) {
  const Int32 length = name.GetString().GetUtf16(path, kPathCapacity);
  if (length < 0 || length >= kPathCapacity) {
    path[0] = 0;
    return false;
  }
  return true;
}

// Releases what the call's record holds.
void ReleaseScene(SceneFile& file) {
  file.model.Clear();
  if (file.ownedObject) {
    BaseObject* owned = static_cast<BaseObject*>(file.ownedObject);
    BaseObject::Free(owned);
    file.ownedObject = nullptr;
  }
}

// Writes the scene into a temporary file and packs that into the target.
// Every failure answers FILEERROR_WRITE and leaves the target as it was; the
// temporary file does not survive the call.
FILEERROR WriteAndPack(SceneFile& file) {
  char16_t directory[kTempDirectoryCapacity] = {};
  const int length = plat::TempDirectory(directory, kTempDirectoryCapacity);
  if (length <= 0 || length >= kTempDirectoryCapacity) return FILEERROR_WRITE;
  char16_t tempPath[kPathCapacity] = {};
  if (plat::TempFileName(directory, u"tvx", tempPath, kPathCapacity) == 0) return FILEERROR_WRITE;

  plat::File* out = plat::OpenFile(tempPath, plat::OpenMode::Write);
  if (!out) {
    plat::RemoveFile(tempPath);
    return FILEERROR_WRITE;
  }
  const bool oldFormat = file.exportOldFormat == 1;
  SceneFileHeader header{};
  const int32_t written = oldFormat ? WriteOldVersion(file, out, header) : WriteCurrentVersion(file, out, header);
  const bool closed = plat::CloseFile(out);
  if (written == 0 || !closed) {
    plat::RemoveFile(tempPath);
    return FILEERROR_WRITE;
  }
  const int32_t packed =
      oldFormat ? CompressOldVersion(header, tempPath, file.path) : CompressCurrentVersion(header, tempPath, file.path);
  if (plat::FileExists(tempPath)) plat::RemoveFile(tempPath);
  return packed != 0 ? FILEERROR_NONE : FILEERROR_WRITE;
}

}  // namespace

Bool RegisterSceneFilters() {
  const String name = PluginResourceString(kTvxDisplayNameString);
  if (!RegisterSceneLoaderPlugin(kTvxLoaderId, name, 0, AllocLoaderData, "Ftvx_import")) return false;
  return RegisterSceneSaverPlugin(kTvxSaverId, name, 0, AllocSaverData, "Ftvx_export", "tvx");
}

static_assert(sizeof(TVX_LoaderData) <= 16 && sizeof(TVX_SaverData) <= 16);

NodeData* AllocLoaderData() {
  void* block = AllocClear(16);
  return block ? new (block) TVX_LoaderData() : nullptr;
}

NodeData* AllocSaverData() {
  void* block = AllocClear(16);
  return block ? new (block) TVX_SaverData() : nullptr;
}

Bool TVX_LoaderData::Init(GeListNode* node) { return InitOptions(node, true); }

Bool TVX_SaverData::Init(GeListNode* node) { return InitOptions(node, false); }

Bool TVX_LoaderData::Identify(BaseSceneLoader*, const Filename& name, UChar* probe, Int32 size) {
  if (probe && size >= 4 && !(probe[0] == 'T' && probe[1] == 'V' && probe[2] == 'X' && probe[3] == 'H')) {
    return false;
  }
  return name.CheckSuffix("TVX");
}

FILEERROR TVX_LoaderData::Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags,
                               String*, BaseThread*) {
  if (!doc || (filterflags & SCENEFILTER_OBJECTS) == 0) return FILEERROR_NONE;
  SceneFile file;
  if (!ScenePath(name, file.path)) return FILEERROR_READ;
  file.filterFlags = filterflags;
  ReadOptions(node, file, &OptionSlots::importSlot);
  const bool progress = (filterflags & SCENEFILTER_PROGRESSALLOWED) != 0;
  if (progress) StatusSetBar(0);

  // One budget holds the reading and the import's own records.
  const int budget = OpenLoadBudget(file.path);
  int32_t result = LoadSceneFile(file, file.path);
  if (result > 0) {
    if (progress) StatusSetBar(50);
    result = ImportDocument(file, file.path, doc);
    if (ModelBudgetExceeded()) result = 0;
  }
  if (progress) StatusSetBar(100);
  ReleaseScene(file);
  if (budget) CloseModelBudget();
  return result > 0 ? FILEERROR_NONE : FILEERROR_READ;
}

FILEERROR TVX_SaverData::Save(BaseSceneSaver* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags) {
  if (!doc || (filterflags & SCENEFILTER_OBJECTS) == 0) return FILEERROR_NONE;
  SceneFile file;
  if (!ScenePath(name, file.path)) return FILEERROR_WRITE;
  file.filterFlags = filterflags;
  file.ownedObject = nullptr;
  ReadOptions(node, file, &OptionSlots::exportSlot);
  const bool progress = (filterflags & SCENEFILTER_PROGRESSALLOWED) != 0;
  if (progress) StatusSetBar(0);

  const int32_t exported = ExportDocument(file, file.path, doc);
  if (progress) StatusSetBar(100);
  // A scene that could not be made whole is not written: the target stays.
  FILEERROR answer = FILEERROR_WRITE;
  if (exported != 0 && PrepareSceneForSave(file) != 0) answer = WriteAndPack(file);
  ReleaseScene(file);
  return answer;
}
