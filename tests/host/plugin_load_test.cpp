// The plug-in library of this build, loaded and driven by the stand-in host
// as a host drives it: actions and version gates, messages, the help line,
// registration, the filters' options, recognition and the guards of Load and
// Save. Every test ends with the plug-in shut down and checks that it left
// nothing behind in the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "hostsdk/host_interface.h"
#include "standin/files.h"
#include "standin/host.h"
#include "standin/text.h"
#include "tests/host/temporary_directory.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

using standin::FilterInstance;
using standin::Host;
using standin::Plugin;

namespace {

// The host takes UTF-16 paths, so the build's UTF-8 library path is converted once; both the
// fixture and the resource test below open or copy this file.
const std::u16string kPluginPath = standin::FromUtf8(QB_PLUGIN_PATH);

// The lowest API version each build accepts.
constexpr Int32 kMinimumVersion = QB_HOST_API_CURRENT ? 21000 : (sizeof(void*) == 8 ? 17030 : 14000);
// Ties the test's own formula to the build setting, so a change of the build's minimum stops
// compilation instead of letting the version-gate cases test the wrong edge.
static_assert(kMinimumVersion == QB_MIN_HOST_API_VERSION);

// Load and Save read or write objects and report progress only when both of these flags are set;
// the guard test reuses this pair as its "does the work" case.
constexpr Int32 kObjectsAndProgress = SCENEFILTER_OBJECTS | SCENEFILTER_PROGRESSALLOWED;

// Each test gets a fresh host at the lowest accepted version and a freshly opened library that is
// not yet loaded or started, so each test drives the entry itself; loader, saver and doc are
// filled only by StartWithFilters.
class PluginLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Opening only maps the library; it does not load or start the plug-in.
    plugin = host.OpenPlugin(path, &error);
    ASSERT_NE(plugin, nullptr) << error;
  }

  // ShutDown must run before the live counts are taken: a loaded plug-in still holds its path
  // handle and a memory block, which the count would report as left behind.
  void TearDown() override {
    if (plugin) host.ShutDown(*plugin);
    EXPECT_EQ(host.Live(), standin::LiveCounts{}) << "the plug-in left something behind";
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(host.records().misuse.empty()) << host.records().misuse.front();
  }

  // Load, resources, start and the command line, as the host does.
  void StartUp(const std::vector<std::string>& arguments = {}) {
    std::string error;
    // A failed ASSERT here returns from this helper only, so callers check whatever they need
    // afterwards themselves.
    ASSERT_TRUE(host.StartUp(*plugin, arguments, &error)) << error;
  }

  // Starts the plug-in and makes a loader, a saver and a document.
  void StartWithFilters() {
    StartUp();
    loader = Filter(PLUGINTYPE_SCENELOADER);
    saver = Filter(PLUGINTYPE_SCENESAVER);
    // Filter answers null when the start registered nothing of that kind, so both filters are
    // checked here before any test uses them.
    ASSERT_TRUE(loader && saver);
    doc = host.NewDocument();
  }

  // Finds the registered filter of the kind and creates an instance; with withSettings false the
  // instance has no settings container, and the answer is null when no filter of that kind is
  // registered or when the plug-in's allocation fails.
  FilterInstance* Filter(Int32 kind, bool withSettings = true) {
    const standin::RegisteredFilter* f = host.FindFilter(kind);
    return f ? host.CreateFilter(*f, withSettings) : nullptr;
  }

  // The plug-in's own path as the host hands it over at load.
  FilenameRecord PathRecord() {
    // The handle is kept in name so that ReleasePathRecord can drop the reference taken here;
    // without that, TearDown's count would see a file name the plug-in never kept.
    name = host.MakeFileName(path);
    return FilenameRecord{reinterpret_cast<HostFileName*>(static_cast<standin::Handle*>(name))};
  }
  void ReleasePathRecord() {
    // The arena releases the handle only when its count reaches zero, so a reference the plug-in
    // still holds keeps it alive; resetting name makes a second call do nothing.
    if (name && --name->references == 0) host.arena().Release(name);
    name = nullptr;
  }

  // Starting at the minimum puts the version gate at its edge: one less is refused.
  Host host{kMinimumVersion};
  std::u16string path = kPluginPath;
  Plugin* plugin = nullptr;
  standin::FileNameHandle* name = nullptr;
  FilterInstance* loader = nullptr;
  FilterInstance* saver = nullptr;
  standin::Node* doc = nullptr;
};

