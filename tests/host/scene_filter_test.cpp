// The roads of Load and Save with the plug-in linked into the test and the
// reader, importer, exporter and writers replaced by steps that answer as
// told: which options reach the record, which steps run in which order, and
// what each failure gives the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/counted_array.h"
#include "platform/platform.h"
#include "tests/host/attached_plugin.h"
#include "tests/host/fake_scene_pipeline.h"
#include "tests/host/temporary_directory.h"
#include "tests/support/scratch_dir.h"

using standin::FilterInstance;
using Calls = std::vector<std::string>;

namespace {

// Drives the host's Load and Save through the scene loader and saver filters against a fake
// pipeline whose answers each test sets in g_pipeline. Each test then checks what the fake
// recorded: the option slots it saw, the order of its calls, the bytes written and the host's
// progress records. Options are switched by writing bool values by id straight into the filter
// node's value map. kFlags is the default flag set passed to every run.
constexpr Int32 kFlags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED;

// The seven options with the import and export slot each fills.
struct Option {
  Int32 id;
  // Pointers to members, applied with .* to g_pipeline.seen, let one loop check every option's
  // import or export slot.
  int32_t SceneFile::*importSlot;
  int32_t SceneFile::*exportSlot;
};
// Id 2010 fills importOptimize on load but exportOldFormat on save, so the save checks treat it
// apart from the other six.
const Option kOptions[] = {
    {2002, &SceneFile::importLights, &SceneFile::exportLights},
    {2004, &SceneFile::importMaterials, &SceneFile::exportMaterials},
    {2005, &SceneFile::importUvSet0, &SceneFile::exportUvSet0},
    {2006, &SceneFile::importUvSet1, &SceneFile::exportUvSet1},
    {2007, &SceneFile::importBones, &SceneFile::exportBones},
    {2008, &SceneFile::importAnimation, &SceneFile::exportAnimation},
    {2010, &SceneFile::importOptimize, &SceneFile::exportOldFormat},
};

class SceneFilters : public AttachedPlugin {
 protected:
  // g_pipeline is reset before the base SetUp attaches the plug-in, and the scratch directory must
  // be usable before target is placed inside it.
  void SetUp() override {
    g_pipeline = FakeScenePipeline{};
    ASSERT_TRUE(scratch.ok());
    AttachedPlugin::SetUp();
    target = scratch.File(u"scene.tvx");
  }

  FilterInstance* Filter(Int32 kind, bool withSettings = true) {
    // FindFilter's result is dereferenced unchecked, so the kind must be registered; withSettings
    // false builds the instance without a settings container.
    return host.CreateFilter(*host.FindFilter(kind), withSettings);
  }

  static void SetOption(FilterInstance* f, Int32 id, bool on) {
    // Off is stored as a bool-typed 0, not as a missing entry; the later test shows that both read
    // the same.
    standin::Value v;
    v.type = DTYPE_BOOL;
    v.integer = on ? 1 : 0;
    f->node->data->values[id] = v;
  }

  Int32 Load(FilterInstance* f, Int32 flags = kFlags) {
    // Clearing the call list and the progress records means every expectation sees only this run.
    g_pipeline.calls.clear();
    host.records().progress.clear();
    return host.Load(*f, target, docNode, flags);
  }

  Int32 Save(FilterInstance* f, Int32 flags = kFlags) {
    g_pipeline.calls.clear();
    host.records().progress.clear();
    return host.Save(*f, target, docNode, flags);
  }

  ScratchDir scratch;
  std::u16string target;
};

TEST_F(SceneFilters, EachOptionFillsItsOwnImportAndExportSlot) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER);
  FilterInstance* saver = Filter(PLUGINTYPE_SCENESAVER);
  // Each pass turns one option off and the rest on. The saver also keeps 2010 off so the version
  // 31 writer runs throughout.
  for (const Option& off : kOptions) {
    SCOPED_TRACE(off.id);
    for (const Option& o : kOptions) {
      SetOption(loader, o.id, o.id != off.id);
      SetOption(saver, o.id, o.id != off.id && o.id != 2010);
    }
    ASSERT_EQ(Load(loader), FILEERROR_NONE);
    for (const Option& o : kOptions) EXPECT_EQ(g_pipeline.seen.*o.importSlot, o.id == off.id ? 0 : 1) << o.id;
    // importReserved, exportVertexColors and exportReserved keep fixed values whatever the seven
    // options say.
    EXPECT_EQ(g_pipeline.seen.importReserved, 1);
    ASSERT_EQ(Save(saver), FILEERROR_NONE);
    for (const Option& o : kOptions)
      EXPECT_EQ(g_pipeline.seen.*o.exportSlot, (o.id == off.id || o.id == 2010) ? 0 : 1) << o.id;
    EXPECT_EQ(g_pipeline.seen.exportVertexColors, 1);
    EXPECT_EQ(g_pipeline.seen.exportReserved, 0);
  }
}

