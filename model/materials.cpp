// Materials, their layer tables, layers and texture entries.
#include "model/counted_array.h"
#include "model/scene_model.h"

namespace {

void MaterialDefaults(ModelMaterial& material, int32_t) {
  material.diffuse = {1, 1, 1, 1};
  for (Rgba& color : material.extraColors) color = {0, 0, 0, 1};
  material.reserved1 = 128.0f;
  material.reserved2 = 1.0f;
}

void EntryDefaults(LayerTextureEntry& entry, int32_t) { entry.reserved2 = 1.0f; }

// The release for each table slot: a kind-4 layer first gives up its texture entries, then the
// layer memory goes and the slot is set to null, so an empty slot passes through unchanged.
void FreeLayer(MaterialLayer*& layer) {
  if (!layer) return;
  if (layer->kind == 4) layer->Release();
  ModelRelease(layer);
  layer = nullptr;
}

// The body values a layer of the kind starts with (the body is zero-filled).
void BodyDefaults(MaterialLayer& layer) {
  // CreateLayer stores kind before this runs, since the body is picked by kind; kinds 4, 5 and 7
  // keep the zero-filled body, and any kind outside 2 to 7 takes the file-body values.
  switch (layer.kind) {
    case 2:
      layer.body.kind2.reserved1 = 2.0f;
      layer.body.kind2.reserved2 = 1.0f;
      layer.body.kind2.reserved3 = 8.0f;
      layer.body.kind2.reserved4 = 8.0f;
      layer.body.kind2.reserved5 = 0xC4C4C4;
      break;
    case 3:
      layer.body.kind3.reserved1 = 2.0f;
      layer.body.kind3.reserved2 = 1.0f;
      layer.body.kind3.reserved3 = 2;
      break;
    case 4:
    case 5:
    case 7:
      break;
    case 6:
      layer.body.named.reserved0 = 256;
      break;
    default:
      layer.body.file.reserved1 = 2.0f;
      layer.body.file.reserved2 = 1.0f;
      break;
  }
}

}  // namespace

int SceneModel::AllocMaterials(int32_t n) {
  // FreeLayers is the release for each old material, so reallocating also frees their layer
  // tables.
  return AllocArray(materialCount, materials, n, &ModelMaterial::FreeLayers, MaterialDefaults);
}

ModelMaterial* SceneModel::AddMaterial(const char16_t* name) {
  if (!name) return nullptr;
  char16_t copy[kNameCapacity];  // the name may lie in the array that moves
  CopyWideName(copy, name);
  // The name is written only once the append has succeeded; on failure null is returned.
  ModelMaterial* material = AppendToArray(materialCount, materials, MaterialDefaults);
  if (material) material->name.SetWide(copy);
  return material;
}

void SceneModel::FreeMaterials() { FreeArray(materialCount, materials, &ModelMaterial::FreeLayers); }

int ModelMaterial::AllocLayers(int32_t n) { return AllocArray(layerCount, layers, n, FreeLayer, NoDefaults{}); }

MaterialLayer* ModelMaterial::CreateLayer(int32_t slot, int32_t key, int32_t kind, LayerKeys* keys) {
  // A filled slot is refused rather than replaced, so an existing layer is never dropped; both key
  // checks run before any memory is taken.
  if (!layers || slot < 0 || slot >= layerCount || layers[slot]) return nullptr;
  if (keys ? keys->Contains(key) : FindLayer(key) != nullptr) return nullptr;
  MaterialLayer* layer = static_cast<MaterialLayer*>(ModelAllocate(sizeof(MaterialLayer)));
  if (!layer) return nullptr;
  // The key enters the set only after the allocation succeeded, and a failed Add frees the layer
  // again, so the key set and the table stay in step.
  if (keys && !keys->Add(key)) {
    ModelRelease(layer);
    return nullptr;
  }
  std::memset(static_cast<void*>(layer), 0, sizeof(MaterialLayer));
  layer->key = key;
  layer->kind = kind;
  layer->flags = 0x310000;
  layer->layerTransform[1] = {1, 1, 1};
  BodyDefaults(*layer);
  // The slot is filled last, so every failure above leaves the table untouched.
  layers[slot] = layer;
  return layer;
}

MaterialLayer* ModelMaterial::FindLayer(int32_t key) const {
  if (!layers) return nullptr;
  for (int32_t i = 0; i < layerCount; ++i) {
    if (layers[i] && layers[i]->key == key) return layers[i];
  }
  return nullptr;
}

void ModelMaterial::FreeLayers() { FreeArray(layerCount, layers, FreeLayer); }

int MaterialLayer::AllocTextureEntries(int32_t n) {
  // The body is a union: for another kind these bytes belong to a different body, so the entry
  // count and pointer are touched only for kind 4.
  if (kind != 4) return 0;
  return AllocArray(body.kind4.entryCount, body.kind4.entries, n, NoRelease{}, EntryDefaults);
}
LayerTextureEntry* MaterialLayer::AddTextureEntry() {
  if (kind != 4) return nullptr;
  return AppendToArray(body.kind4.entryCount, body.kind4.entries, EntryDefaults);
}
void MaterialLayer::FreeTextureEntries() {
  if (kind != 4) return;
  FreeArray(body.kind4.entryCount, body.kind4.entries, NoRelease{});
}
void MaterialLayer::Release() { FreeTextureEntries(); }
