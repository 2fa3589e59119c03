// Merging materials that share a name (ignoring case), and the copies of
// materials and names it makes.
#include <cstring>

#include "model/op_support.h"
#include "model/scene_model.h"
#include "platform/platform.h"

namespace {

// A hash that names equal without regard to case always share. ASCII
// letters fold to capitals; 'I', 'S' and every unit above 0x7F hash alike,
// since the system's case mapping may pair them with each other (a dotless
// i with 'I', a long s with 'S').
uint32_t HashIgnoringCase(const char16_t* text) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < kNameCapacity - 1 && text[i]; ++i) {
    char16_t unit = text[i];
    if (unit >= u'a' && unit <= u'z') unit = char16_t(unit - 32);
    if (unit > 0x7F || unit == u'I' || unit == u'S') unit = 0xFFFF;
    h = (h ^ unit) * 16777619u;
  }
  return h;
}

// For each material, the first material whose name equals its name without
// regard to case, found through a table of the first material of each name.
// Without memory for the table, every earlier material is compared.
class FirstOfName {
 public:
  FirstOfName(const ModelMaterial* materials, int32_t count)
      : materials_(materials), capacity_(CapacityFor(count)), slots_(capacity_) {
    if (slots_.ok()) slots_.Fill(capacity_, Slot{0, -1});
  }

  // Call for i = 0, 1, 2, ... in order.
  int32_t Find(int32_t i) {
    const char16_t* name = materials_[i].name.wide;
    if (!slots_.ok()) {
      for (int32_t j = 0; j < i; ++j) {
        if (plat::CompareNoCase(materials_[j].name.wide, name) == 0) return j;
      }
      return i;
    }
    const uint32_t hash = HashIgnoringCase(name);
    const int64_t mask = capacity_ - 1;
    for (int64_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.first < 0) {
        slot = {hash, i};
        return i;
      }
      if (slot.hash == hash && plat::CompareNoCase(materials_[slot.first].name.wide, name) == 0) {
        return slot.first;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t first;  // -1: empty
  };

  static int64_t CapacityFor(int32_t count) {
    int64_t capacity = 16;
    while (capacity < int64_t(count) * 2) capacity *= 2;
    return capacity;
  }

  const ModelMaterial* materials_;
  int64_t capacity_;
  ScratchArray<Slot> slots_;
};

void CopyLayerBody(MaterialLayer& target, const MaterialLayer& source) {
  if (source.key == 0 && source.kind == 4) {
    const EntryLayerBody& entries = source.body.kind4;
    if (!entries.entries || entries.entryCount <= 0) return;
    if (!target.AllocTextureEntries(entries.entryCount)) return;
    std::memcpy(static_cast<void*>(target.body.kind4.entries), entries.entries,
                sizeof(LayerTextureEntry) * size_t(entries.entryCount));
  } else if (source.key >= 0 && source.key <= 3 && source.kind == 1) {
    target.body.file = source.body.file;
  }
}

}  // namespace

NameString* CopyNameString(NameString* target, const NameString* source) {
  if (!target || !source || target == source) return target;
  std::memcpy(target->narrow, source->narrow, sizeof target->narrow);
  std::memcpy(target->wide, source->wide, sizeof target->wide);
  return target;
}

void CopyMaterial(ModelMaterial* target, const ModelMaterial* source) {
  if (!target || !source || target->layers) return;
  CopyNameString(&target->name, &source->name);
  target->diffuse = source->diffuse;
  std::memcpy(target->extraColors, source->extraColors, sizeof target->extraColors);
  target->reserved1 = source->reserved1;
  target->reserved2 = source->reserved2;
  if (!source->layers || !target->AllocLayers(source->layerCount)) return;
  // Without memory for the key set the table is scanned for each key.
  LayerKeys keySet;
  LayerKeys* keys = keySet.Reserve(source->layerCount) ? &keySet : nullptr;
  for (int32_t s = 0; s < source->layerCount; ++s) {
    const MaterialLayer* from = source->layers[s];
    if (!from) continue;
    MaterialLayer* to = target->CreateLayer(s, from->key, from->kind, keys);
    if (!to) continue;
    to->flags = from->flags;
    std::memcpy(to->layerTransform, from->layerTransform, sizeof to->layerTransform);
    CopyLayerBody(*to, *from);
  }
}

void SceneModel::MergeMaterialsByName() {
  if (!materials || materialCount <= 0) return;
  const int32_t count = materialCount;
  ScratchArray<int32_t> remap(count);
  SpareModel merged;
  if (!remap.ok() || !merged.AllocMaterials(count)) return;
  for (int32_t i = 0; i < count; ++i) merged.materials[i].name.SetWide(materials[i].name.wide);
  FirstOfName firstOfName(materials, count);
  for (int32_t i = 0; i < count; ++i) {
    remap[i] = firstOfName.Find(i);
    CopyMaterial(&merged.materials[remap[i]], &materials[i]);
  }
  ForEachPolygon(*this, [&](ModelPolygon& polygon) {
    if (polygon.material >= 0 && polygon.material < count) polygon.material = remap[polygon.material];
  });
  ReplaceList(materialCount, materials, merged.materialCount, merged.materials, &ModelMaterial::FreeLayers);
}
