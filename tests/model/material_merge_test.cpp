/*
 * Tests merging materials whose names compare equal ignoring case, copying one material into
 * another, and copying name strings. Build fills a model with named materials and one mesh whose
 * polygons each name a material index, and Uses reads those indices back, so a test can compare
 * them after MergeMaterialsByName. The merge tests expect each polygon to point at the first slot
 * of its name, the slot count to stay the same, and a failed allocation to leave both the material
 * array and the indices as they were. The copy tests pin which fields CopyMaterial carries over
 * and which calls it refuses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/scene_model.h"
#include "platform/platform.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using Model = ScopedModel;
using Indices = std::vector<int32_t>;

// Materials of these names, material i with diffuse red i; one polygon per
// entry of uses naming that material.
void Build(Model& m, const std::vector<std::u16string>& names, const Indices& uses) {
  for (size_t i = 0; i < names.size(); ++i) {
    ModelMaterial* material = m.AddMaterial(names[i].c_str());
    ASSERT_NE(material, nullptr);
    // Diffuse red equals the material's index, so a test can tell which source ended up in a slot;
    // the key 100 + i lets the merge test show that keys do not travel.
    material->diffuse.r = float(i);
    material->key = 100 + i;
  }
  ASSERT_EQ(m.AllocMeshes(1), 1);
  // Each polygon is the triangle 0, 1, 2 with group -1 and material k; indices such as -1 or 9
  // that name no material are allowed here and must survive the merge.
  for (int32_t k : uses) AddPolygon(m.meshes[0], {0, 1, 2}, -1, k);
}

Indices Uses(const Model& m) {
  Indices out;
  for (int32_t p = 0; p < m.meshes[0].polygonCount; ++p) out.push_back(m.meshes[0].polygons[p].material);
  return out;
}

TEST(MergeMaterialsByName, PolygonsUseTheFirstSlotOfTheirName) {
  struct Case {
    const char* label;
    int32_t withLayers;  // the material given a layer table, -1 none
    // The index of the material whose name and diffuse red slot 0 must hold after the merge.
    int32_t sourceOfSlot0;
  } cases[] = {
      {"no layers: the last of the name", -1, 3},
      {"the first with layers", 2, 2},
      {"the first slot itself has layers", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Model m;
    // Wood, WOOD and wood match ignoring case, so slots 0, 2 and 3 form one name while Metal
    // stands alone.
    Build(m, {u"Wood", u"Metal", u"WOOD", u"wood"}, {0, 1, 2, 3, -1, 9});
    if (c.withLayers >= 0) {
      ASSERT_EQ(m.materials[c.withLayers].AllocLayers(1), 1);
    }
    if (c.withLayers == 2) {  // later: refused
      ASSERT_EQ(m.materials[3].AllocLayers(2), 1);
    }
    m.MergeMaterialsByName();
    ASSERT_EQ(m.materialCount, 4);
    // Polygons of slots 2 and 3 move to slot 0; slot 1 keeps its polygon and the indices -1 and 9
    // stay as they were.
    EXPECT_EQ(Uses(m), (Indices{0, 1, 0, 0, -1, 9}));
    const ModelMaterial& slot0 = m.materials[0];
    const std::u16string names[] = {u"Wood", u"Metal", u"WOOD", u"wood"};
    // Slot 0 takes the contents of one source: with no layer table anywhere that is the last of
    // the name (slot 3), otherwise the first slot holding a table, so slot 3's two-layer table in
    // the second case is passed over.
    EXPECT_EQ(std::u16string(slot0.name.wide), names[c.sourceOfSlot0]);
    EXPECT_EQ(slot0.diffuse.r, float(c.sourceOfSlot0));
    EXPECT_EQ(slot0.layerCount, c.withLayers >= 0 ? 1 : 0);
    EXPECT_EQ(slot0.key, 0u);  // keys are not copied
    // The other slots of the name keep a material of their own name with the
    // material defaults.
    EXPECT_EQ(std::u16string(m.materials[3].name.wide), u"wood");
    EXPECT_EQ(m.materials[3].diffuse.r, 1.0f);
    EXPECT_EQ(m.materials[3].layers, nullptr);
    EXPECT_EQ(m.materials[1].diffuse.r, 1.0f);
  }
}

TEST(MergeMaterialsByName, AFailedAllocationChangesNothing) {
  // Failing the first or second allocation must leave the array at the same address and the
  // polygon on slot 1, even though "a" and "A" match.
  for (int failing : {1, 2}) {
    Model m;
    Build(m, {u"a", u"A"}, {1});
    const ModelMaterial* before = m.materials;
    {
      FailAllocation fail(failing);
      m.MergeMaterialsByName();
    }
    EXPECT_EQ(m.materials, before);
    EXPECT_EQ(Uses(m), (Indices{1}));
  }
}

// Cross-checks the merge against a plain scan: for each name the expected slot is the first name
// in the list that plat::CompareNoCase calls equal to it.
TEST(MergeMaterialsByName, AgreesWithLookingUpEveryNameInTheList) {
  const std::u16string pieces[] = {u"a",      u"A", u"b", u"B",      u"\u00e4", u"\u00c4",
                                   u"\u0131", u"I", u"s", u"\u017f", u"i"};
  // A fixed seed makes the 100 rounds repeatable.
  std::mt19937 random(9);
  for (int round = 0; round < 100; ++round) {
    // Between 1 and 30 names, each joined from 1 to 3 pieces, so repeats and near-repeats are
    // common.
    std::vector<std::u16string> names(1 + random() % 30);
    for (auto& name : names) {
      for (int p = 1 + int(random() % 3); p > 0; --p) name += pieces[random() % std::size(pieces)];
    }
    Indices uses;
    Indices expected;
    for (size_t i = 0; i < names.size(); ++i) {
      uses.push_back(int32_t(i));
      size_t first = 0;
      while (plat::CompareNoCase(names[first].c_str(), names[i].c_str()) != 0) ++first;
      expected.push_back(int32_t(first));
    }
    for (int failing : {0, 3}) {  // with the name table, and without memory for it
      Model m;
      Build(m, names, uses);
      {
        FailAllocation fail(failing);
        m.MergeMaterialsByName();
      }
      EXPECT_EQ(Uses(m), expected) << round << " " << failing;
    }
  }
}

TEST(CopyMaterial, CopiesNameColoursAndLayersIntoATargetWithoutLayers) {
  ScopedMaterial source;
  source.name.SetWide(u"Skin");
  source.key = 4;
  source.reserved0 = 6;
  source.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  source.extraColors[3] = {1, 2, 3, 4};
  source.reserved1 = 11;
  source.reserved2 = 12;
  source.polygonCount = 13;
  ASSERT_EQ(source.AllocLayers(6), 1);
  // Slot 0 holds key 0 of kind 4; its two texture entries must reach the target as a separate
  // array with equal bytes.
  MaterialLayer* entries = source.CreateLayer(0, 0, 4);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->AllocTextureEntries(2), 1);
  entries->body.kind4.entries[1].name.SetWide(u"t.bmp");
  entries->body.kind4.entries[1].reserved1 = 5;
  entries->flags = 0x2;
  entries->layerTransform[2] = {7, 8, 9};
  // Slot 2 holds key 3 with the texture-file body, whose fields the copy must carry.
  MaterialLayer* texture = source.CreateLayer(2, 3, 1);
  ASSERT_NE(texture, nullptr);
  texture->body.file.fileName.SetWide(u"color.png");
  texture->body.file.reserved0 = 21;
  texture->body.file.reserved2 = 22;
  // Slot 3 holds key 5, also kind 1, but its file name must not reach the target.
  MaterialLayer* farKey = source.CreateLayer(3, 5, 1);
  ASSERT_NE(farKey, nullptr);
  farKey->body.file.fileName.SetWide(u"not copied");
  MaterialLayer* other = source.CreateLayer(5, 1, 2);
  ASSERT_NE(other, nullptr);
  other->body.kind2.reserved6 = 99;

  ScopedMaterial target;
  target.key = 77;
  target.polygonCount = 3;
  // The target has no layer table, which is the case CopyMaterial copies into.
  CopyMaterial(&target, &source);
  EXPECT_EQ(std::u16string(target.name.wide), u"Skin");
  EXPECT_STREQ(target.name.narrow, "Skin");
  // The target keeps its own key and polygon count, and reserved0 stays 0 rather than taking the
  // source's 6.
  EXPECT_EQ(target.key, 77u);
  EXPECT_EQ(target.reserved0, 0);
  EXPECT_EQ(target.polygonCount, 3);
  EXPECT_EQ(target.diffuse.b, 0.3f);
  EXPECT_EQ(target.extraColors[3].a, 4.0f);
  EXPECT_EQ(target.reserved1, 11.0f);
  EXPECT_EQ(target.reserved2, 12.0f);
  ASSERT_EQ(target.layerCount, 6);
  // Slots the source left empty stay empty in a table of the same size.
  for (int32_t s : {1, 4}) EXPECT_EQ(target.layers[s], nullptr) << s;
  const MaterialLayer* copiedEntries = target.layers[0];
  ASSERT_NE(copiedEntries, nullptr);
  EXPECT_EQ(copiedEntries->flags, 0x2u);
  EXPECT_EQ(copiedEntries->layerTransform[2].z, 9.0f);
  ASSERT_EQ(copiedEntries->body.kind4.entryCount, 2);
  EXPECT_NE(copiedEntries->body.kind4.entries, entries->body.kind4.entries);
  EXPECT_EQ(std::memcmp(copiedEntries->body.kind4.entries, entries->body.kind4.entries, 2 * sizeof(LayerTextureEntry)),
            0);
  EXPECT_EQ(std::u16string(target.layers[2]->body.file.fileName.wide), u"color.png");
  EXPECT_EQ(target.layers[2]->body.file.reserved0, 21);
  EXPECT_EQ(target.layers[2]->body.file.reserved2, 22.0f);
  // Bodies of other keys and kinds keep what a new layer has.
  EXPECT_EQ(target.layers[3]->key, 5);
  EXPECT_EQ(target.layers[3]->body.file.fileName.wide[0], 0);
  EXPECT_EQ(target.layers[5]->kind, 2);
  EXPECT_EQ(target.layers[5]->body.kind2.reserved6, 0);
}

TEST(CopyMaterial, RefusedForATargetWithLayersOrAMissingMaterial) {
  ScopedMaterial source;
  source.name.SetWide(u"s");
  ScopedMaterial target;
  target.name.SetWide(u"t");
  ASSERT_EQ(target.AllocLayers(1), 1);
  // A target that already has a layer table is refused and keeps its own name; the calls with a
  // null target or source have no expectation beyond returning.
  CopyMaterial(&target, &source);
  EXPECT_EQ(std::u16string(target.name.wide), u"t");
  CopyMaterial(nullptr, &source);
  CopyMaterial(&target, nullptr);
}

TEST(CopyNameString, CopiesBothHalvesAndReturnsTheTarget) {
  NameString source{};
  source.SetWide(u"Arm");
  NameString target{};
  target.SetWide(u"Leg");
  // CopyNameString returns the target after copying both the wide and the narrow half.
  EXPECT_EQ(CopyNameString(&target, &source), &target);
  EXPECT_EQ(std::u16string(target.wide), u"Arm");
  EXPECT_STREQ(target.narrow, "Arm");
  // Copying onto itself or from null returns the target unchanged, and a null target gives null.
  EXPECT_EQ(CopyNameString(&target, &target), &target);
  EXPECT_EQ(CopyNameString(&target, nullptr), &target);
  EXPECT_EQ(CopyNameString(nullptr, &source), nullptr);
}

}  // namespace
