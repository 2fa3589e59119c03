// The material section in both forms (versions 31 and later; 30 and below)
// with every layer kind, and the rule that turns a stored texture name into
// a path beside the scene file.
#include <cstring>

#include "common/path_utils.h"
#include "platform/platform.h"
#include "scenefile/record_fields.h"
#include "scenefile/scene_file.h"
#include "scenefile/section_pass.h"

namespace {

constexpr uint32_t kOldLayerFlags = 0x310000;
// Smallest stored sizes, for the count checks before an allocation.
constexpr uint32_t kMinLayerBytesNew = 48;
constexpr uint32_t kMinLayerBytesOld = 20;
constexpr uint32_t kMinEntryBytes = 14;  // empty name and three values

uint32_t VersionOf(const SceneFileHeader& header) { return header.slots[kSlotVersion]; }

// The head of a layer of versions 31 and later as read, before the layer is
// made.
struct LayerHead {
  int32_t key;
  int32_t kind;
  uint32_t flags;
  Vec3f layerTransform[3];
};

// The stored text itself, or the scene directory followed by the stored
// name's file name and extension.
void StoreTexturePath(NameString& destination, const char16_t* sceneDirectory, const char16_t* storedName,
                      bool keepStored) {
  if (keepStored) {
    destination.SetWide(storedName);
    return;
  }
  char16_t fileName[kNameCapacity];
  if (!PathFileNameWithExtW(storedName, fileName, kNameCapacity)) fileName[0] = 0;
  destination.SetWide(sceneDirectory);
  AppendPath(destination, fileName);
}

// What the layer readers share: the file, the header, the form and, in the
// filling pass, the scene directory.
struct LayerReading {
  SceneFile& file;
  const SceneFileHeader& header;
  bool newForm;
  const char16_t* sceneDirectory;  // null in the counting pass
  int32_t emptyEntryCount;

  // A reader of field lists that stores texture names resolved when the
  // layer is kept.
  FieldReader Fields(const MaterialLayer* layer) const {
    return FieldReader{file, &header, layer ? sceneDirectory : nullptr};
  }

  // Kind 4 of versions 31 and later: a counted entry list.
  int EntryList(MaterialLayer* layer) const {
    int32_t count;
    if (!file.ReadI32(count)) return Refuse(file, "material.layer.entryCount");
    if (layer) {
      const int32_t made = count > 0 ? count : emptyEntryCount;
      if (!file.RemainingCanHold(count, kMinEntryBytes)) return Refuse(file, "material.layer.entryCount");
      if (made > 0 && !layer->AllocTextureEntries(made)) return RefuseAllocation(file);
    }
    FieldReader reader = Fields(layer);
    for (int32_t e = 0; e < count; ++e) {
      LayerTextureEntry scratch;
      TextureEntryFields(reader, layer ? layer->body.kind4.entries[e] : scratch);
      if (!reader.ok) return reader.Result();
    }
    return 1;
  }

  // Kind 4 of versions 30 and below: always three entries, their names
  // first, then their values field by field.
  int ThreeEntries(MaterialLayer* layer) const {
    LayerTextureEntry scratch[3];
    if (layer && !layer->AllocTextureEntries(3)) return RefuseAllocation(file);
    FieldReader reader = Fields(layer);
    OldEntryFields(reader, layer ? layer->body.kind4.entries : scratch);
    return reader.Result();
  }

  // Kind 5 of versions 31 and later: six file names, kept only all together
  // (version 33 and above, every file there).
  int SixNames(MaterialLayer* layer) const {
    NameString* names = layer ? layer->body.kind5.fileNames : nullptr;
    NameString stored[6];
    for (NameString& name : stored) {
      if (!file.ReadString(name)) return Refuse(file, "material.layer.texture");
    }
    if (!names) return 1;
    bool keep = VersionOf(header) >= 33;
    for (int i = 0; i < 6 && keep; ++i) keep = FileExists(stored[i].wide) != 0;
    for (int i = 0; i < 6; ++i) StoreTexturePath(names[i], sceneDirectory, stored[i].wide, keep);
    return 1;
  }

  // The body of a layer of the given kind; a null layer is read and dropped.
  int Body(MaterialLayer* layer, int32_t kind) const {
    MaterialLayer scratch{};
    MaterialLayer& l = layer ? *layer : scratch;
    // In the older form every body of kinds 1 to 7 starts with the flags.
    if (!newForm && kind >= 1 && kind <= 7 && !file.ReadU32(l.flags)) return Refuse(file, "material.layer.flags");
    if (kind == 4) return newForm ? EntryList(layer) : ThreeEntries(layer);
    if (kind == 5 && newForm) return SixNames(layer);
    // Kinds 1, 2, 3, 5 (older form), 6 and 7; any other kind has no body and
    // the layer keeps its creation values.
    FieldReader reader = Fields(layer);
    if (kind == 5) {
      SixFileNamesFields(reader, l.body.kind5);
    } else {
      FileLayerBodyFields(reader, kind, l.body);
    }
    return reader.Result();
  }