// ---- the entry ------------------------------------------------------------------------

TEST_F(PluginLoad, TheCurrentBuildDeclaresItsFrameworkModuleAndTheClassicBuildsDoNot) {
  // Classic builds have no module record, and the rest of the test applies only to the current
  // build.
  if (!QB_HOST_API_CURRENT) {
    EXPECT_EQ(plugin->module, nullptr);
    return;
  }
  const FrameworkModuleRecord* m = plugin->module;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->framework, host.framework());
  // The module identifier must contain a dot.
  EXPECT_NE(std::string(m->moduleId).find('.'), std::string::npos);
  ASSERT_EQ(m->unitCount, 2);
  EXPECT_EQ(m->units[0].flags, 0x2000000u);
  EXPECT_STREQ(m->units[1].name, "register");
  EXPECT_EQ(m->units[1].flags, 256u);
  ASSERT_EQ(m->declarationCount, 1);
  // The only declaration points at the second unit, the one named "register".
  EXPECT_EQ(m->declarations[0], &m->units[1]);
  ASSERT_EQ(m->dependencyCount, 2);
  EXPECT_STREQ(m->dependencies[0].identifier, kFrameworkModuleClassicApi);
  EXPECT_STREQ(m->dependencies[1].identifier, kFrameworkModuleCore);
  // Each dependency carries the value FrameworkIdentifierValue computes from its own identifier.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(m->dependencies[i].value, FrameworkIdentifierValue(m->dependencies[i].identifier));
  // Length 2 shifted left by 44, plus 'a' x 31 + 'b'.
  EXPECT_EQ(FrameworkIdentifierValue("ab"), (UInt64(2) << 44) + 97 * 31 + 98);
}

TEST_F(PluginLoad, TheLoadRefusesHostsBelowTheBuildsMinimumAndARefusalIsUndone) {
  struct Case {
    Int32 version;
    Int32 answer;
  } cases[] = {{kMinimumVersion - 1, -3}, {kMinimumVersion, 1}, {0, -3}, {kMinimumVersion + 5000, 1}};
  // Below the minimum and version 0 are refused with -3; the minimum and above are accepted with
  // 1.
  for (const Case& c : cases) {
    host.record()->apiVersion = c.version;
    EXPECT_EQ(host.Load(*plugin), c.answer) << c.version;
    EXPECT_EQ(host.Live().fileNames, c.answer == 1 ? 1 : 0) << "the path is kept only by an accepted load";
    // Each accepted load is ended so the next case starts at a count of zero; a second load would
    // only be counted and would skip the version check.
    if (c.answer == 1) host.End(*plugin);
  }
  // Refused, then accepted: the accepted load keeps the record, so the start
  // can register.
  host.record()->apiVersion = kMinimumVersion - 1;
  EXPECT_EQ(host.Load(*plugin), -3);
  host.record()->apiVersion = kMinimumVersion;
  EXPECT_EQ(host.Load(*plugin), 1);
  // The refused load left nothing in the way: resources load and the start registers both filters.
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_LOAD_RESOURCES, nullptr), 1);
  EXPECT_EQ(host.Start(*plugin), 1);
  EXPECT_EQ(host.filters().size(), 2u);
}