TEST_F(SceneFilters, WithoutASettingsContainerTheSlotsKeepTheirConstructedValues) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER, false);
  FilterInstance* saver = Filter(PLUGINTYPE_SCENESAVER, false);
  ASSERT_EQ(Load(loader), FILEERROR_NONE);
  // With no container, every import slot reads 1 and every export slot reads 1 except
  // exportOldFormat, so the save takes the version 31 road.
  for (const Option& o : kOptions) EXPECT_EQ(g_pipeline.seen.*o.importSlot, 1) << o.id;
  ASSERT_EQ(Save(saver), FILEERROR_NONE);
  for (const Option& o : kOptions) EXPECT_EQ(g_pipeline.seen.*o.exportSlot, o.id == 2010 ? 0 : 1) << o.id;
  EXPECT_EQ(g_pipeline.calls, (Calls{"export", "prepare", "write31", "pack31"}));
}

TEST_F(SceneFilters, AnOptionReadsAsOffWhenItsValueIsMissingOrNotABool) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER);
  // An erased entry (2002) and a string-typed entry (2004) both read as off, while the untouched
  // bool entry 2005 stays on.
  loader->node->data->values.erase(2002);
  standin::Value text;
  text.type = DTYPE_STRING;
  text.string = u"on";
  loader->node->data->values[2004] = text;
  ASSERT_EQ(Load(loader), FILEERROR_NONE);
  EXPECT_EQ(g_pipeline.seen.importLights, 0);
  EXPECT_EQ(g_pipeline.seen.importMaterials, 0);
  EXPECT_EQ(g_pipeline.seen.importUvSet0, 1);
}

TEST_F(SceneFilters, Option2010SelectsTheVersion9WriterAndItsPacking) {
  FilterInstance* saver = Filter(PLUGINTYPE_SCENESAVER);
  ASSERT_EQ(Save(saver), FILEERROR_NONE);
  EXPECT_EQ(g_pipeline.calls, (Calls{"export", "prepare", "write31", "pack31"}));
  EXPECT_EQ(ReadBytes(target), "version 31");
  // Turning 2010 on switches both the writer and the packing to version 9. On the save road,
  // progress goes straight from 0 to 100 with no midpoint.
  SetOption(saver, 2010, true);
  ASSERT_EQ(Save(saver), FILEERROR_NONE);
  EXPECT_EQ(g_pipeline.calls, (Calls{"export", "prepare", "write9", "pack9"}));
  EXPECT_EQ(ReadBytes(target), "version 9");
  EXPECT_TRUE(g_pipeline.headerClear);
  EXPECT_EQ(g_pipeline.targetPath, target);
  EXPECT_FALSE(plat::FileExists(g_pipeline.tempPath.c_str()));
  EXPECT_EQ(host.records().progress, (std::vector<Int32>{0, 100}));
}

TEST_F(SceneFilters, TheRecordGetsTheFlagsAndTheWholePath) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER);
  // For a scratch path of 40 characters this adds 215 n's and ".tvx", giving 259, so the record
  // must carry a path longer than 255 unclipped.
  target = scratch.path() + std::u16string(255 - scratch.path().size(), u'n') + u".tvx";
  ASSERT_EQ(target.size(), 259u);
  ASSERT_EQ(Load(loader, kFlags | SCENEFILTER_MERGESCENE), FILEERROR_NONE);
  EXPECT_EQ(g_pipeline.path, target);
  EXPECT_EQ(std::u16string(g_pipeline.seen.path), target);
  EXPECT_EQ(g_pipeline.seen.filterFlags, kFlags | SCENEFILTER_MERGESCENE);
  EXPECT_EQ(g_pipeline.seen.ownedObject, nullptr);
  EXPECT_EQ(g_pipeline.calls, (Calls{"load", "import"}));
  EXPECT_EQ(host.records().progress, (std::vector<Int32>{0, 50, 100}));
}