  // One layer: its head, the layer made in slot j of the material, its body.
  int Layer(ModelMaterial* material, int32_t slot, LayerKeys& keys) const {
    LayerHead head;
    if (newForm) {
      FieldReader reader{file};
      LayerHeadFields(reader, head);
      if (!reader.ok) return reader.Result();
    } else if (!file.ReadI32(head.key) || !file.ReadI32(head.kind) || !file.Skip(8) || !file.ReadU32(head.flags)) {
      return Refuse(file, "material.layer.head");
    }
    MaterialLayer* layer = nullptr;
    if (material) {
      // Null also for a key that an earlier layer of the material holds.
      layer = material->CreateLayer(slot, head.key, head.kind, &keys);
      if (!layer) return keys.Contains(head.key) ? Refuse(file, "material.layer.key") : RefuseAllocation(file);
      if (newForm) {
        layer->flags = head.flags;
        std::memcpy(layer->layerTransform, head.layerTransform, sizeof head.layerTransform);
      } else {
        layer->flags = head.flags | kOldLayerFlags;
      }
    }
    return Body(layer, head.kind);
  }

  int Material(ModelMaterial* material) const {
    ModelMaterial scratch;
    ModelMaterial& m = material ? *material : scratch;
    int32_t layerCount;
    FieldReader reader{file};
    MaterialHeadFields(reader, m);
    if (!reader.ok) return reader.Result();
    if (!file.ReadI32(layerCount)) return Refuse(file, "material.layerCount");
    LayerKeys keys;
    // The counting pass: what the layers will cost, against the budget.
    if (!material && layerCount > 0 && !ModelBudgetPlan(uint64_t(layerCount) * sizeof(MaterialLayer))) {
      return Refuse(file, kRefusedBudget);
    }
    if (material && layerCount > 0) {
      const uint32_t minLayer = newForm ? kMinLayerBytesNew : kMinLayerBytesOld;
      if (!file.RemainingCanHold(layerCount, minLayer)) return Refuse(file, "material.layerCount");
      if (!material->AllocLayers(layerCount) || !keys.Reserve(layerCount)) return RefuseAllocation(file);
    }
    for (int32_t j = 0; j < layerCount; ++j) {
      if (!Layer(material, j, keys)) return Refuse(file, "material.layer");
    }
    return 1;
  }
};

int CountMaterialSection(SceneFile& file, const SceneFileHeader& header, bool newForm) {
  const LayerReading reading{file, header, newForm, nullptr, 0};
  return CountSection(file, file.model.materialPos, kHeaderMaterials, [&] { return reading.Material(nullptr); });
}

int ReadMaterialSection(SceneFile& file, const SceneFileHeader& header, bool newForm, int32_t emptyEntryCount) {
  int32_t count;
  SceneModel& model = file.model;
  if (!ReadSectionCount(file, model.materialCount, model.materials, count)) return kSceneFileFailed;
  // From here on the scene directory is the current directory, whatever
  // follows; a directory that cannot be entered is no failure.
  char16_t sceneDirectory[kNameCapacity];
  SceneFile::GetSceneDirectory(file.path, sceneDirectory);
  if (sceneDirectory[0]) plat::ChangeDirectory(sceneDirectory);
  const LayerReading reading{file, header, newForm, sceneDirectory, emptyEntryCount};
  for (int32_t i = 0; i < count; ++i) {
    if (!reading.Material(&model.materials[i])) return kSceneFileFailed;
  }
  return 1;
}

}  // namespace

NameString& AppendPath(NameString& name, const char16_t* text) {
  if (!text) return name;
  char16_t joined[2 * kNameCapacity];
  int n = 0;
  for (const char16_t* p = name.wide; *p && n < 2 * kNameCapacity - 1; ++p) joined[n++] = *p;
  for (const char16_t* p = text; *p && n < 2 * kNameCapacity - 1; ++p) joined[n++] = *p;
  joined[n] = 0;
  name.SetWide(joined);  // cut to what the name holds
  return name;
}

int SceneFile::GetSceneDirectory(const char16_t* path, char16_t* destination) {
  if (!path || !destination) return kSceneFileFailed;
  if (!PathDirectoryW(path, destination, kNameCapacity)) destination[0] = 0;
  return 1;
}

void SceneFile::ResolveTexturePath(NameString& destination, const char16_t* sceneDirectory, const char16_t* storedName,
                                   const SceneFileHeader& header) {
  if (!sceneDirectory || !storedName) return;
  const uint32_t version = VersionOf(header);
  const bool keep = (version == 10 || version >= 33) && FileExists(storedName);
  StoreTexturePath(destination, sceneDirectory, storedName, keep);
}

int SceneFile::ReadMaterialRecord(const SceneFileHeader& header, ModelMaterial* material,
                                  const char16_t* sceneDirectory, int32_t emptyEntryCount) {
  const LayerReading reading{*this, header, VersionOf(header) >= 31, sceneDirectory, emptyEntryCount};
  return reading.Material(material);
}

int SceneFile::CountMaterialsOld(const SceneFileHeader& header) { return CountMaterialSection(*this, header, false); }
int SceneFile::CountMaterials(const SceneFileHeader& header) { return CountMaterialSection(*this, header, true); }
int SceneFile::ReadMaterialsOld(const SceneFileHeader& header) { return ReadMaterialSection(*this, header, false, 3); }
int SceneFile::ReadMaterials(const SceneFileHeader& header, int32_t emptyEntryCount) {
  return ReadMaterialSection(*this, header, true, emptyEntryCount);
}
