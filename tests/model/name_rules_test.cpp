#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/scene_model.h"
#include "platform/platform.h"
#include "tests/model/model_builder.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/model_scope.h"

namespace {

using builder::Wide;
using Model = ScopedModel;

std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The narrow half as the runtime converts the wide half.
std::string Converted(const char16_t* wide) {
  char narrow[kNameCapacity];
  plat::Utf16ToAnsiPrefix(wide, narrow, kNameCapacity);
  return narrow;
}

void ExpectInStep(const NameString& name) { EXPECT_EQ(std::string(name.narrow), Converted(name.wide)); }

// One named list of the model.
struct List {
  const char* label;
  std::function<int(SceneModel&, int32_t)> alloc;
  std::function<NameString&(SceneModel&, int32_t)> name;
};

const List kSanitisedLists[] = {
    {"lights", [](SceneModel& m, int32_t n) { return m.AllocLights(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.lights[i].name; }},
    {"cameras", [](SceneModel& m, int32_t n) { return m.AllocCameras(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.cameras[i].name; }},
    {"uv sets", [](SceneModel& m, int32_t n) { return m.AllocUvSets(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.uvSets[i].name; }},
    {"groups", [](SceneModel& m, int32_t n) { return m.AllocGroups(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.groups[i].name; }},
    {"bones", [](SceneModel& m, int32_t n) { return m.AllocBones(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.bones[i].name; }},
    {"materials", [](SceneModel& m, int32_t n) { return m.AllocMaterials(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.materials[i].name; }},
    {"animations", [](SceneModel& m, int32_t n) { return m.AllocAnimations(n); },
     [](SceneModel& m, int32_t i) -> NameString& { return m.animations[i].name; }},
};

TEST(SanitizeNames, ReplacesTheTwentyCharactersAndALeadingDigitInEveryList) {
  struct Case {
    std::u16string before;
    std::u16string after;
  } cases[] = {
      {u"Left Arm (2)", u"Left_Arm__2_"},
      {u"3DS.max", u"_DS_max"},
      {u"a{b}|d", u"a_b__d"},
      {u"x=y?", u"x=y?"},
      {u"\t7", u"_7"},
      {u"7up", u"_up"},
      {u"x7", u"x7"},
      {u"\t \"'(),-./:;<>[\\]{|}", u"____________________"},
      {u"!#$%&*+=?@^`~_", u"!#$%&*+=?@^`~_"},
      {u"\x01\x7f\u00e9\u4e2d", u"\x01\x7f\u00e9\u4e2d"},
      {u"", u""},
  };
  for (const List& list : kSanitisedLists) {
    SCOPED_TRACE(list.label);
    Model m;
    const int32_t n = int32_t(std::size(cases));
    ASSERT_EQ(list.alloc(m, n), 1);
    for (int32_t i = 0; i < n; ++i) list.name(m, i).SetWide(cases[i].before.c_str());
    m.SanitizeNames();
    for (int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(Ascii(cases[i].before));
      EXPECT_EQ(std::u16string(list.name(m, i).wide), cases[i].after);
      ExpectInStep(list.name(m, i));
    }
  }
}

TEST(SanitizeNames, MeshNamesAndTheirUvSetsStayAsTheyAre) {
  Model m;
  ASSERT_EQ(m.AllocMeshes(1), 1);
  CopyWideName(m.meshes[0].name, u"Body.001");
  ASSERT_EQ(m.meshes[0].AllocUvSets(1), 1);
  m.meshes[0].uvSets[0].name.SetWide(u"1 map");
  m.SanitizeNames();
  EXPECT_EQ(std::u16string(m.meshes[0].name), u"Body.001");
  EXPECT_EQ(std::u16string(m.meshes[0].uvSets[0].name.wide), u"1 map");
}

TEST(ReplaceLeadingDigits, WritesOtherNamesBackUnchanged) {
  Model m;
  ASSERT_EQ(m.AllocBones(2), 1);
  // A narrow half that is not the conversion of the wide one stays so when
  // the name has no leading digit, and is regenerated when it has.
  for (int32_t i = 0; i < 2; ++i) {
    std::memcpy(m.bones[i].name.wide, i == 0 ? u"9a" : u"a9", 3 * sizeof(char16_t));
    std::strcpy(m.bones[i].name.narrow, "other");
  }
  m.ReplaceLeadingDigits();
  EXPECT_EQ(std::u16string(m.bones[0].name.wide), u"_a");
  EXPECT_STREQ(m.bones[0].name.narrow, "_a");
  EXPECT_STREQ(m.bones[1].name.narrow, "other");
}

// One of the five unique-name operations with its list.
struct UniqueOp {
  const char* label;
  int32_t (SceneModel::*op)();
  const List* list;
};

const UniqueOp kUniqueOps[] = {
    {"lights", &SceneModel::MakeLightNamesUnique, &kSanitisedLists[0]},
    {"cameras", &SceneModel::MakeCameraNamesUnique, &kSanitisedLists[1]},
    {"bones", &SceneModel::MakeBoneNamesUnique, &kSanitisedLists[4]},
    {"groups", &SceneModel::MakeGroupNamesUnique, &kSanitisedLists[3]},
    {"materials", &SceneModel::MakeMaterialNamesUnique, &kSanitisedLists[5]},
};

// The names after the operation; failing > 0 makes that allocation of the
// operation fail.
std::vector<std::u16string> NamesAfter(const UniqueOp& u, const std::vector<std::u16string>& names, int failing = 0) {
  Model m;
  EXPECT_EQ(u.list->alloc(m, int32_t(names.size())), 1);
  for (size_t i = 0; i < names.size(); ++i) u.list->name(m, int32_t(i)).SetWide(names[i].c_str());
  {
    FailAllocation fail(failing);
    EXPECT_EQ((m.*u.op)(), 1);
  }
  std::vector<std::u16string> out;
  for (size_t i = 0; i < names.size(); ++i) {
    const NameString& name = u.list->name(m, int32_t(i));
    ExpectInStep(name);
    out.push_back(name.wide);
  }
  return out;
}

TEST(MakeNamesUnique, AppendsTheListsCounterWhileAnotherEntryHoldsTheName) {
  using Names = std::vector<std::u16string>;
  struct Case {
    Names before;
    Names after;
  } cases[] = {
      {{u"Key", u"Key", u"Fill", u"Key"}, {u"Key0", u"Key1", u"Fill", u"Key"}},
      {{u"A", u"A", u"A"}, {u"A0", u"A1", u"A"}},
      {{u"A", u"A0", u"A"}, {u"A01", u"A0", u"A"}},
      {{u"", u""}, {u"0", u""}},
      {{u"G", u"g"}, {u"G", u"g"}},
      {{u"B", u"B1", u"B", u"B1"}, {u"B0", u"B11", u"B", u"B1"}},
      {{u"D0", u"D", u"D"}, {u"D0", u"D01", u"D"}},  // earlier entries count too
  };
  for (const UniqueOp& u : kUniqueOps) {
    SCOPED_TRACE(u.label);
    for (const Case& c : cases) EXPECT_EQ(NamesAfter(u, c.before), c.after);
  }
}

TEST(MakeNamesUnique, EachListHasItsOwnCounterAndOnlyItsListChanges) {
  Model m;
  ASSERT_EQ(m.AllocLights(2), 1);
  ASSERT_EQ(m.AllocBones(2), 1);
  for (int32_t i = 0; i < 2; ++i) {
    m.lights[i].name.SetWide(u"n");
    m.bones[i].name.SetWide(u"n");
  }
  m.MakeBoneNamesUnique();
  EXPECT_EQ(std::u16string(m.lights[0].name.wide), u"n");
  m.MakeLightNamesUnique();
  EXPECT_EQ(std::u16string(m.lights[0].name.wide), u"n0");
  EXPECT_EQ(std::u16string(m.bones[0].name.wide), u"n0");
}

TEST(MakeNamesUnique, AnEntryTakesAtMost101Numbers) {
  // "A", "A", then "A0", "A01", "A012", ... up to the digits of 0 to 100:
  // the first entry keeps meeting a twin and stops after the numbers 0 to
  // 100, still sharing its name with the last entry.
  std::vector<std::u16string> names = {u"A", u"A"};
  std::u16string grown = u"A";
  for (int k = 0; k <= 100; ++k) {
    grown += Wide(std::to_string(k).c_str());
    names.push_back(grown);
  }
  const std::u16string after101 = grown;
  const std::vector<std::u16string> out = NamesAfter(kUniqueOps[0], names);
  EXPECT_EQ(out[0], after101);             // still not unique
  EXPECT_EQ(out[1], u"A");                 // no twin left
  EXPECT_EQ(out[102], after101 + u"101");  // the counter went on
}

TEST(MakeNamesUnique, ANameAtTheLengthLimitGivesUpItsLastCharacters) {
  const std::u16string full(259, u'x');
  std::vector<std::u16string> out = NamesAfter(kUniqueOps[2], {full, full, full});
  EXPECT_EQ(out[0], std::u16string(258, u'x') + u"0");
  EXPECT_EQ(out[1], std::u16string(258, u'x') + u"1");
  EXPECT_EQ(out[2], full);

  // A character of two units is not cut in half.
  const std::u16string pair = std::u16string(257, u'x') + u"\U0001F600";
  out = NamesAfter(kUniqueOps[2], {pair, pair});
  EXPECT_EQ(out[0], std::u16string(257, u'x') + u"0");
  EXPECT_EQ(out[1], pair);
}

TEST(MakeNamesUnique, ANarrowHalfLongerThanTheWideOneStaysInStep) {
  // 200 characters that take more than one byte each in a multibyte code
  // page: the narrow half was cut; after the number it is the conversion of
  // the wide text it can hold, followed by the same digits.
  const std::u16string name(200, u'\u00e9');
  Model m;
  ASSERT_EQ(m.AllocGroups(2), 1);
  for (int32_t i = 0; i < 2; ++i) m.groups[i].name.SetWide(name.c_str());
  m.MakeGroupNamesUnique();
  const NameString& renamed = m.groups[0].name;
  EXPECT_EQ(std::u16string(renamed.wide), name + u"0");
  const std::string narrow = renamed.narrow;
  ASSERT_FALSE(narrow.empty());
  EXPECT_EQ(narrow.back(), '0');
  EXPECT_LE(narrow.size(), 259u);
  char stem[kNameCapacity];
  plat::Utf16ToAnsiPrefix(name.c_str(), stem, kNameCapacity - 1);
  EXPECT_EQ(narrow, std::string(stem) + "0");
}

// The plain definition over wide names: every other entry compared for
// every entry, with the same rule for names that reach 259 units (ASCII
// only here).
std::vector<std::u16string> Reference(std::vector<std::u16string> names) {
  long long counter = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    for (int appends = 0; appends < 101; ++appends) {
      bool twin = false;
      for (size_t k = 0; k < names.size() && !twin; ++k) twin = k != i && names[k] == names[i];
      if (!twin) break;
      const std::u16string digits = Wide(std::to_string(counter++).c_str());
      if (names[i].size() + digits.size() > 259) names[i].resize(259 - digits.size());
      names[i] += digits;
    }
  }
  return names;
}

TEST(MakeNamesUnique, AgreesWithComparingEveryOtherEntry) {
  const std::u16string pieces[] = {u"", u"A", u"a", u"0", u"1", u"01", u"10", u"2"};
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::u16string> names(1 + random() % 40);
    for (auto& name : names) {
      if (random() % 8 == 0) name = std::u16string(257 + random() % 3, u'L');
      for (int p = int(random() % 3); p > 0; --p) name += pieces[random() % std::size(pieces)];
      if (name.size() > 259) name.resize(259);
    }
    const std::vector<std::u16string> expected = Reference(names);
    for (int failing : {0, 1}) {  // with the index, and without memory for it
      SCOPED_TRACE(failing);
      EXPECT_EQ(NamesAfter(kUniqueOps[round % 5], names, failing), expected) << "round " << round;
    }
  }
}

TEST(MakeNamesUnique, ManyEntriesOfOneName) {
  const int32_t n = 20000;
  Model m;
  ASSERT_EQ(m.AllocBones(n), 1);
  for (int32_t i = 0; i < n; ++i) m.bones[i].name.SetWide(u"Bone");
  EXPECT_EQ(m.MakeBoneNamesUnique(), 1);
  for (int32_t i = 0; i < n - 1; ++i) {
    ASSERT_EQ(std::string(m.bones[i].name.narrow), "Bone" + std::to_string(i)) << i;
  }
  EXPECT_EQ(std::u16string(m.bones[n - 1].name.wide), u"Bone");
}

}  // namespace
