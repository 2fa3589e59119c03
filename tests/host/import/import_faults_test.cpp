// Faults of the importer, each with the smallest scene that shows it, and a
// run of every allocation the import makes failing in turn (the stand-in
// host's allocation kinds and the model's allocation seam): no crash, no
// leak, Load answers, the document holds only whole objects, and a load that
// fails leaves it as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/debug_log.h"
#include "host/import/import_context.h"
#include "standin/outline.h"
#include "standin/scene.h"
#include "tests/host/import/import_fixture.h"
#include "tests/support/alloc_failure.h"

namespace {

using standin::Node;

FxScene Triangles(std::vector<std::vector<int32_t>> polygons, bool twoWeights) {
  FxScene s;
  s.version = 31;
  FxGroup g;
  g.name = u"G";
  s.groups = {g};
  FxMaterial m;
  m.name = u"M";
  s.materials = {m};
  for (int i = 0; i < 4; ++i) {
    FxVertex v;
    v.position = {float(i), float(i * i), 1};
    v.weights = {{0, 1.0f}};
    if (twoWeights) v.weights = {{0, 0.5f}, {1, 0.5f}};
    s.vertices.push_back(v);
  }
  FxMesh mesh;
  for (auto& corners : polygons) {
    FxPolygon p;
    p.vertices = corners;
    p.group = 0;
    p.material = 0;
    mesh.polygons.push_back(p);
  }
  s.meshes = {mesh};
  FxBone root;
  root.name = u"Root";
  root.transform.Reset();
  FxBone child = root;
  child.name = u"Child";
  child.parent = 0;
  s.bones = {root, child};
  return s;
}

class ImportFaults : public ImportFixture {};

TEST_F(ImportFaults, APolygonWithACornerOutsideTheVertexListIsNotBuilt) {
  for (bool skinned : {false, true}) {
    SCOPED_TRACE(skinned);
    Node* doc = Import(Triangles({{0, 1, 2}, {0, 1, 99}, {0, 2, 0x7fffffff}, {3, -5, 1}, {0, 1, 2, 3}}, skinned));
    const auto objects = OfType(doc, OBJECT_POLYGON);
    ASSERT_EQ(objects.size(), 1u);
    const Node* polygons = TagOf(objects[0], TAG_POLYGON);
    const Node* points = TagOf(objects[0], TAG_POINT);
    EXPECT_EQ(polygons->polygons.size(), 2u);
    EXPECT_EQ(points->points.size(), 4u);
    if (skinned) {
      const Node* tag = TagOf(objects[0], TAG_WEIGHTS);
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(tag->joints.size(), 2u);
    }
  }
}

TEST_F(ImportFaults, AChainOfAHundredThousandBonesGetsItsJointsWithoutDeepCalls) {
  constexpr int kBones = 100000;
  FxScene s;
  s.version = 31;
  for (int i = 0; i < kBones; ++i) {
    FxBone b;
    b.name = ScratchDir::Number(i);
    b.name.insert(b.name.begin(), u'B');
    b.parent = i - 1;
    b.transform.Reset();
    s.bones.push_back(b);
  }
  SetOption(kOptionAnimation, false);
  Node* doc = Import(s);
  std::u16string lastName = ScratchDir::Number(kBones - 1);
  lastName.insert(lastName.begin(), u'B');
  Node* last = Find(doc, lastName);
  ASSERT_NE(last, nullptr);
  int depth = 0;
  for (const Node* n = last; (n = standin::ParentObject(n));) ++depth;
  EXPECT_EQ(depth, kBones - 1);
}

// An import that fails after making the joints of a long chain (the polygon
// object after them cannot be made) takes them back without going down the
// chain one call deeper per joint, and leaves the document as it was.
TEST_F(ImportFaults, AFailedImportTakesBackAChainOfAHundredThousandJoints) {
  constexpr int kBones = 100000;
  FxScene s = Triangles({{0, 1, 2}}, false);
  s.bones.clear();
  for (int i = 0; i < kBones; ++i) {
    FxBone b;
    b.name = u"B";
    b.name += ScratchDir::Number(i);
    b.parent = i - 1;
    b.transform.Reset();
    s.bones.push_back(b);
  }
  const std::u16string path = WriteScene(s);
  Node* used = UsedDocument();
  const std::string before = standin::WriteDocumentJson(used);
  SceneFile file;
  file.importOptimize = 0;
  ASSERT_EQ(file.Load(path.c_str()), 1);
  // A failure before the joints makes none of them; the first model
  // allocation that fails after the walk is the one looked for.
  for (int n = 1; n < 100; ++n) {
    host.ResetAllocationAttempts();
    FailAllocation fail(n);
    EXPECT_EQ(ImportScene(file, path.c_str(), reinterpret_cast<BaseDocument*>(static_cast<standin::Handle*>(used))), 0);
    const int joints = host.AllocationAttempts("object:" + std::to_string(OBJECT_JOINT));
    if (joints == 0) continue;
    EXPECT_EQ(joints, kBones) << "the joints were made";
    break;
  }
  file.model.Clear();
  EXPECT_GT(host.AllocationAttempts("object"), kBones) << "the joints were made, then the polygon object";
  EXPECT_TRUE(standin::WriteDocumentJson(used) == before) << "the document changed";
}

// The weight tag gives a weight to no joint of index -1, and a bone keeps
// -1 until its joint is added: without the table of used bones no weight
// goes to joint 0.
TEST_F(ImportFaults, WithoutTheTableOfUsedBonesNoWeightGoesToAJoint) {
  SceneFile file;
  ASSERT_EQ(file.model.AllocBones(2), 1);
  ASSERT_EQ(file.model.AllocVertices(1), 1);
  ASSERT_EQ(file.model.vertices[0].AllocWeights(2), 1);
  file.model.vertices[0].weights[0] = {0, 0.5f};
  file.model.vertices[0].weights[1] = {1, 0.5f};
  {
    ImportContext context;
    context.file = &file;
    context.doc = doc;
    ASSERT_EQ(BuildBoneRecords(context), 1);
    for (int32_t b = 0; b < 2; ++b) {
      context.bones[b].joint = BaseObject::Alloc(OBJECT_JOINT);
      doc->InsertObject(context.bones[b].joint, nullptr, nullptr);
    }
    PolygonObject* object = PolygonObject::Alloc(1, 0);
    doc->InsertObject(object, nullptr, nullptr);
    BuildVertex vertex{};
    MeshBuildRecord record{};
    record.vertexCount = 1;
    record.vertices = &vertex;
    {
      FailAllocation fail(1);
      AddWeightTag(context, object, &record);
    }
    EXPECT_EQ(context.bones[0].jointIndex, -1);
    EXPECT_EQ(context.bones[1].jointIndex, -1);
    const Node* tag = TagOf(static_cast<Node*>(reinterpret_cast<standin::Handle*>(object)), TAG_WEIGHTS);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->joints.empty());
  }
  file.model.Clear();
}