TEST_F(SceneFilters, EveryReaderFailureIsReadAndTheImporterIsNotCalled) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER);
  // A zero answer and each negative answer all end in READ before the importer runs, and progress
  // never reaches the 50 mark.
  for (int32_t answer : {0, -5, -6, -7, -8}) {
    g_pipeline.loadAnswer = answer;
    EXPECT_EQ(Load(loader), FILEERROR_READ) << answer;
    EXPECT_EQ(g_pipeline.calls, (Calls{"load"}));
    EXPECT_EQ(host.records().progress, (std::vector<Int32>{0, 100}));
  }
  g_pipeline.loadAnswer = 1;
  // A reader success followed by an importer answer of 0 is still READ, but only after progress
  // has passed 50.
  g_pipeline.importAnswer = 0;
  EXPECT_EQ(Load(loader), FILEERROR_READ);
  EXPECT_EQ(g_pipeline.calls, (Calls{"load", "import"}));
  EXPECT_EQ(host.records().progress, (std::vector<Int32>{0, 50, 100}));
}

// The load's budget spans the importer: a block it refuses there makes the
// load READ, whatever the importer answers, and it is closed afterwards.
TEST_F(SceneFilters, TheLoadBudgetHoldsTheImporterToo) {
  FilterInstance* loader = Filter(PLUGINTYPE_SCENELOADER);
  // 2 << 20 is 2097152 bytes, or 2 MiB: over a budget of 1 MiB and under one of 64 MiB.
  g_pipeline.importBlock = 2 << 20;
  struct Case {
    const char16_t* mib;
    Int32 answer;
  };
  for (const Case& c : {Case{u"1", FILEERROR_READ}, Case{u"64", FILEERROR_NONE}}) {
    plat::SetEnvironment("QUILLBRIDGE_LOAD_BUDGET_MIB", c.mib);
    EXPECT_EQ(Load(loader), c.answer);
    EXPECT_EQ(g_pipeline.calls, (Calls{"load", "import"}));
    // Zero after each run, even the refused one, shows the budget's exceeded state does not
    // outlive the load.
    EXPECT_EQ(ModelBudgetExceeded(), 0);
  }
  // Unset so later tests load with no budget.
  plat::SetEnvironment("QUILLBRIDGE_LOAD_BUDGET_MIB", nullptr);
}

TEST_F(SceneFilters, AFailedExportPreparationWriteOrPackingIsWriteAndLeavesTheTargetAndNoTemporaryFile) {
  FilterInstance* saver = Filter(PLUGINTYPE_SCENESAVER);
  const std::u16string temp = scratch.Dir(u"temp");
  struct Case {
    int32_t exportAnswer, prepareAnswer, writeAnswer, packAnswer;
    Calls calls;
  } cases[] = {
      {0, 1, 1, 1, {"export"}},
      {1, 0, 1, 1, {"export", "prepare"}},
      {1, 1, 0, 1, {"export", "prepare", "write31"}},
      {1, 1, 1, 0, {"export", "prepare", "write31", "pack31"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls.size());
    // Rewritten before every case so that reading it back proves the failed save left the target
    // alone.
    ASSERT_TRUE(WriteBytes(target, "earlier contents"));
    g_pipeline.exportAnswer = c.exportAnswer;
    g_pipeline.prepareAnswer = c.prepareAnswer;
    g_pipeline.writeAnswer = c.writeAnswer;
    g_pipeline.packAnswer = c.packAnswer;
    {
      TemporaryDirectory use(temp);
      EXPECT_EQ(Save(saver), FILEERROR_WRITE);
    }
    EXPECT_EQ(g_pipeline.calls, c.calls);
    EXPECT_EQ(ReadBytes(target), "earlier contents");
    EXPECT_EQ(host.records().progress, (std::vector<Int32>{0, 100}));
    // The temporary directory is empty again.
    ASSERT_TRUE(plat::RemoveEmptyDirectory(temp.c_str()));
    // Recreated so the next case starts with the same empty directory.
    ASSERT_TRUE(plat::MakeDirectory(temp.c_str()));
  }
}

}  // namespace
