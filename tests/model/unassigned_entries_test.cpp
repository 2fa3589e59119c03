/*
 * Tests EnsureGroupAssigned and EnsureMaterialAssigned, which make sure that polygons with a
 * negative group or material index have an entry named Unassigned to point at. Each test runs once
 * per Side, a table of member pointers and lambdas that builds the list, reads its names, probes
 * what an entry owns and reads the polygon field, so one test body covers both lists. When a list
 * exists, the new entry goes in front and every non-negative index shifts up by one, while
 * negative indices become 0. A failing allocation must leave both names and indices untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/scene_model.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::AddPolygon;
using Model = ScopedModel;
using Names = std::vector<std::u16string>;
using Indices = std::vector<int32_t>;

// The group or the material side.
struct Side {
  const char* label;
  // This is the member function under test, called through the pointer as m.*side.ensure.
  int32_t (SceneModel::*ensure)();
  std::function<void(SceneModel&, const Names&)> make;  // the list with these names
  std::function<Names(const SceneModel&)> names;
  std::function<const void*(const SceneModel&, int32_t)> owned;  // what entry i owns
  std::function<void(SceneModel&, int32_t)> giveOwned;           // gives entry i something
  // Names which polygon field holds the index into this side's list.
  int32_t ModelPolygon::*index;
};

template <typename T>
Names NamesOf(const T* items, int32_t count) {
  Names out;
  // A null array yields no names, whatever the count says.
  for (int32_t i = 0; items && i < count; ++i) out.push_back(items[i].name.wide);
  return out;
}

const Side kSides[] = {
    {"groups", &SceneModel::EnsureGroupAssigned,
     [](SceneModel& m, const Names& names) {
       for (const auto& n : names) ASSERT_NE(m.AddGroup(n.c_str()), nullptr);
     },
     [](const SceneModel& m) { return NamesOf(m.groups, m.groupCount); },
     [](const SceneModel& m, int32_t i) -> const void* { return m.groups[i].members; },
     [](SceneModel& m, int32_t i) { ASSERT_EQ(m.groups[i].AllocMembers(2), 1); }, &ModelPolygon::group},
    {"materials", &SceneModel::EnsureMaterialAssigned,
     [](SceneModel& m, const Names& names) {
       for (const auto& n : names) ASSERT_NE(m.AddMaterial(n.c_str()), nullptr);
     },
     [](const SceneModel& m) { return NamesOf(m.materials, m.materialCount); },
     [](const SceneModel& m, int32_t i) -> const void* { return m.materials[i].layers; },
     [](SceneModel& m, int32_t i) { ASSERT_EQ(m.materials[i].AllocLayers(2), 1); }, &ModelPolygon::material},
};

// One mesh whose polygons carry these indices on the side's field.
void Polygons(Model& m, const Side& side, const Indices& indices) {
  if (m.meshCount == 0) {
    ASSERT_EQ(m.AllocMeshes(1), 1);
  }
  // Adds one triangle per index and writes that index into the side's field through the member
  // pointer.
  for (int32_t i : indices) AddPolygon(m.meshes[0], {0, 1, 2}).*side.index = i;
}

Indices IndicesOf(const Model& m, const Side& side) {
  Indices out;
  for (int32_t p = 0; p < m.meshes[0].polygonCount; ++p) out.push_back(m.meshes[0].polygons[p].*side.index);
  return out;
}

TEST(EnsureAssigned, InsertsUnassignedInFrontAndShiftsThePolygons) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.label);
    Model m;
    side.make(m, {u"Head", u"Body"});
    side.giveOwned(m, 1);
    const void* owned = side.owned(m, 1);
    Polygons(m, side, {0, -1, 1, -3});
    EXPECT_EQ((m.*side.ensure)(), 1);
    EXPECT_EQ(side.names(m), (Names{u"Unassigned", u"Head", u"Body"}));
    // The indices {0, -1, 1, -3} become {1, 0, 2, 0}: each non-negative index moves up one, and
    // every negative index, not just -1, points at Unassigned.
    EXPECT_EQ(IndicesOf(m, side), (Indices{1, 0, 2, 0}));
    EXPECT_EQ(side.owned(m, 2), owned);  // moved whole
    // The inserted entry starts out owning nothing.
    EXPECT_EQ(side.owned(m, 0), nullptr);
  }
}

TEST(EnsureAssigned, AppendsUnassignedWhenThereIsNoList) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.label);
    Model m;
    Polygons(m, side, {0, -1, 1, -1});
    EXPECT_EQ((m.*side.ensure)(), 1);
    EXPECT_EQ(side.names(m), (Names{u"Unassigned"}));
    EXPECT_EQ(IndicesOf(m, side), (Indices{0, 0, 1, 0}));  // index 1 stays

    Model noMeshes;
    // Even with no meshes at all, a model without a list still gets an Unassigned entry.
    EXPECT_EQ((noMeshes.*side.ensure)(), 1);
    EXPECT_EQ(side.names(noMeshes), (Names{u"Unassigned"}));
  }
}

TEST(EnsureAssigned, NothingChangesWithoutAPolygonThatNeedsIt) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.label);
    Model noMeshes;
    side.make(noMeshes, {u"A"});
    EXPECT_EQ((noMeshes.*side.ensure)(), 1);
    EXPECT_EQ(side.names(noMeshes), (Names{u"A"}));

    Model assigned;
    side.make(assigned, {u"A", u"B"});
    // Index 7 is past the end of the list but not negative, so it does not call for Unassigned.
    Polygons(assigned, side, {1, 0, 7});
    EXPECT_EQ((assigned.*side.ensure)(), 1);
    EXPECT_EQ(side.names(assigned), (Names{u"A", u"B"}));
    EXPECT_EQ(IndicesOf(assigned, side), (Indices{1, 0, 7}));
  }
}

TEST(EnsureAssigned, AFailedAllocationChangesNothing) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.label);
    for (bool list : {false, true}) {
      SCOPED_TRACE(list);
      Model m;
      if (list) side.make(m, {u"A"});
      Polygons(m, side, {-1, 0});
      {
        FailAllocation fail(1);
        EXPECT_EQ((m.*side.ensure)(), 0);
      }
      EXPECT_EQ(side.names(m), list ? Names{u"A"} : Names{});
      EXPECT_EQ(IndicesOf(m, side), (Indices{-1, 0}));
    }
  }
}

TEST(EnsureMaterialAssigned, TheInsertedMaterialHasTheMaterialDefaults) {
  Model m;
  ASSERT_NE(m.AddMaterial(u"Wood"), nullptr);
  m.materials[0].key = 8;
  m.materials[0].diffuse = {0.5f, 0.5f, 0.5f, 1};
  Polygons(m, kSides[1], {-1});
  ASSERT_EQ(m.EnsureMaterialAssigned(), 1);
  Model reference;
  ASSERT_NE(reference.AddMaterial(u"Unassigned"), nullptr);
  // The inserted entry must match, byte for byte, what AddMaterial gives a fresh model for that
  // name, so none of Wood's key or diffuse leaks into it.
  EXPECT_EQ(std::memcmp(&m.materials[0], &reference.materials[0], sizeof(ModelMaterial)), 0);
  // Wood moves to index 1 and keeps its own key.
  EXPECT_EQ(m.materials[1].key, 8u);
  EXPECT_STREQ(m.materials[0].name.narrow, "Unassigned");
}

}  // namespace