TEST_F(ImportFaults, AFailedOptimiseKeepsTheFinishedObject) {
  SetOption(kOptionOptimize, true);
  host.faults().commands.insert(MCOMMAND_OPTIMIZE);
  for (bool skinned : {false, true}) {
    SCOPED_TRACE(skinned);
    Node* doc = Import(Triangles({{0, 1, 2}, {1, 2, 3}}, skinned));
    const auto objects = OfType(doc, OBJECT_POLYGON);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(TagOf(objects[0], TAG_POLYGON)->polygons.size(), 2u);
    EXPECT_EQ(TagOf(objects[0], TAG_WEIGHTS) != nullptr, skinned);
    EXPECT_EQ(OfType(doc, OBJECT_SKIN).size(), skinned ? 1u : 0u);
  }
  EXPECT_EQ(host.records().commands.size(), 2u);
}

TEST_F(ImportFaults, MaterialNamesAndTexturePathsKeepCharactersOutsideTheAnsiCodePage) {
  FxScene s = Triangles({{0, 1, 2}}, false);
  s.version = 32;  // names stored as UTF-16
  FxLayer layer;
  layer.key = 0;
  layer.kind = 1;
  layer.names = {u"\u6728\u03a9.png"};
  s.materials[0].name = u"\u6728\u03a9";
  s.materials[0].layers = {layer};
  Node* doc = Import(s);
  const auto materials = Materials(doc);
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0]->name, u"\u6728\u03a9");
  const std::u16string path = materials[0]->channels[0]->values[CHANNEL_DATA_TEXTURE].string;
  ASSERT_GE(path.size(), 6u);
  EXPECT_EQ(path.substr(path.size() - 6), u"\u6728\u03a9.png");
}

