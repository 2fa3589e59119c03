/*
 * Tests material defaults, layer tables, key lookup and the starting bodies of layer kinds.
 * ExpectMaterialDefaults holds the values that a material from AllocMaterials or AddMaterial must
 * have. The table tests walk one layer table through AllocLayers, CreateLayer, FindLayer and
 * FreeLayers, compare a table filled through a LayerKeys set with one filled by the plain scan,
 * and check what a failed layer allocation leaves behind. The last tests pin each kind's starting
 * body and the texture-entry calls that only kind 4 layers accept.
 */
#include "model/materials.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "model/scene_model.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using Model = ScopedModel;
using Material = ScopedMaterial;

void ExpectColor(const Rgba& c, float r, float g, float b, float a) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
  EXPECT_EQ(c.a, a);
}

// The values every new material must start with; the name is checked apart, since AddMaterial sets
// it while AllocMaterials leaves it empty.
void ExpectMaterialDefaults(const ModelMaterial& m) {
  EXPECT_EQ(m.key, 0u);
  EXPECT_EQ(m.reserved0, 0);
  ExpectColor(m.diffuse, 1, 1, 1, 1);
  for (const Rgba& c : m.extraColors) ExpectColor(c, 0, 0, 0, 1);
  EXPECT_EQ(m.reserved1, 128.0f);
  EXPECT_EQ(m.reserved2, 1.0f);
  EXPECT_EQ(m.polygonCount, 0);
  EXPECT_EQ(m.layerCount, 0);
  EXPECT_EQ(m.layers, nullptr);
  EXPECT_EQ(m.hostMaterial, 0u);
}

TEST(Materials, AllocatedAndAppendedMaterialsHoldTheDefaults) {
  Model m;
  ASSERT_EQ(m.AllocMaterials(2), 1);
  ExpectMaterialDefaults(m.materials[1]);
  EXPECT_EQ(m.materials[1].name.wide[0], 0);

  ModelMaterial* added = m.AddMaterial(u"Brick");
  ASSERT_NE(added, nullptr);
  ExpectMaterialDefaults(*added);
  EXPECT_EQ(std::u16string(added->name.wide), u"Brick");
  EXPECT_STREQ(added->name.narrow, "Brick");
  // A null name is refused without appending, so the count is the two allocated plus Brick.
  EXPECT_EQ(m.AddMaterial(nullptr), nullptr);
  EXPECT_EQ(m.materialCount, 3);
}

TEST(Materials, LayerTables) {
  Material m;
  EXPECT_EQ(m.CreateLayer(0, 0, 1), nullptr);  // no table
  EXPECT_EQ(m.FindLayer(0), nullptr);
  // A table of zero slots is refused with 0.
  EXPECT_EQ(m.AllocLayers(0), 0);
  ASSERT_EQ(m.AllocLayers(2), 1);
  EXPECT_EQ(m.layerCount, 2);
  EXPECT_TRUE(m.layers[0] == nullptr && m.layers[1] == nullptr);

  // Slots 2 and -1 lie outside the two-slot table.
  EXPECT_EQ(m.CreateLayer(2, 5, 1), nullptr);
  EXPECT_EQ(m.CreateLayer(-1, 5, 1), nullptr);
  MaterialLayer* first = m.CreateLayer(0, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m.CreateLayer(1, 0, 1), nullptr);  // key 0 is taken
  EXPECT_EQ(m.layers[1], nullptr);
  EXPECT_EQ(m.CreateLayer(0, 3, 1), nullptr);  // the slot is filled
  EXPECT_EQ(m.layers[0], first);

  // Slot 1 with key 3 is free on both counts, so it succeeds and FindLayer then tells the two keys
  // apart.
  MaterialLayer* second = m.CreateLayer(1, 3, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m.FindLayer(3), second);
  EXPECT_EQ(m.FindLayer(0), first);
  EXPECT_EQ(m.FindLayer(9), nullptr);

  EXPECT_EQ(m.AllocLayers(-1), 0);  // refused: the table stays
  EXPECT_EQ(m.layers[1], second);

  ASSERT_EQ(m.AllocLayers(3), 1);  // the old layers go with the old table
  EXPECT_EQ(m.FindLayer(3), nullptr);
  ASSERT_NE(m.CreateLayer(2, 1, 1), nullptr);
  EXPECT_EQ(m.FindLayer(1), m.layers[2]);  // empty slots are passed over

  // FreeLayers leaves no table: count 0 and a null pointer.
  m.FreeLayers();
  EXPECT_EQ(m.layerCount, 0);
  EXPECT_EQ(m.layers, nullptr);
}

// A table filled through a key set answers every call as the scan does:
// keys that share their high or low 16 bits are told apart, negative and
// extreme keys included.
TEST(Materials, AKeySetAnswersAsTheScan) {
  // Slots 8 to 11 repeat the keys of slots 1, 2, 4 and 6, so both tables must refuse them, while
  // slot 12 brings the new key 7.
  const int32_t keys[] = {0, 1, 0x10000, 0x10001, -1, -65536, INT32_MIN, INT32_MAX, 1, 0x10000, -1, INT32_MIN, 7};
  const int32_t n = int32_t(std::size(keys));
  Material scanned, indexed;
  LayerKeys set;
  // Reserve sizes the set for all 13 keys before any layer is made.
  ASSERT_TRUE(scanned.AllocLayers(n) == 1 && indexed.AllocLayers(n) == 1 && set.Reserve(n));
  for (int32_t slot = 0; slot < n; ++slot) {
    SCOPED_TRACE(keys[slot]);
    const bool made = scanned.CreateLayer(slot, keys[slot], 1) != nullptr;
    // The indexed call must succeed or fail exactly where the scan does.
    EXPECT_EQ(indexed.CreateLayer(slot, keys[slot], 1, &set) != nullptr, made);
    EXPECT_EQ(made, slot < 8 || slot == 12);  // the repeats are refused
  }
  EXPECT_EQ(indexed.CreateLayer(12, 99, 1, &set), nullptr);  // the slot is filled: 99 is not taken
  // Slot 8 is still empty, since key 1 was refused there, and key 99 must still be free after the
  // refusal in slot 12.
  ASSERT_NE(indexed.CreateLayer(8, 99, 1, &set), nullptr);
}