TEST_F(PluginLoad, ANullRecordIsRefusedAndOnlyTheCurrentBuildNeedsAPath) {
  FilenameRecord pathRecord = PathRecord();
  // A null record is refused even with a path; the test then drops its own reference, and the
  // refused load must not have kept one.
  EXPECT_EQ(plugin->entry(1, nullptr, nullptr, &pathRecord), -3);
  ReleasePathRecord();

  // A record without a path: the current build refuses it, while the classic build accepts it and
  // goes on without a path.
  EXPECT_EQ(plugin->entry(1, host.record(), nullptr, nullptr), QB_HOST_API_CURRENT ? -3 : 1);
  if (!QB_HOST_API_CURRENT) {
    // Without a path the resources cannot be found.
    EXPECT_EQ(plugin->entry(6, reinterpret_cast<void*>(intptr_t(PLUGINMSG_LOAD_RESOURCES)), nullptr, nullptr), -1);
    // This end brings the load count back to zero, so the load below is checked again and keeps a
    // path.
    EXPECT_EQ(plugin->entry(3, nullptr, nullptr, nullptr), 1);
  }
  // Nothing of the refused loads stays: the next load is checked and kept.
  EXPECT_EQ(host.Load(*plugin), 1);
  EXPECT_EQ(host.Live().fileNames, 1);
}

TEST_F(PluginLoad, ASecondLoadOnlyCountsAndOnlyTheEndThatBringsTheCountToZeroReleases) {
  // With no load counted, the end answers 1 and releases nothing.
  EXPECT_EQ(plugin->entry(3, nullptr, nullptr, nullptr), 1);  // an end without a load changes nothing
  // An accepted load holds exactly one file name and one memory block.
  ASSERT_EQ(host.Load(*plugin), 1);
  EXPECT_EQ(host.Live().fileNames, 1);
  EXPECT_EQ(host.Live().memoryBlocks, 1);
  // A second load is only counted, so even a null record is accepted here.
  EXPECT_EQ(plugin->entry(1, nullptr, nullptr, nullptr), 1);  // arguments not looked at
  // This end takes the count from 2 to 1, and the path stays.
  EXPECT_EQ(plugin->entry(3, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(host.Live().fileNames, 1);
  // This end takes the count to zero and releases both the name and the block.
  EXPECT_EQ(host.End(*plugin), 1);
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
  // The count is back at 0, so the next load is checked again.
  host.record()->apiVersion = kMinimumVersion - 1;
  EXPECT_EQ(host.Load(*plugin), -3);
}

TEST_F(PluginLoad, WhenThePathCannotBeAllocatedTheLoadSucceedsWithoutAPath) {
  // The fault hits the plug-in's path, so the load still answers 1 but keeps neither a file name
  // nor a block; resources then answer -1, the start answers 0 and nothing is registered.
  host.faults().allocations["memory"] = 1;  // the plug-in's first allocation is its path
  EXPECT_EQ(host.Load(*plugin), 1);
  EXPECT_EQ(host.Live().fileNames, 0);
  EXPECT_EQ(host.Live().memoryBlocks, 0);
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_LOAD_RESOURCES, nullptr), -1);
  EXPECT_EQ(host.Start(*plugin), 0);
  EXPECT_TRUE(host.filters().empty());
}

TEST_F(PluginLoad, OtherActionsAreAnsweredWithoutEffect) {
  struct Case {
    Int32 action, answer;
  } cases[] = {{4, 5}, {0, -1}, {5, -1}, {7, -1}, {-1, -1}, {1000, -1}};
  // Every action gets null arguments; action 4 answers 5 and each other listed action -1, and
  // TearDown's count shows none of them kept anything.
  for (const Case& c : cases) EXPECT_EQ(plugin->entry(c.action, nullptr, nullptr, nullptr), c.answer) << c.action;
}

TEST_F(PluginLoad, MessagesQueryResourcesAndOthers) {
  StartUp();
  // Query and resource load answer 1, while an unknown id such as 99 or a negative one answers -1.
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_QUERY, nullptr), 1);
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_LOAD_RESOURCES, nullptr), 1);
  EXPECT_EQ(host.Message(*plugin, 99, nullptr), -1);
  EXPECT_EQ(host.Message(*plugin, -5, nullptr), -1);
}