TEST_F(ImportFaults, ATextureLayerWithoutAFileNameSetsNoTexture) {
  FxScene s = Triangles({{0, 1, 2}}, false);
  for (int32_t key : {0, 1}) {
    FxLayer layer;
    layer.key = key;
    layer.kind = 1;
    layer.names = {u""};
    s.materials[0].layers.push_back(layer);
  }
  Node* doc = Import(s);
  const auto materials = Materials(doc);
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0]->channels[0]->values.count(CHANNEL_DATA_TEXTURE), 0u);
  EXPECT_FALSE(materials[0]->channels[7]->on);
  EXPECT_EQ(materials[0]->channels[7]->values.count(CHANNEL_DATA_TEXTURE), 0u);
}

// A skinned scene without bones: the host's weight tag goes back to the host
// instead of staying in no list (the fixture's end finds what is left).
TEST_F(ImportFaults, AWeightTagWithoutBoneRecordsIsGivenBack) {
  FxScene s = Triangles({{0, 1, 2}}, true);
  s.bones.clear();
  Node* doc = Import(s);
  const auto objects = OfType(doc, OBJECT_POLYGON);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(TagOf(objects[0], TAG_WEIGHTS), nullptr);
}

TEST_F(ImportFaults, KeyFramesNearTheEndOfTheInt32RangeSaturate) {
  FxScene s = Triangles({{0, 1, 2}}, false);
  FxAnimation a;
  a.startFrame = 2147483000.0f;
  a.endFrame = 10;
  FxTrack t;
  t.positions = {{0, {1, 0, 0}}, {0.2f, {2, 0, 0}}};
  a.tracks = {t};
  s.animations = {a};
  Node* doc = Import(s);
  Node* root = Find(doc, u"Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Tracks(root).size(), 9u);
}

// ---- every allocation failing in turn -------------------------------------------------------

class ImportSweep : public ImportFixture {
 public:
  // The document holds only whole objects: polygon objects with their point
  // and polygon storage and indices inside it, UVW tags of one entry per
  // polygon, texture tags and weight tags that refer to nodes of the
  // document.
  static void ExpectWholeObjects(Node* doc) {
    for (Node* op : standin::WalkObjects(doc)) {
      for (const Node* tag : Tags(op)) {
        if (tag->type == TAG_TEXTURE && tag->material) {
          EXPECT_TRUE(tag->material->alive && standin::DocumentOf(tag->material) == doc);
        }
        if (tag->type == TAG_WEIGHTS) {
          for (const standin::JointEntry& j : tag->joints) {
            EXPECT_TRUE(j.joint && j.joint->alive && standin::DocumentOf(j.joint) == doc);
          }
        }
      }
      if (op->type != OBJECT_POLYGON) continue;
      const Node* points = TagOf(op, TAG_POINT);
      const Node* polygons = TagOf(op, TAG_POLYGON);
      ASSERT_TRUE(points && polygons) << "an object without its storage";
      EXPECT_FALSE(polygons->polygons.empty());
      const Int32 n = Int32(points->points.size());
      for (const CPolygon& p : polygons->polygons) {
        for (Int32 i : {p.a, p.b, p.c, p.d}) EXPECT_TRUE(i >= 0 && i < n);
      }
      for (const Node* tag : Tags(op)) {
        if (tag->type == TAG_UVW) {
          EXPECT_EQ(tag->uvw.size(), polygons->polygons.size());
        }
      }
    }
  }

  // Imports the file into a document that already holds materials, objects
  // and a time range of its own (`loaded`), and checks the answer, the
  // document and what the plug-in holds afterwards: a failed load leaves the
  // document as it was, a load that succeeds holds only whole objects.
  Int32 Run(const std::u16string& path, const std::string& what) {
    SCOPED_TRACE(what);
    loaded = UsedDocument();
    if (used.empty()) used = standin::WriteDocumentJson(loaded);
    const Int32 answer = ImportFile(path, loaded);
    EXPECT_TRUE(answer == FILEERROR_NONE || answer == FILEERROR_READ) << answer;
    if (answer != FILEERROR_NONE) {
      EXPECT_TRUE(standin::WriteDocumentJson(loaded) == used)
          << "a failed load changed the document:\n"
          << standin::WriteDocumentOutline(UsedDocument()) << "became\n"
          << standin::WriteDocumentOutline(loaded);
    }
    ExpectWholeObjects(loaded);
    EXPECT_EQ(host.Live(), baseline) << "left behind";
    return answer;
  }

  void Sweep(const FxScene& scene) {
    const std::u16string path = WriteScene(scene);
    baseline = host.Live();
    ASSERT_EQ(Run(path, "clean"), FILEERROR_NONE);
    const std::string whole = standin::WriteDocumentJson(loaded);
    // Every attempt of every kind of host allocation: what the host refuses
    // is left out, and the load goes on.
    for (const char* kind : {"memory", "string", "filename", "container", "object", "tag", "material", "track", "key",
                             "list", "uvw", "copy", "resources"}) {
      host.ResetAllocationAttempts();
      Run(path, kind);
      const int attempts = host.AllocationAttempts(kind);
      for (int n = 1; n <= attempts; ++n) {
        host.ResetAllocationAttempts();
        host.faults().allocations[kind] = n;
        Run(path, std::string(kind) + "@" + std::to_string(n));
        host.faults().allocations.erase(kind);
        if (HasFailure()) return;
      }
    }
    // Every model allocation, until one run makes them all: the load gives
    // the whole scene or fails, and the importer's failures are in the log.
    const std::u16string log = dir.File(u"sweep.log");
    DebugLogSetPath(log.c_str());
    const uint64_t before = ModelAllocatedBytes();
    Run(path, "model");
    const uint64_t bytes = ModelAllocatedBytes() - before;
    int failures = 0;
    for (int n = 1; n < 100000; ++n) {
      const uint64_t start = ModelAllocatedBytes();
      Int32 answer;
      {
        FailAllocation fail(n);
        answer = Run(path, "model@" + std::to_string(n));
      }
      if (answer == FILEERROR_NONE) {
        EXPECT_TRUE(standin::WriteDocumentJson(loaded) == whole)
            << "model@" << n << ": a load that succeeded lost content";
      }
      if (HasFailure()) break;
      if (ModelAllocatedBytes() - start == bytes) break;
      ++failures;
    }
    DebugLogSetPath(nullptr);
    EXPECT_GT(failures, 20);
    const std::string line = standin::ToUtf8(path) + ": the import failed: a model allocation failed\n";
    EXPECT_NE(ReadBytes(log).find(line), std::string::npos) << line;
  }

  standin::LiveCounts baseline;
  Node* loaded = nullptr;  // the document of the last run
  std::string used;        // the JSON of a document before its load
};

TEST_F(ImportSweep, ASkinnedSceneSurvivesEveryFailedAllocation) {
  SetOption(kOptionOptimize, true);
  Sweep(SampleScene(31));
}

// A load budget that holds the reading but not the import: every budget
// either loads the whole scene or leaves the document as it was, and the
// log tells when the import ran out of it. A budget that fails the import
// fails it before the host is asked for a joint or a key, also where the
// allocation that passes it would come after them: in a scene of 4000
// triangles over the same three vertices, the table of used materials of
// its object is the last and largest block of the import, made after the
// joints.
TEST_F(ImportSweep, ALoadBudgetThatStopsTheImportLeavesTheDocumentAsItWas) {
  FxScene stack = LongAnimationScene(2, 1.0f);
  stack.meshes[0].polygons.resize(4000, stack.meshes[0].polygons[0]);
  const std::string joint = "object:" + std::to_string(OBJECT_JOINT);
  for (const FxScene& scene : {SampleScene(31), stack}) {
    const std::u16string path = WriteScene(scene);
    SCOPED_TRACE(standin::ToUtf8(path));
    baseline = host.Live();
    host.ResetAllocationAttempts();
    ASSERT_EQ(Run(path, "clean"), FILEERROR_NONE);
    ASSERT_GT(host.AllocationAttempts("key"), 0);
    const std::string whole = standin::WriteDocumentJson(loaded);
    auto load = [&](uint64_t limit) {
      EXPECT_EQ(OpenModelBudget(limit), 1);
      host.ResetAllocationAttempts();
      const Int32 answer = Run(path, "budget " + std::to_string(limit));
      CloseModelBudget();
      if (answer == FILEERROR_NONE) {
        EXPECT_TRUE(standin::WriteDocumentJson(loaded) == whole) << limit;
      } else {
        EXPECT_EQ(host.AllocationAttempts("key"), 0) << limit;
        EXPECT_EQ(host.AllocationAttempts(joint), 0) << limit;
      }
      return answer;
    };
    // The smallest budget that holds the load, and the largest that does not.
    uint64_t holds = 64 << 20, fails = 0;
    ASSERT_EQ(load(holds), FILEERROR_NONE);
    const std::u16string log = dir.File(u"budget.log");
    DebugLogSetPath(log.c_str());
    while (holds - fails > 1 && !HasFailure()) {
      const uint64_t limit = fails + (holds - fails) / 2;
      (load(limit) == FILEERROR_NONE ? holds : fails) = limit;
    }
    const std::string line = standin::ToUtf8(path) + ": the import failed: the load budget is exceeded\n";
    const std::string text = ReadBytes(log);
    EXPECT_EQ(load(fails), FILEERROR_READ);
    DebugLogSetPath(nullptr);
    const std::string last = ReadBytes(log).substr(text.size());
    EXPECT_EQ(last, line) << "the import, not the reading, needs the most";
  }
}

// An import whose resampling passes the load budget stops there, in
// whichever track the budget runs out: Load answers READ, the document is
// as it was, the log tells why, and the host was asked for no joint, track
// or key (what the long animations would have cost it: the first track
// alone holds 491,520 keys of every kind).
TEST_F(ImportSweep, AnImportPastItsBudgetAsksTheHostForNothingMore) {
  const struct {
    const char* what;
    int bones;
    float lastKey;
  } cases[] = {
      {"one bone keyed to 16384 s: the first track's keys", 1, 16384},
      {"two bones keyed to 16384 s", 2, 16384},
      {"forty bones keyed to 1000 s: a later track's keys", 40, 1000},
  };
  const std::u16string log = dir.File(u"long.log");
  DebugLogSetPath(log.c_str());
  for (const auto& c : cases) {
    const std::u16string path = WriteScene(LongAnimationScene(c.bones, c.lastKey));
    baseline = host.Live();
    host.ResetAllocationAttempts();
    EXPECT_EQ(Run(path, c.what), FILEERROR_READ) << c.what;
    EXPECT_EQ(host.AllocationAttempts("key"), 0) << c.what;
    EXPECT_EQ(host.AllocationAttempts("track"), 0) << c.what;
    EXPECT_EQ(host.AllocationAttempts("object:" + std::to_string(OBJECT_JOINT)), 0) << c.what;
    EXPECT_EQ(host.AllocationAttempts("object:" + std::to_string(OBJECT_POLYGON)), 0) << c.what;
    const std::string line = standin::ToUtf8(path) + ": the import failed: the load budget is exceeded\n";
    EXPECT_NE(ReadBytes(log).find(line), std::string::npos) << c.what;
  }
  DebugLogSetPath(nullptr);
}

// A skinned fan: triangles around a hub vertex whose UV differs in each, so
// that the hub becomes one point of the imported object per triangle, each
// carrying the hub's weights (all to the one bone).
FxScene WeightedFan(int weights, int triangles) {
  FxScene s = LongAnimationScene(1, 0);
  s.version = 10;
  s.vertices.assign(size_t(triangles) + 2, s.vertices[0]);
  s.vertices[0].weights.assign(size_t(weights), VertexWeight{0, 1.0f});
  for (int i = 1; i < triangles + 2; ++i) s.vertices[size_t(i)].position = {float(i), 1, 0};
  s.meshes[0].polygons.assign(size_t(triangles), s.meshes[0].polygons[0]);
  for (int i = 0; i < triangles; ++i) {
    FxPolygon& p = s.meshes[0].polygons[size_t(i)];
    p.vertices = {0, i + 1, i + 2};
    FxChannel uv;
    uv.u = {float(i), 0, 0};
    uv.v = {0, 0, 0};
    p.channels = {uv};
  }
  return s;
}

// The weights of the skinned object's points count against the load's
// budget: a hub of 4000 weights in 2000 points of its own would hand the
// host 8 million weights from a packed file of a few KB; the load is
// refused before any joint is made, and the document is left as it was. In
// 20 points the same hub loads, every point weighted.
TEST_F(ImportSweep, WeightsThatEveryPointOfAVertexCarriesCountAgainstTheBudget) {
  const std::string joint = "object:" + std::to_string(OBJECT_JOINT);
  const std::string many = PackSectionFile(BuildSectionFile(WeightedFan(4000, 2000)));
  ASSERT_LT(many.size(), 64u << 10);
  const std::u16string path = dir.File(u"hub.tvx");
  ASSERT_TRUE(WriteBytes(path, many));
  baseline = host.Live();
  host.ResetAllocationAttempts();
  EXPECT_EQ(Run(path, "2000 points"), FILEERROR_READ);
  EXPECT_EQ(host.AllocationAttempts(joint), 0);

  Node* doc = Import(WeightedFan(4000, 20));
  const auto objects = OfType(doc, OBJECT_POLYGON);
  ASSERT_EQ(objects.size(), 1u);
  const Node* points = TagOf(objects[0], TAG_POINT);
  const Node* tag = TagOf(objects[0], TAG_WEIGHTS);
  ASSERT_TRUE(points && tag);
  EXPECT_EQ(points->points.size(), 20u + 21u);
  ASSERT_EQ(tag->joints.size(), 1u);
  ASSERT_EQ(tag->joints[0].weights.size(), points->points.size());
  for (double w : tag->joints[0].weights) EXPECT_GT(w, 0.0);
}

TEST_F(ImportSweep, AStaticSceneSurvivesEveryFailedAllocation) {
  FxScene s = SampleScene(31);
  for (FxVertex& v : s.vertices) v.weights = {{1, 1.0f}};
  s.animations[0].tracks = {FxTrack{}, FxTrack{}};
  // A third group over the same vertices, with a material of its own.
  FxGroup g = s.groups[0];
  g.name = u"Tail";
  s.groups.push_back(g);
  FxPolygon p = s.meshes[0].polygons[0];
  p.group = 2;
  p.material = 1;
  s.meshes[0].polygons.push_back(p);
  Sweep(s);
}

}  // namespace