TEST(Materials, AFailedLayerLeavesItsSlotEmpty) {
  Material m;
  ASSERT_EQ(m.AllocLayers(1), 1);
  {
    // With the first allocation failing, CreateLayer returns null; the retry below with the same
    // key succeeds, so the failed key was not recorded as taken.
    FailAllocation fail(1);
    EXPECT_EQ(m.CreateLayer(0, 0, 1), nullptr);
  }
  EXPECT_EQ(m.layers[0], nullptr);
  EXPECT_NE(m.CreateLayer(0, 0, 1), nullptr);
}

TEST(Materials, EveryKindStartsWithItsBodyValues) {
  Material m;
  // Kinds 0, 1, 9 and -1 have no case of their own below and must get the texture-file body of the
  // default branch.
  const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, -1};
  ASSERT_EQ(m.AllocLayers(10), 1);
  for (int32_t slot = 0; slot < 10; ++slot) {
    int32_t kind = kinds[slot];
    SCOPED_TRACE(kind);
    // The slot doubles as the key, so no two layers share one.
    MaterialLayer* layer = m.CreateLayer(slot, slot, kind);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->key, slot);
    EXPECT_EQ(layer->kind, kind);
    EXPECT_EQ(layer->flags, 0x310000u);
    // Three rows of three floats, read flat below: zeros, ones, zeros.
    const float transform[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ((&layer->layerTransform[0].x)[i], transform[i]);
    const MaterialLayer::Body& b = layer->body;
    switch (kind) {
      case 2:
        EXPECT_EQ(b.kind2.fileName.wide[0], 0);
        EXPECT_EQ(b.kind2.reserved0, 0);
        EXPECT_EQ(b.kind2.reserved1, 2.0f);
        EXPECT_EQ(b.kind2.reserved2, 1.0f);
        EXPECT_EQ(b.kind2.reserved3, 8.0f);
        EXPECT_EQ(b.kind2.reserved4, 8.0f);
        EXPECT_EQ(b.kind2.reserved5, 12895428);
        EXPECT_EQ(b.kind2.reserved6, 0);
        break;
      case 3:
        EXPECT_EQ(b.kind3.reserved1, 2.0f);
        EXPECT_EQ(b.kind3.reserved2, 1.0f);
        EXPECT_EQ(b.kind3.reserved3, 2);
        break;
      case 4:
        EXPECT_EQ(b.kind4.entryCount, 0);
        EXPECT_EQ(b.kind4.entries, nullptr);
        break;
      case 5:
        // Each file name of a kind 5 body starts empty in both halves.
        for (const NameString& name : b.kind5.fileNames) EXPECT_EQ(name.wide[0] + name.narrow[0], 0);
        break;
      case 6:
      case 7:
        EXPECT_EQ(b.named.fileName.narrow[0], 0);
        // Kinds 6 and 7 share one body and differ only in the starting reserved0.
        EXPECT_EQ(b.named.reserved0, kind == 6 ? 256 : 0);
        break;
      default:  // the texture-file body
        EXPECT_EQ(b.file.fileName.wide[0], 0);
        EXPECT_EQ(b.file.reserved0, 0);
        EXPECT_EQ(b.file.reserved1, 2.0f);
        EXPECT_EQ(b.file.reserved2, 1.0f);
        break;
    }
  }
}

TEST(Materials, TextureEntriesOfKindFourLayers) {
  Model model;
  ModelMaterial& m = *model.AddMaterial(u"m");
  ASSERT_EQ(m.AllocLayers(2), 1);
  MaterialLayer& entries = *m.CreateLayer(0, 0, 4);
  MaterialLayer& file = *m.CreateLayer(1, 1, 1);

  // Zero entries are refused with 0.
  EXPECT_EQ(entries.AllocTextureEntries(0), 0);
  ASSERT_EQ(entries.AllocTextureEntries(3), 1);
  ASSERT_EQ(entries.body.kind4.entryCount, 3);
  for (int i = 0; i < 3; ++i) {
    const LayerTextureEntry& e = entries.body.kind4.entries[i];
    EXPECT_EQ(e.name.wide[0], 0);
    EXPECT_EQ(e.reserved0, 0);
    EXPECT_EQ(e.reserved1, 0);
    EXPECT_EQ(e.reserved2, 1.0f);
  }
  // An appended entry gets the same defaults and raises the count from 3 to 4.
  LayerTextureEntry* added = entries.AddTextureEntry();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->reserved2, 1.0f);
  EXPECT_EQ(entries.body.kind4.entryCount, 4);

  // A layer of another kind has no entries to make; its file name stays.
  file.body.file.fileName.SetWide(u"wood.png");
  EXPECT_EQ(file.AllocTextureEntries(2), 0);
  EXPECT_EQ(file.AddTextureEntry(), nullptr);
  file.FreeTextureEntries();
  EXPECT_EQ(std::u16string(file.body.file.fileName.wide), u"wood.png");

  // Release empties the entries, and the layer can take a new array afterwards.
  entries.Release();
  EXPECT_EQ(entries.body.kind4.entryCount, 0);
  EXPECT_EQ(entries.body.kind4.entries, nullptr);
  ASSERT_EQ(entries.AllocTextureEntries(1), 1);  // freed with the material
}

}  // namespace
