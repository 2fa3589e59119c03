// Host materials into scene materials with a diffuse colour and up to four
// texture layers.
#include "host/export/exporter.h"

namespace {

// Layer keys by channel.
enum : int32_t { kLayerColor = 0, kLayerAlpha = 1, kLayerBump = 2, kLayerSpecular = 3 };
constexpr int32_t kLayerKindFile = 1;
// The flags of a created layer (0x310000) with bits 20 and 21 cleared and
// bit 0 set; bit 1 marks a normal map.
constexpr uint32_t kLayerFlags = 0x10001;
constexpr uint32_t kLayerFlagNormalMap = 0x2;

// The settings of a channel that is switched on and present, or null; the
// caller frees them.
BaseContainer* ChannelData(BaseMaterial* m, Int32 channel) {
  if (!m->GetChannelState(channel)) return nullptr;
  BaseChannel* ch = m->GetChannel(channel);
  return ch ? ch->GetData() : nullptr;
}

// The texture file name of a channel that is on and present; empty
// otherwise.
String ChannelTexture(BaseMaterial* m, Int32 channel) {
  BaseContainer* bc = ChannelData(m, channel);
  if (!bc) return String();
  String name = bc->GetString(CHANNEL_DATA_TEXTURE);
  BaseContainer::Free(bc);
  return name;
}

struct LayerPlan {
  int32_t key;
  String texture;
  uint32_t flags;
};

}  // namespace

int32_t ExportMaterials(ExportContext& ctx, BaseMaterial* first) {
  if (!first) return 0;
  SceneModel& model = ctx.file.model;
  for (BaseMaterial* m = first; m; m = m->GetNext()) {
    Vector color{1.0, 1.0, 1.0};
    LayerPlan plan[4] = {{kLayerColor, String(), kLayerFlags},
                         {kLayerAlpha, String(), kLayerFlags},
                         {kLayerBump, String(), kLayerFlags},
                         {kLayerSpecular, String(), kLayerFlags}};
    if (m->GetType() == MATERIAL_STANDARD) {
      if (BaseContainer* bc = ChannelData(m, CHANNEL_COLOR)) {
        color = bc->GetVector(CHANNEL_DATA_COLOR);
        plan[0].texture = bc->GetString(CHANNEL_DATA_TEXTURE);
        BaseContainer::Free(bc);
      }
      plan[1].texture = ChannelTexture(m, CHANNEL_ALPHA);
      const String bump = ChannelTexture(m, CHANNEL_BUMP);
      const String normal = ChannelTexture(m, CHANNEL_NORMAL);
      if (!normal.IsEmpty()) {
        plan[2].texture = normal;
        plan[2].flags |= kLayerFlagNormalMap;
      } else {
        plan[2].texture = bump;
      }
      plan[3].texture = ChannelTexture(m, CHANNEL_SPECULARCOLOR);
    }

    char16_t name[kHostNameCapacity];
    ModelNameFromHost(m->GetName(), name);
    ModelMaterial* material = model.AddMaterial(name);
    // The model cannot take more materials: the pass ends here.
    if (!material) return 0;
    material->key = uint64_t(reinterpret_cast<uintptr_t>(m));
    material->diffuse = Rgba{float(color.x), float(color.y), float(color.z), 1.0f};

    int32_t wanted = 0;
    for (const LayerPlan& layer : plan)
      if (!layer.texture.IsEmpty()) ++wanted;
    if (wanted == 0) continue;
    if (!material->AllocLayers(wanted)) return 0;
    int32_t slot = 0;
    for (const LayerPlan& layer : plan) {
      if (layer.texture.IsEmpty()) continue;
      material->CreateLayer(slot++, layer.key, kLayerKindFile);
      MaterialLayer* made = material->FindLayer(layer.key);
      if (!made || made->kind != kLayerKindFile) continue;
      SetModelName(made->body.file.fileName, layer.texture);
      made->flags = layer.flags;
    }
  }
  return 1;
}