namespace {

// The growth of the de-duplication arrays: doubling from 16, raised to what
// is asked, refused for a negative size, released at 0, and a size whose
// bytes do not fit refused without touching the storage.
TEST(ImportGrowth, ArraysDoubleFrom16AndRefuseWhatDoesNotFit) {
  GrowableArray<BuildVertex> a;
  EXPECT_EQ(Grow(a, -1), kResultInvalidArgument);
  EXPECT_EQ(a.items, nullptr);
  struct Step {
    int32_t n, capacity;
  } steps[] = {{1, 16}, {16, 16}, {17, 32}, {100, 100}, {101, 200}, {3, 200}};
  for (const Step& s : steps) {
    EXPECT_EQ(Grow(a, s.n), kResultOk) << s.n;
    EXPECT_EQ(a.capacity, s.capacity) << s.n;
  }
  a.items[0].sourceVertex = 7;
  a.count = 1;
  EXPECT_EQ(Grow(a, 500), kResultOk);
  EXPECT_EQ(a.items[0].sourceVertex, 7) << "the elements are kept";
  EXPECT_EQ(a.count, 1) << "growing never changes the count";
  EXPECT_EQ(Grow(a, -1), kResultInvalidArgument);
  EXPECT_EQ(a.capacity, 500);

  // Elements so large that the bytes of the doubled capacity overflow.
  void* items = a.items;
  int32_t count = a.count, capacity = a.capacity;
  EXPECT_EQ(GrowStorage(items, count, capacity, capacity + 1, std::numeric_limits<size_t>::max() / 64),
            kResultOutOfMemory);
  EXPECT_EQ(items, a.items);
  EXPECT_EQ(capacity, 500);

  EXPECT_EQ(Grow(a, 0), kResultOk);
  EXPECT_TRUE(a.items == nullptr && a.count == 0 && a.capacity == 0);
}

}  // namespace