TEST_F(PluginLoad, EveryHelpArgumentPrintsOneHelpLineAndTheMessageAnswersFalse) {
  StartUp();
  struct Case {
    std::vector<const char*> arguments;
    size_t lines;
  } cases[] = {
      {{"--help", "-help", "--helpme"}, 2},
      {{}, 0},
      {{nullptr, "x"}, 0},
      {{"-help", nullptr, "--help", "--help"}, 3},
      {{"--HELP", "help", "-help ", "", "- help"}, 0},
  };
  // Only the exact texts "--help" and "-help" print a line, once per occurrence: the first case
  // prints 2 lines and the fourth prints 3. A null entry is skipped, and the matching is case- and
  // space-sensitive.
  for (const Case& c : cases) {
    host.records().console.clear();
    // An empty case passes a null array with a count of 0.
    CommandLineArguments arguments{Int32(c.arguments.size()), c.arguments.empty() ? nullptr : c.arguments.data()};
    // The message answers -1 whether or not a help line was printed.
    EXPECT_EQ(host.Message(*plugin, PLUGINMSG_COMMANDLINE_ARGUMENTS, &arguments), -1);
    ASSERT_EQ(host.records().console.size(), c.lines);
    // Every help line has the same text.
    for (const std::u16string& line : host.records().console) EXPECT_EQ(line, u"\x01-help");
  }
  host.records().console.clear();
  // Neither a missing argument record nor a count of 3 with a null array prints anything.
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_COMMANDLINE_ARGUMENTS, nullptr), -1);
  CommandLineArguments noArray{3, nullptr};
  EXPECT_EQ(host.Message(*plugin, PLUGINMSG_COMMANDLINE_ARGUMENTS, &noArray), -1);
  EXPECT_TRUE(host.records().console.empty());
}

TEST_F(PluginLoad, TheStartUpCommandLineReachesThePlugin) {
  // The host passes the start-up arguments as a command-line message: "qbhost" matches nothing and
  // "-help" prints the one line.
  StartUp({"qbhost", "-help"});
  ASSERT_EQ(host.records().console.size(), 1u);
  EXPECT_EQ(host.records().console[0], u"\x01-help");
}

// The loader is registered before the saver; the ids, the descriptions, the shared display name,
// the saver's suffix and info 0 must match exactly.
TEST_F(PluginLoad, TheStartRegistersTheLoaderFirstThenTheSaver) {
  StartUp();
  const auto& r = host.records().registrations;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, PLUGINTYPE_SCENELOADER);
  EXPECT_EQ(r[0].id, 1026242);
  EXPECT_EQ(r[0].description, "Ftvx_import");
  EXPECT_EQ(r[1].kind, PLUGINTYPE_SCENESAVER);
  EXPECT_EQ(r[1].id, 1026243);
  EXPECT_EQ(r[1].description, "Ftvx_export");
  for (const auto& registration : r) {
    EXPECT_TRUE(registration.succeeded);
    EXPECT_EQ(registration.name, u"Tessavane TVX");
  }
  ASSERT_EQ(host.filters().size(), 2u);
  EXPECT_EQ(host.filters()[1]->suffix, "tvx");
  EXPECT_EQ(host.filters()[0]->info, 0);
  EXPECT_EQ(host.filters()[1]->info, 0);
}

TEST_F(PluginLoad, AFailedRegistrationFailsTheStartAndTheSaverIsNotTriedAfterTheLoader) {
  struct Case {
    Int32 failing;
    size_t attempts, registered;
  } cases[] = {{1026242, 1, 0}, {1026243, 2, 1}};
  // A refused loader stops the start after one attempt with nothing registered. A refused saver is
  // the second attempt, with the loader already registered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Each case uses its own host so that faults and records do not carry over; ShutDown still
    // leaves nothing live after a failed start.
    Host own{kMinimumVersion};
    own.faults().registrations.insert(c.failing);
    std::string error;
    Plugin* p = own.OpenPlugin(path, &error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_FALSE(own.StartUp(*p, {}, &error));
    EXPECT_EQ(own.records().registrations.size(), c.attempts);
    EXPECT_FALSE(own.records().registrations.back().succeeded);
    EXPECT_EQ(own.filters().size(), c.registered);
    own.ShutDown(*p);
    EXPECT_EQ(own.Live(), standin::LiveCounts{});
  }
}

