// Host materials into scene materials with a diffuse colour and up to four
// texture layers.
#include <cstring>
#include <string_view>

#include "common/path_utils.h"
#include "host/export/bmp_output.h"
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

constexpr Int32 kBitmapShader = 5833;

// The file a channel's bitmap is written to: the drive and directory of
// its texture file, the texture's name without extension, then "_OUT.BMP";
// "Untitled.bmp" without a texture (or one whose pieces are refused).
void BitmapOutputPath(const String& texture, char16_t (&out)[kMaxPath]) {
  char16_t name[kMaxPath] = {};
  char16_t directory[kMaxPath] = {};
  char16_t file[kMaxPath] = {};
  const Int32 length = texture.GetUtf16(name, kMaxPath);
  const bool usable = length > 0 && length < kMaxPath && PathFileNameW(name, file, kMaxPath) != 0;
  if (!usable || PathDirectoryW(name, directory, kMaxPath) == 0) {
    CopyWideString(u"Untitled.bmp", out, kMaxPath);
    return;
  }
  out[0] = 0;
  const std::u16string_view pieces[] = {directory, file, u"_OUT.BMP"};
  size_t used = 0;
  for (const std::u16string_view piece : pieces) {
    if (used + piece.size() >= size_t(kMaxPath)) {
      CopyWideString(u"Untitled.bmp", out, kMaxPath);
      return;
    }
    std::memcpy(out + used, piece.data(), piece.size() * sizeof(char16_t));
    used += piece.size();
  }
  out[used] = 0;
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
    if (!material) {
      ctx.contentLost = true;
      return 0;
    }
    material->key = uint64_t(reinterpret_cast<uintptr_t>(m));
    material->diffuse = Rgba{float(color.x), float(color.y), float(color.z), 1.0f};

    int32_t wanted = 0;
    for (const LayerPlan& layer : plan)
      if (!layer.texture.IsEmpty()) ++wanted;
    if (wanted == 0) continue;
    if (!material->AllocLayers(wanted)) {
      ctx.contentLost = true;
      return 0;
    }
    int32_t slot = 0;
    for (const LayerPlan& layer : plan) {
      if (layer.texture.IsEmpty()) continue;
      if (!material->CreateLayer(slot++, layer.key, kLayerKindFile)) {
        ctx.contentLost = true;  // a free slot and a new key: only memory is missing
        continue;
      }
      MaterialLayer* made = material->FindLayer(layer.key);
      if (!made || made->kind != kLayerKindFile) continue;
      SetModelTexturePath(made->body.file.fileName, layer.texture);
      made->flags = layer.flags;
    }
  }
  return 1;
}

int32_t ExportTextureChannelBmp(SceneFile&, BaseMaterial* material, BaseDocument* doc, Int32 channel) {
  if (!material || !material->GetChannelState(channel)) return 0;
  BaseChannel* ch = material->GetChannel(channel);
  if (!ch) return 0;
  const Int32 type = ch->GetShaderType();
  if (type == 0) return 0;
  if (type != kBitmapShader) {
    if (doc && ch->InitRender(doc->GetTime(), doc->GetFps())) ch->FreeRender();
    return 1;
  }
  Int32 width = 0;
  Int32 height = 0;
  if (!ch->GetBitmapSize(width, height) || width <= 0 || height <= 0) return 0;
  const uint64_t rowSize = Bmp24RowSize(uint64_t(width));
  if (rowSize * uint64_t(height) > UINT32_MAX) return 0;
  ScratchArray<uint8_t> pixels;
  if (!pixels.Allocate(int64_t(rowSize * uint64_t(height)))) return 0;
  std::memset(pixels.data(), 0, size_t(pixels.count()));
  for (Int32 y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + uint64_t(y) * rowSize;
    for (Int32 x = 0; x < width; ++x) {
      Int32 r = 0, g = 0, b = 0;
      ch->GetPixel(x, y, r, g, b);
      row[3 * x] = uint8_t(b);
      row[3 * x + 1] = uint8_t(g);
      row[3 * x + 2] = uint8_t(r);
    }
  }
  String texture;
  if (BaseContainer* bc = ch->GetData()) {
    texture = bc->GetString(CHANNEL_DATA_TEXTURE);
    BaseContainer::Free(bc);
  }
  char16_t path[kMaxPath];
  BitmapOutputPath(texture, path);
  FlipRows(pixels.data(), uint32_t(rowSize), uint32_t(height));
  WriteBmp24(path, pixels.data(), uint32_t(width), height);
  return 1;
}