TEST_F(PluginLoad, HostCallsThroughTheReplacedSlotReachTheHostsOwnHandler) {
  const HostHandler own = host.record()->handler;
  StartUp();
  // The start replaces the record's handler slot with the plug-in's own function.
  ASSERT_NE(host.record()->handler, own);
  int a = 0, b = 0, c = 0, d = 0;
  // The call reaches the host's handler, which answers its first argument and records all four.
  EXPECT_EQ(host.record()->handler(&a, &b, &c, &d), &a);
  ASSERT_EQ(host.records().handlerCalls.size(), 1u);
  EXPECT_EQ(host.records().handlerCalls[0].arguments[3], &d);
  // A second start keeps forwarding to the host, not to itself.
  host.Start(*plugin);
  EXPECT_EQ(host.record()->handler(&b, &a, nullptr, nullptr), &b);
  EXPECT_EQ(host.records().handlerCalls.size(), 2u);
}

TEST_F(PluginLoad, WithoutAHostHandlerThePassThroughAnswersNull) {
  // With no host handler the plug-in still installs its pass-through, which then answers null
  // without calling anything.
  host.record()->handler = nullptr;
  StartUp();
  ASSERT_NE(host.record()->handler, nullptr);
  int a = 0;
  EXPECT_EQ(host.record()->handler(&a, nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(host.records().handlerCalls.empty());
}

// A copy of the plug-in library in a folder of its own, without (or with
// incomplete) resources.
TEST(PluginResources, WithoutItsDescriptionsThePluginRegistersNothing) {
  for (bool strings : {false, true}) {
    SCOPED_TRACE(strings ? "strings only" : "no res folder");
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string bytes;
    ASSERT_TRUE(standin::ReadWholeFile(kPluginPath, bytes));
    // If no separator were found, npos + 1 wraps to 0 and the whole path would be taken as the
    // file name.
    const size_t slash = kPluginPath.find_last_of(u"/\\");
    const std::u16string copy = dir.File(kPluginPath.substr(slash + 1));
    ASSERT_TRUE(WriteBytes(copy, bytes));
    std::u16string stringsFile;
    if (strings) {
      dir.Dir(u"res");
      stringsFile = dir.File(u"res/strings.json");
      // The one string becomes the registration name checked below.
      ASSERT_TRUE(WriteBytes(stringsFile, R"({"strings": {"10000": "Copy"}})"));
    }
    Host host{kMinimumVersion};
    std::string error;
    Plugin* plugin = host.OpenPlugin(copy, &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(host.Load(*plugin), 1);
    // Resources load only when the strings file exists; either way the start answers 0. It makes a
    // single registration attempt, which fails, so the saver is never tried and no filter exists.
    EXPECT_EQ(host.Message(*plugin, PLUGINMSG_LOAD_RESOURCES, nullptr), strings ? 1 : -1);
    EXPECT_EQ(host.Start(*plugin), 0);
    ASSERT_EQ(host.records().registrations.size(), 1u);
    EXPECT_EQ(host.records().registrations[0].name, strings ? u"Copy" : u"");
    EXPECT_TRUE(host.filters().empty());
    host.ShutDown(*plugin);
    EXPECT_EQ(host.Live(), standin::LiveCounts{});
  }
}

// ---- the filters ------------------------------------------------------------------------

TEST_F(PluginLoad, InitSetsEveryOptionOnButTheSaversOldFormat) {
  StartUp();
  // For both kinds, Init writes seven values: six booleans on, and 2010 on for the loader only.
  for (Int32 kind : {PLUGINTYPE_SCENELOADER, PLUGINTYPE_SCENESAVER}) {
    FilterInstance* f = Filter(kind);
    ASSERT_NE(f, nullptr);
    const standin::ValueMap& values = f->node->data->values;
    ASSERT_EQ(values.size(), 7u);
    for (Int32 id : {2002, 2004, 2005, 2006, 2007, 2008}) {
      EXPECT_EQ(values.at(id).type, DTYPE_BOOL);
      EXPECT_EQ(values.at(id).integer, 1) << id;
    }
    EXPECT_EQ(values.at(2010).integer, kind == PLUGINTYPE_SCENELOADER ? 1 : 0);
    // Without a settings container Init has nothing to set.
    FilterInstance* bare = Filter(kind, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->node->data, nullptr);
  }
}

TEST_F(PluginLoad, AFailedAllocationGivesTheHostNoFilterObject) {
  StartUp();
  // With this fault every plug-in allocation fails, so both creations answer null; the fault is
  // cleared before TearDown runs the shutdown.
  host.faults().allocations["memory"] = 0;
  EXPECT_EQ(Filter(PLUGINTYPE_SCENELOADER), nullptr);
  EXPECT_EQ(Filter(PLUGINTYPE_SCENESAVER), nullptr);
  host.faults().allocations.clear();
}

TEST_F(PluginLoad, IdentifyNeedsTheMagicInFourOrMoreProbeBytesAndTheSuffixAlways) {
  StartWithFilters();
  struct Case {
    const char16_t* name;
    std::string probe;
    bool taken;
  } cases[] = {
      {u"scene.tvx", std::string("TVXH\x1f\0\0\0", 8), true},
      {u"scene.tvx", "TVXH", true},
      {u"scene.tvx", "ABCD", false},
      {u"scene.tvx", "TVXh", false},
      {u"scene.tvx", "HXVT", false},
      {u"scene.tvx", "TVX", true},
      {u"scene.tvx", "AB", true},
      {u"scene.tvx", "", true},
      {u"SCENE.TVX", "TVXH", true},
      {u"scene.Tvx", "", true},
      {u"scene.dat", "TVXH", false},
      {u"scene.tvx.bak", "TVXH", false},
      {u"tvx", "TVXH", false},
      {u"folder.tvx/scene", "", false},
  };
  // The suffix ".tvx" must end the name, in any case. Given four or more bytes, the first four
  // must be exactly "TVXH": "TVXh" and "HXVT" are refused. With fewer than four bytes, as in
  // "TVX", "AB" or "", the suffix alone decides.
  for (const Case& c : cases)
    EXPECT_EQ(host.Identify(*loader, c.name, c.probe), c.taken) << standin::ToUtf8(c.name) << " \"" << c.probe << "\"";
}

TEST_F(PluginLoad, LoadAndSaveDoNothingWithoutADocumentOrWithoutObjectsAndReportProgressOnlyWhenAllowed) {
  StartWithFilters();
  struct Case {
    bool document;
    Int32 flags;
    std::vector<Int32> loadProgress, saveProgress;
  } cases[] = {
      {false, kObjectsAndProgress, {}, {}},
      {true, SCENEFILTER_PROGRESSALLOWED | SCENEFILTER_MATERIALS, {}, {}},
      {true, SCENEFILTER_NONE, {}, {}},
      {true, SCENEFILTER_OBJECTS, {}, {}},
      {true, kObjectsAndProgress, {0, 50, 100}, {0, 50, 100}},
      {true, kObjectsAndProgress | SCENEFILTER_MERGESCENE, {0, 50, 100}, {0, 50, 100}},
  };
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string target = dir.File(u"scene.tvx");
  const std::u16string source = dir.File(u"source.tvx");
  // A single source written from the version-31 sample scene serves every case.
  ASSERT_TRUE(WriteBytes(source, BuildSectionFile(SampleScene(31))));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.document << " " << c.flags);
    // A fresh document for each case keeps the fill checks of one case from seeing another's
    // import.
    doc = host.NewDocument();
    host.records().progress.clear();
    EXPECT_EQ(host.Load(*loader, source, c.document ? doc : nullptr, c.flags), FILEERROR_NONE);
    EXPECT_EQ(host.records().progress, c.loadProgress);
    // Only a load that asks for objects fills the document.
    const bool imported = c.document && (c.flags & SCENEFILTER_OBJECTS) != 0;
    EXPECT_EQ(doc->firstObject != nullptr, imported);
    EXPECT_EQ(doc->firstMaterial != nullptr, imported);
    host.records().progress.clear();
    EXPECT_EQ(host.Save(*saver, target, c.document ? doc : nullptr, c.flags), FILEERROR_NONE);
    EXPECT_EQ(host.records().progress, c.saveProgress);
  }
}

TEST_F(PluginLoad, APathOfMoreThan259Utf16UnitsIsRefusedNotCut) {
  StartWithFilters();
  // Paths in a folder of their own whose full length is set to the unit: no
  // component is longer than the file system takes.
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string folder = dir.Dir(std::u16string(120, u'd')) + u"/";
  ASSERT_LT(folder.size(), 250u);
  // For example, a folder of 130 units gives a stem of 125; 130 + 125 + 4 = 259.
  const size_t stem = 255 - folder.size();  // the stem that makes 259 units with ".tvx"
  const std::u16string longest = dir.File(folder.substr(dir.path().size()) + std::u16string(stem, u'a') + u".tvx");
  struct Case {
    std::u16string path;
    bool accepted;
  } cases[] = {
      {longest, true},
      {folder + std::u16string(stem + 1, u'a') + u".tvx", false},
      {folder + std::u16string(stem - 1, u'a') + u"\U0001F600.tvx", false},  // 260 units, 259 characters
      {folder + std::u16string(stem + 140, u'a') + u".tvx", false},
  };
  ASSERT_EQ(longest.size(), 259u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    // A refused path fails the save with FILEERROR_WRITE and the load with FILEERROR_READ, and no
    // progress is reported.
    EXPECT_EQ(host.Save(*saver, c.path, doc, kObjectsAndProgress), c.accepted ? FILEERROR_NONE : FILEERROR_WRITE);
    // The accepted path then names a scene with something in it to load.
    if (c.accepted) {
      ASSERT_TRUE(WriteBytes(c.path, BuildSectionFile(SampleScene(31))));
    }
    host.records().progress.clear();
    EXPECT_EQ(host.Load(*loader, c.path, doc, kObjectsAndProgress), c.accepted ? FILEERROR_NONE : FILEERROR_READ);
    // Progress appears only for the accepted path, so a refused path is stopped before any work
    // starts.
    EXPECT_EQ(host.records().progress.empty(), !c.accepted);
  }
}

TEST_F(PluginLoad, TheTemporaryDirectoryMustFitItsBufferAndExist) {
  StartWithFilters();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string target = dir.File(u"kept.tvx");
  ASSERT_TRUE(WriteBytes(target, "earlier contents"));
  // The system reports the directory with a separator added: 245 units fit
  // the buffer of 246 with the terminator, 246 do not.
  const size_t base = dir.path().size();
  ASSERT_LT(base, 200u);
  // The system adds a separator, so "fits" is 245 units and "tooLong" 246; with the terminator
  // that is 246 and 247 against the buffer of 246. For a base of 40, the names have 204 and 205
  // letters.
  const std::u16string fits = dir.Dir(std::u16string(244 - base, u'f'));
  const std::u16string tooLong = dir.Dir(std::u16string(245 - base, u'l'));
  ASSERT_TRUE(plat::IsDirectory(fits.c_str()) && plat::IsDirectory(tooLong.c_str()));
  struct Case {
    std::u16string temp;
    Int32 answer;
  } cases[] = {{fits, FILEERROR_NONE}, {tooLong, FILEERROR_WRITE}, {dir.path() + u"missing", FILEERROR_WRITE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temp.size());
    // The override lives for this iteration only.
    TemporaryDirectory use(c.temp);
    // The target is rewritten for each case so that a failed save can be shown to have left the
    // earlier contents in place.
    ASSERT_TRUE(WriteBytes(target, "earlier contents"));
    EXPECT_EQ(host.Save(*saver, target, doc, kObjectsAndProgress), c.answer);
    if (c.answer == FILEERROR_NONE) {
      // A successful save replaces the file, which then starts with the same four bytes Identify
      // looks for.
      EXPECT_EQ(ReadBytes(target).substr(0, 4), "TVXH");
    } else {
      EXPECT_EQ(ReadBytes(target), "earlier contents");
    }
  }
}

}  // namespace
