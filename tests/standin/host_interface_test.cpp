// The stand-in host's interface tables, called as the plug-in calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "standin/host_math.h"
#include "tests/standin/host_fixture.h"

using standin::Kind;
using standin::Node;

namespace {

// Used for angles in the animation and HPB tests, where cos and sin of its fractions are compared
// at 1e-12.
constexpr double kPi = 3.14159265358979323846;

// ---- documents and lists ----------------------------------------------------------

TEST_F(HostFixture, InsertionWithoutPredecessorGoesFirstAndAfterAPredecessorFollowsIt) {
  BaseObject* a = NewObject(OBJECT_NULL, u"A");
  BaseObject* b = NewObject(OBJECT_NULL, u"B");
  BaseObject* c = NewObject(OBJECT_NULL, u"C");
  // An insert with neither parent nor predecessor goes to the front, so B lands before A; C then
  // follows its predecessor B, giving B,C,A.
  r.documents->InsertObject(doc, a, nullptr, nullptr);
  r.documents->InsertObject(doc, b, nullptr, nullptr);
  r.documents->InsertObject(doc, c, nullptr, b);
  EXPECT_EQ(Names(r.documents->GetFirstObject(doc)), u"B,C,A");

  BaseObject* d = NewObject(OBJECT_NULL, u"D");
  BaseObject* e = NewObject(OBJECT_NULL, u"E");
  // With a as parent and no predecessor, D becomes a's first child and E follows D; a top-level
  // object reports no parent rather than the document.
  r.documents->InsertObject(doc, d, a, nullptr);
  r.documents->InsertObject(doc, e, a, d);
  EXPECT_EQ(Names(r.nodes->GetDown(G(a))), u"D,E");
  EXPECT_EQ(r.nodes->GetUp(G(e)), G(a));
  EXPECT_EQ(r.nodes->GetUp(G(a)), nullptr);

  BaseMaterial* previous = nullptr;
  for (const char16_t* name : {u"M1", u"M2", u"M3"}) {
    BaseMaterial* m = r.materials->Alloc(MATERIAL_STANDARD);
    HostString* s = Str(name);
    r.nodes->SetName(G(m), s);
    r.strings->Release(s);
    // Each material goes after the previous one, the first after nullptr, so the list keeps
    // insertion order.
    r.documents->InsertMaterial(doc, m, previous);
    previous = m;
  }
  EXPECT_EQ(Names(r.documents->GetFirstMaterial(doc)), u"M1,M2,M3");

  BaseTag* t1 = r.tags->Alloc(TAG_PHONG, 0);
  BaseTag* t2 = r.tags->Alloc(TAG_TEXTURE, 0);
  BaseTag* t3 = r.tags->Alloc(TAG_UVW, 0);
  r.objects->InsertTag(a, t1, nullptr);
  r.objects->InsertTag(a, t2, t1);
  // The null predecessor puts t3 in front of t1 and t2, giving UVW, PHONG, TEXTURE.
  r.objects->InsertTag(a, t3, nullptr);
  Int32 types[3] = {};
  int i = 0;
  // i < 3 bounds the walk so a longer tag list cannot write past types.
  for (BaseTag* t = r.objects->GetFirstTag(a); t && i < 3; t = reinterpret_cast<BaseTag*>(r.nodes->GetNext(G(t))))
    types[i++] = r.nodes->GetType(G(t));
  EXPECT_EQ(types[0], TAG_UVW);
  EXPECT_EQ(types[1], TAG_PHONG);
  EXPECT_EQ(types[2], TAG_TEXTURE);
  EXPECT_EQ(r.tags->GetObject(t2), a);
  // None of the calls above counts as misuse.
  EXPECT_TRUE(host.records().misuse.empty());
}

TEST_F(HostFixture, InsertingAnObjectBelowItselfIsRefused) {
  BaseObject* a = NewObject(OBJECT_NULL, u"A");
  BaseObject* b = NewObject(OBJECT_NULL, u"B");
  r.documents->InsertObject(doc, a, nullptr, nullptr);
  r.documents->InsertObject(doc, b, a, nullptr);
  // Putting a below its own child b would form a loop; the host records one misuse and leaves the
  // tree as it was.
  r.documents->InsertObject(doc, a, b, nullptr);
  EXPECT_EQ(host.records().misuse.size(), 1u);
  EXPECT_EQ(r.documents->GetFirstObject(doc), a);
  EXPECT_EQ(r.nodes->GetUp(G(b)), G(a));
}

TEST_F(HostFixture, GlobalMatrixIsTheParentsGlobalTimesTheLocal) {
  BaseObject* parent = NewObject(OBJECT_NULL, u"P");
  BaseObject* child = NewObject(OBJECT_NULL, u"C");
  r.documents->InsertObject(doc, parent, nullptr, nullptr);
  r.documents->InsertObject(doc, child, parent, nullptr);
  const Matrix turned{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // turned has offset (1,2,3) with v1 = (0,1,0) and v2 = (-1,0,0).
  r.objects->SetMl(parent, &turned);
  const Matrix local = Translation(1, 0, 0);
  r.objects->SetMl(child, &local);
  // Global is parent global times local: offset (1,2,3) + v1 · 1 = (1,3,3), and identity local
  // axes keep the parent's axes.
  ExpectMatrixNear(r.objects->GetMg(child), Matrix{{1, 3, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});

  const Matrix wanted = Translation(5, 5, 5);
  // SetMg stores inverse(parent global) times wanted as the local matrix: (5,5,5) minus (1,2,3) is
  // (4,3,2); dotted with v1, v2, v3 that gives (3,-4,2), and the transposed axes are (0,-1,0),
  // (1,0,0), (0,0,1).
  r.objects->SetMg(child, &wanted);
  ExpectMatrixNear(r.objects->GetMg(child), wanted);
  ExpectMatrixNear(r.objects->GetMl(child), Matrix{{3, -4, 2}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
}

TEST_F(HostFixture, DocumentParametersHaveDefaultsAndTakeNewValues) {
  // Reads one top-level document parameter through a one-level description id.
  const auto get = [&](Int32 id) {
    DescIdData d{1, {{id, 0, 0}}};
    GeDataRecord v{};
    EXPECT_TRUE(r.nodes->GetParameter(G(doc), &d, &v));
    return v;
  };
  EXPECT_EQ(get(DOCUMENT_FPS).integer, 30);
  EXPECT_EQ(get(DOCUMENT_TIME).time.numerator, 0.0);
  // MAXTIME is 3/1, the same DocumentTime that MakeDocumentTime(90, 30) gives below.
  EXPECT_EQ(get(DOCUMENT_MAXTIME).time.numerator, 3.0);
  EXPECT_EQ(get(DOCUMENT_MAXTIME).time.denominator, 1.0);

  DescIdData fps{1, {{DOCUMENT_FPS, 0, 0}}};
  GeDataRecord value{};
  value.type = DTYPE_LONG;
  value.integer = 25;
  EXPECT_TRUE(r.nodes->SetParameter(G(doc), &fps, &value));
  EXPECT_EQ(get(DOCUMENT_FPS).integer, 25);
  // The parameter write reaches the host state that DocumentFps reads.
  EXPECT_EQ(standin::DocumentFps(docNode), 25);
}

TEST(DocumentTime, FromFrameAndRateReducedAndBackToTheFrame) {
  struct Case {
    double frame, fps, numerator, denominator;
  } cases[] = {{15, 30, 1, 2}, {0, 30, 0, 1}, {90, 30, 3, 1}, {10, 0, 10, 1}, {29.6, 29.97, 1, 1}, {-12, 24, -1, 2}};
  for (const Case& c : cases) {
    const DocumentTime t = MakeDocumentTime(c.frame, c.fps);
    EXPECT_EQ(t.numerator, c.numerator) << c.frame << " at " << c.fps;
    EXPECT_EQ(t.denominator, c.denominator) << c.frame << " at " << c.fps;
  }
  EXPECT_EQ(DocumentTimeFrame(MakeDocumentTime(25, 25), 25), 25);
  EXPECT_EQ(DocumentTimeFrame(MakeDocumentTime(89, 30), 30), 89);
  // {1,1} is one second, 25 frames at 25 fps; a zero denominator yields frame 0.
  EXPECT_EQ(DocumentTimeFrame(DocumentTime{1, 1}, 25), 25);
  EXPECT_EQ(DocumentTimeFrame(DocumentTime{0, 0}, 30), 0);
}

// ---- copies and modelling commands ---------------------------------------------------

class HostCopies : public HostFixture {
 protected:
  // A null at (0, 10, 0) with a polygon object at (1, 0, 0) below it that has
  // a texture tag, a weight tag and a child; ids 7 and 8.
  void SetUp() override {
    // Joint goes in before null, both without predecessor, so null ends up first at top level;
    // poly's global offset is (1,10,0) and child's (1,10,2).
    null = NewObject(OBJECT_NULL, u"Null");
    // Three points and one polygon; point 0 keeps the value it was allocated with.
    poly = reinterpret_cast<BaseObject*>(r.objects->AllocPolygonObject(3, 1));
    child = NewObject(OBJECT_NULL, u"Child");
    joint = NewObject(OBJECT_JOINT, u"Joint");
    material = r.materials->Alloc(MATERIAL_STANDARD);
    r.documents->InsertMaterial(doc, material, nullptr);
    r.documents->InsertObject(doc, joint, nullptr, nullptr);
    r.documents->InsertObject(doc, null, nullptr, nullptr);
    r.documents->InsertObject(doc, poly, null, nullptr);
    r.documents->InsertObject(doc, child, poly, nullptr);
    const Matrix up = Translation(0, 10, 0), right = Translation(1, 0, 0), near = Translation(0, 0, 2);
    r.objects->SetMl(null, &up);
    r.objects->SetMl(poly, &right);
    r.objects->SetMl(child, &near);
    r.objects->SetIdSlot(poly, 7);
    r.objects->SetIdSlot(child, 8);
    auto* points = static_cast<Vector*>(r.tags->GetDataAddress(r.objects->GetTag(poly, TAG_POINT, 0)));
    points[1] = Vector{1, 0, 0};
    points[2] = Vector{0, 1, 0};
    auto* polygons = static_cast<CPolygon*>(r.tags->GetDataAddress(r.objects->GetTag(poly, TAG_POLYGON, 0)));
    // The fourth index repeats the third, making a triangle.
    polygons[0] = CPolygon{0, 1, 2, 2};
    BaseTag* texture = r.tags->Alloc(TAG_TEXTURE, 0);
    r.tags->SetMaterial(texture, material);
    r.objects->InsertTag(poly, texture, nullptr);
    BaseTag* weights = r.tags->Alloc(TAG_WEIGHTS, 0);
    // Both tags go in with a null predecessor, so weights precedes texture.
    r.objects->InsertTag(poly, weights, nullptr);
    library = static_cast<const JointWeightLibrary*>(
        r.general->FindLibrary(LIBRARY_JOINT_WEIGHTS, sizeof(JointWeightLibrary)));
    ASSERT_NE(library, nullptr);
    // The joint is the weight tag's first, hence index 0, which a copy must still resolve.
    ASSERT_EQ(library->AddJoint(weights, joint), 0);
  }

  // Checks that copy is a free-standing deep copy of poly.
  void ExpectCopyOfPoly(BaseObject* copy) {
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, poly);
    EXPECT_EQ(r.nodes->GetUp(G(copy)), nullptr);
    EXPECT_EQ(standin::DocumentOf(NodeOf(copy)), nullptr);
    // A free-standing copy takes poly's former global as its local matrix: (0,10,0) + (1,0,0) =
    // (1,10,0).
    ExpectMatrixNear(r.objects->GetMl(copy), Translation(1, 10, 0));
    EXPECT_EQ(r.objects->GetIdSlot(copy), 7);
    BaseTag* points = r.objects->GetTag(copy, TAG_POINT, 0);
    ASSERT_EQ(r.tags->GetDataCount(points), 3);
    EXPECT_EQ(static_cast<Vector*>(r.tags->GetDataAddress(points))[2].y, 1.0);
    // The copy's texture tag still names the same material, and its weight tag resolves joint
    // index 0 to the original joint through doc.
    EXPECT_EQ(r.tags->GetMaterial(r.objects->GetTag(copy, TAG_TEXTURE, 0)), material);
    EXPECT_EQ(library->GetJoint(r.objects->GetTag(copy, TAG_WEIGHTS, 0), 0, doc), joint);
    auto* childCopy = reinterpret_cast<BaseObject*>(r.nodes->GetDown(G(copy)));
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(r.objects->GetIdSlot(childCopy), 8);
    // The child copy keeps its local matrix, so below the copy its global is (1,10,0) + (0,0,2) =
    // (1,10,2).
    ExpectMatrixNear(r.objects->GetMl(childCopy), Translation(0, 0, 2));
    ExpectMatrixNear(r.objects->GetMg(childCopy), Translation(1, 10, 2));
  }

  BaseObject *null = nullptr, *poly = nullptr, *child = nullptr, *joint = nullptr;
  BaseMaterial* material = nullptr;
  const JointWeightLibrary* library = nullptr;
};

TEST_F(HostCopies, ACopyIsDeepStandsInWorldSpaceAndKeepsIdsMaterialsAndJoints) {
  auto* copy = reinterpret_cast<BaseObject*>(r.nodes->GetClone(G(poly), COPYFLAGS_NONE));
  ExpectCopyOfPoly(copy);
  // The copy counts as an orphan while it stands outside the document; after freeing it the counts
  // equal a default LiveCounts.
  EXPECT_GT(host.Live().orphanNodes, 0);
  r.nodes->Free(G(copy));
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

TEST_F(HostCopies, ModellingCommandsCopyOrOnlyRecordTheirSettings) {
  struct Case {
    Int32 command;
    Int32 resultCount;
  } cases[] = {{MCOMMAND_CURRENTSTATE, 1}, {MCOMMAND_CONVERT, 1}, {MCOMMAND_OPTIMIZE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    BaseContainer* settings = r.containers->Alloc();
    GeDataRecord on{};
    on.type = DTYPE_BOOL;
    on.integer = 1;
    // A bool under id 2077 marks the settings so the command record can be checked to carry them.
    r.containers->SetData(settings, 2077, &on);
    ModelingCommandData data{doc, poly, settings, 0, 0, nullptr};
    ASSERT_TRUE(r.general->SendModelingCommand(c.command, &data));
    ASSERT_NE(data.result, nullptr);
    ASSERT_EQ(r.general->GetAtomCount(data.result), c.resultCount);
    if (c.resultCount) ExpectCopyOfPoly(reinterpret_cast<BaseObject*>(r.general->GetAtom(data.result, 0)));
    // Each command appends a record with the command, the object's type, success and its settings,
    // read here before settings is freed.
    const standin::CommandRecord& record = host.records().commands.back();
    EXPECT_EQ(record.command, c.command);
    EXPECT_EQ(record.objectType, OBJECT_POLYGON);
    EXPECT_TRUE(record.succeeded);
    EXPECT_EQ(record.settings.at(2077).integer, 1);
    r.general->FreeAtomArray(data.result);
    r.containers->Free(settings);
    // The command changed nothing of the object it was given.
    ExpectMatrixNear(r.objects->GetMl(poly), Translation(1, 0, 0));
    EXPECT_EQ(r.nodes->GetUp(G(poly)), G(null));
    // Once the result array and settings are freed, the counts equal a default LiveCounts although
    // the document still holds its objects.
    EXPECT_EQ(host.Live(), standin::LiveCounts{});
  }
}

TEST_F(HostCopies, AFailingCommandGivesNoResultAndLeavesNothingBehind) {
  // Listing a command in faults().commands makes it fail; data.result stays null and the appended
  // record shows the failure.
  host.faults().commands.insert(MCOMMAND_CURRENTSTATE);
  ModelingCommandData data{doc, poly, nullptr, 0, 0, nullptr};
  EXPECT_FALSE(r.general->SendModelingCommand(MCOMMAND_CURRENTSTATE, &data));
  EXPECT_EQ(data.result, nullptr);
  EXPECT_FALSE(host.records().commands.back().succeeded);

  ModelingCommandData noObject{doc, nullptr, nullptr, 0, 0, nullptr};
  // A null object, an unknown command number and null data are each refused.
  EXPECT_FALSE(r.general->SendModelingCommand(MCOMMAND_CONVERT, &noObject));
  ModelingCommandData unknown{doc, poly, nullptr, 0, 0, nullptr};
  EXPECT_FALSE(r.general->SendModelingCommand(999, &unknown));
  EXPECT_FALSE(r.general->SendModelingCommand(MCOMMAND_CONVERT, nullptr));

  // With the "copy" allocation fault CONVERT fails, and nothing stays live.
  host.faults().allocations["copy"] = 0;
  ModelingCommandData noCopy{doc, poly, nullptr, 0, 0, nullptr};
  EXPECT_FALSE(r.general->SendModelingCommand(MCOMMAND_CONVERT, &noCopy));
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

TEST_F(HostCopies, ReleasingAResultListKeepsObjectsThatWereInsertedIntoTheDocument) {
  ModelingCommandData data{doc, poly, nullptr, 0, 0, nullptr};
  ASSERT_TRUE(r.general->SendModelingCommand(MCOMMAND_CURRENTSTATE, &data));
  auto* result = reinterpret_cast<BaseObject*>(r.general->GetAtom(data.result, 0));
  // The result is moved into the document before its array is freed; FreeAtomArray then leaves it
  // alive as first object with id 7, and no counts remain.
  r.documents->InsertObject(doc, result, nullptr, nullptr);
  r.general->FreeAtomArray(data.result);
  EXPECT_EQ(r.documents->GetFirstObject(doc), result);
  EXPECT_EQ(r.objects->GetIdSlot(result), 7);
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

// ---- tags -------------------------------------------------------------------------------

TEST_F(HostFixture, GeneratedUvwCoordinatesArePointXAndY) {
  PolygonObject* poly = r.objects->AllocPolygonObject(4, 2);
  auto* op = reinterpret_cast<BaseObject*>(poly);
  auto* points = static_cast<Vector*>(r.tags->GetDataAddress(r.objects->GetTag(op, TAG_POINT, 0)));
  // A 2 by 3 rectangle at z = 5; generated coordinates take point x and y and set the third
  // component to 0.
  points[0] = {0, 0, 5};
  points[1] = {2, 0, 5};
  points[2] = {2, 3, 5};
  points[3] = {0, 3, 5};
  auto* polygons = static_cast<CPolygon*>(r.tags->GetDataAddress(r.objects->GetTag(op, TAG_POLYGON, 0)));
  polygons[0] = {0, 1, 2, 3};
  polygons[1] = {3, 2, 1, 1};
  BaseTag* texture = r.tags->Alloc(TAG_TEXTURE, 0);
  r.objects->InsertTag(op, texture, nullptr);

  UVWTag* uvw = r.general->GenerateUVW(op, &standin::kIdentityMatrix, reinterpret_cast<TextureTag*>(texture),
                                       &standin::kIdentityMatrix, nullptr);
  ASSERT_NE(uvw, nullptr);
  auto* tag = reinterpret_cast<BaseTag*>(uvw);
  // The UVW tag comes back detached from op, with one entry per polygon.
  EXPECT_EQ(r.tags->GetObject(tag), nullptr);
  ASSERT_EQ(r.tags->GetDataCount(tag), 2);
  const auto* entries = static_cast<UVWStruct*>(r.tags->GetDataAddress(tag));
  // Polygon 0 corner c is point 2, (2,3); polygon 1 is {3,2,1,1}, so a is point 3 with y 3 and d
  // is point 1 with x 2.
  EXPECT_EQ(entries[0].c.x, 2.0);
  EXPECT_EQ(entries[0].c.y, 3.0);
  EXPECT_EQ(entries[0].c.z, 0.0);
  EXPECT_EQ(entries[1].a.y, 3.0);
  EXPECT_EQ(entries[1].d.x, 2.0);
  r.nodes->Free(G(uvw));

  // A "uvw" allocation fault, or null matrices and texture, yield nullptr.
  host.faults().allocations["uvw"] = 0;
  EXPECT_EQ(r.general->GenerateUVW(op, &standin::kIdentityMatrix, reinterpret_cast<TextureTag*>(texture),
                                   &standin::kIdentityMatrix, nullptr),
            nullptr);
  EXPECT_EQ(r.general->GenerateUVW(op, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(HostFixture, SelectionSegmentsAreMaximalRunsAndRangesAreGivenForAMaximum) {
  BaseTag* tag = r.tags->Alloc(TAG_POLYGONSELECTION, 0);
  BaseSelect* s = r.tags->GetSelection(tag);
  // Duplicates count once, so {2,3,4,7} gives four selected and two maximal runs, 2 to 4 and 7 to
  // 7; a negative index is refused.
  for (Int32 i : {7, 3, 2, 4, 3}) EXPECT_TRUE(r.tags->Select(s, i));
  EXPECT_FALSE(r.tags->Select(s, -1));
  EXPECT_EQ(r.tags->GetSelectedCount(s), 4);
  ASSERT_EQ(r.tags->GetSegmentCount(s), 2);
  struct Case {
    Int32 seg, max;
    bool ok;
    Int32 first, last;
  } cases[] = {{0, 10, true, 2, 4},   {1, 10, true, 7, 7}, {2, 10, false, 0, 0},
               {-1, 10, false, 0, 0}, {0, 4, true, 2, 3},  {1, 7, false, 0, 0}};
  for (const Case& c : cases) {
    Int32 first = 0, last = 0;
    EXPECT_EQ(r.tags->GetRange(s, c.seg, c.max, &first, &last), c.ok) << c.seg << " " << c.max;
    if (c.ok) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
  EXPECT_TRUE(r.tags->IsSelected(s, 3));
  EXPECT_FALSE(r.tags->IsSelected(s, 5));
}

TEST_F(HostFixture, VariableTagsHoldTheirEntries) {
  PolygonObject* poly = r.objects->AllocPolygonObject(4, 2);
  auto* op = reinterpret_cast<BaseObject*>(poly);
  // AllocPolygonObject sizes the point and polygon tags from its two counts.
  EXPECT_EQ(r.tags->GetDataCount(r.objects->GetTag(op, TAG_POINT, 0)), 4);
  EXPECT_EQ(r.tags->GetDataCount(r.objects->GetTag(op, TAG_POLYGON, 0)), 2);
  BaseTag* uvw = r.tags->Alloc(TAG_UVW, 3);
  EXPECT_EQ(r.tags->GetDataCount(uvw), 3);
  EXPECT_NE(r.tags->GetDataAddress(uvw), nullptr);
  // A tag without entries such as PHONG has no data address; negative counts are refused with
  // nullptr.
  EXPECT_EQ(r.tags->GetDataAddress(r.tags->Alloc(TAG_PHONG, 0)), nullptr);
  EXPECT_EQ(r.tags->Alloc(TAG_UVW, -1), nullptr);
  EXPECT_EQ(r.objects->AllocPolygonObject(-1, 0), nullptr);
}

// ---- materials ---------------------------------------------------------------------------

TEST_F(HostFixture, AStandardMaterialHasFourteenChannelsOfWhichOnlyTheColourIsOn) {
  BaseMaterial* mat = r.materials->Alloc(MATERIAL_STANDARD);
  // Every channel id below MATERIAL_CHANNEL_COUNT exists, and only CHANNEL_COLOR starts enabled.
  for (Int32 id = 0; id < MATERIAL_CHANNEL_COUNT; ++id) {
    EXPECT_NE(r.materials->GetChannel(mat, id), nullptr);
    EXPECT_EQ(r.materials->GetChannelState(mat, id), id == CHANNEL_COLOR) << id;
  }
  // One past the last channel id gives nullptr.
  EXPECT_EQ(r.materials->GetChannel(mat, MATERIAL_CHANNEL_COUNT), nullptr);
  EXPECT_EQ(r.materials->GetChannel(r.materials->Alloc(5704), 0), nullptr);

  r.materials->SetChannelState(mat, CHANNEL_NORMAL, true);
  EXPECT_TRUE(r.materials->GetChannelState(mat, CHANNEL_NORMAL));
  BaseChannel* channel = r.materials->GetChannel(mat, CHANNEL_NORMAL);
  // GetChannelData hands out a container the caller frees; writing to it changes nothing until
  // SetChannelData, as the false read below shows.
  BaseContainer* copy = r.materials->GetChannelData(channel);
  GeDataRecord texture{};
  texture.type = DTYPE_STRING;
  texture.string = Str(u"normal.png");
  r.containers->SetData(copy, CHANNEL_DATA_TEXTURE, &texture);
  // The string is released right after SetData, so the container must hold its own reference.
  r.strings->Release(texture.string);
  GeDataRecord before{};
  EXPECT_FALSE(r.containers->GetData(r.materials->GetChannelData(channel), CHANNEL_DATA_TEXTURE, &before));
  r.materials->SetChannelData(channel, copy);
  r.containers->Free(copy);
  BaseContainer* after = r.materials->GetChannelData(channel);
  GeDataRecord read{};
  ASSERT_TRUE(r.containers->GetData(after, CHANNEL_DATA_TEXTURE, &read));
  // Text releases the string that GetData handed out.
  EXPECT_EQ(Text(read.string), u"normal.png");
  r.materials->Update(mat, true, true);
  // Update counts one update on the material's node.
  EXPECT_EQ(NodeOf(mat)->updates, 1);
}

// ---- joints and weights -------------------------------------------------------------------

TEST_F(HostFixture, TheJointLibraryKeepsJointsWeightsAndRestStates) {
  const auto* lib =
      static_cast<const JointWeightLibrary*>(r.general->FindLibrary(LIBRARY_JOINT_WEIGHTS, sizeof(JointWeightLibrary)));
  ASSERT_NE(lib, nullptr);
  auto* op = reinterpret_cast<BaseObject*>(r.objects->AllocPolygonObject(3, 1));
  BaseObject* j1 = NewObject(OBJECT_JOINT, u"J1");
  BaseObject* j2 = NewObject(OBJECT_JOINT, u"J2");
  BaseTag* tag = r.tags->Alloc(TAG_WEIGHTS, 0);
  r.objects->InsertTag(op, tag, nullptr);

  // AddJoint returns the joint's index: j1 0, j2 1, j1 again its existing 0, null -1, leaving two
  // joints.
  EXPECT_EQ(lib->AddJoint(tag, j1), 0);
  EXPECT_EQ(lib->AddJoint(tag, j2), 1);
  EXPECT_EQ(lib->AddJoint(tag, j1), 0);
  EXPECT_EQ(lib->AddJoint(tag, nullptr), -1);
  EXPECT_EQ(lib->GetJointCount(tag), 2);
  EXPECT_EQ(lib->GetJoint(tag, 1, doc), j2);
  EXPECT_EQ(lib->GetJoint(tag, 2, doc), nullptr);

  // Arguments are tag, joint index and point index: op has three points, so point 3 and joint 2
  // are refused, and out-of-range reads give 0.
  EXPECT_TRUE(lib->SetWeight(tag, 1, 2, 0.75));
  EXPECT_FALSE(lib->SetWeight(tag, 1, 3, 0.5));
  EXPECT_FALSE(lib->SetWeight(tag, 2, 0, 0.5));
  EXPECT_EQ(lib->GetWeight(tag, 1, 2), 0.75);
  EXPECT_EQ(lib->GetWeight(tag, 0, 2), 0.0);
  EXPECT_EQ(lib->GetWeight(tag, 1, 99), 0.0);

  const Matrix m = Translation(0, 4, 0);
  // The rest state carries m and its inverse, whose y offsets come back as 4 and -4.
  const JointRestState rest{standin::kIdentityMatrix, standin::kIdentityMatrix, m, standin::Invert(m), 0.0};
  EXPECT_TRUE(lib->SetJointRestState(tag, 1, &rest));
  JointRestState back{};
  ASSERT_TRUE(lib->GetJointRestState(tag, 1, &back));
  EXPECT_EQ(back.globalMatrix.off.y, 4.0);
  EXPECT_EQ(back.globalInverse.off.y, -4.0);
  // BindJoint counts binds on the node's entry for that joint; index 5 is refused.
  EXPECT_TRUE(lib->BindJoint(tag, 1));
  EXPECT_FALSE(lib->BindJoint(tag, 5));
  EXPECT_EQ(NodeOf(tag)->joints[1].binds, 1);

  // Not a weight tag.
  EXPECT_EQ(lib->AddJoint(r.tags->Alloc(TAG_PHONG, 0), j1), -1);
  EXPECT_EQ(host.records().misuse.size(), 1u);

  // The fault hides only the joint library; a request size of 4096 or an unknown id also gives
  // nullptr.
  host.faults().jointLibraryAbsent = true;
  EXPECT_EQ(r.general->FindLibrary(LIBRARY_JOINT_WEIGHTS, sizeof(JointWeightLibrary)), nullptr);
  EXPECT_NE(r.general->FindLibrary(LIBRARY_DESCRIPTION_ID, sizeof(DescriptionIdLibrary)), nullptr);
  EXPECT_EQ(r.general->FindLibrary(LIBRARY_DESCRIPTION_ID, 4096), nullptr);
  EXPECT_EQ(r.general->FindLibrary(12345, 0), nullptr);
}

// ---- animation -----------------------------------------------------------------------------

DescIdData TrackId(Int32 parameter, Int32 component) {
  // Two levels: the vector parameter, then one real component of it; tracks are found and ordered
  // by this id.
  return DescIdData{2, {{parameter, DTYPE_VECTOR, 0}, {component, DTYPE_REAL, 0}}};
}

class HostAnimation : public HostFixture {
 protected:
  // Adds a track with keys (seconds, value) to op.
  CTrack* AddTrack(BaseObject* op, Int32 parameter, Int32 component,
                   std::initializer_list<std::pair<double, double>> keys) {
    const DescIdData id = TrackId(parameter, component);
    CTrack* track = r.animation->AllocTrack(G(op), &id);
    // InsertTrackSorted keeps op's tracks ordered by id, as the sorting test shows.
    r.nodes->InsertTrackSorted(G(op), track);
    CCurve* curve = r.animation->GetCurve(track);
    for (const auto& [seconds, value] : keys) {
      // Seconds become frames at 30 fps and then a DocumentTime, so 1.0 s gives 1/1.
      const DocumentTime t = MakeDocumentTime(seconds * 30, 30);
      r.animation->SetKeyValue(curve, r.animation->AddKey(curve, &t), value);
    }
    return track;
  }
  void SetTime(double frame) {
    DescIdData id{1, {{DOCUMENT_TIME, 0, 0}}};
    GeDataRecord v{};
    v.type = DTYPE_TIME;
    v.time = MakeDocumentTime(frame, 30);
    r.nodes->SetParameter(G(doc), &id, &v);
    host.SetActiveDocument(docNode);
    // The redraw on the active document is what moves tracked objects, using the time written
    // above.
    r.general->DrawViews(
        DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_REDUCTION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_STATICBREAK, nullptr);
  }
};

TEST_F(HostAnimation, ARedrawPlacesTrackedObjectsLinearlyBetweenKeysAndHoldsThemOutside) {
  BaseObject* op = NewObject(OBJECT_NULL, u"Moving");
  r.documents->InsertObject(doc, op, nullptr, nullptr);
  const Matrix start = Translation(0, 3, 0);
  r.objects->SetMl(op, &start);
  // x runs from 0 to 10 over one second, heading from 0 to π/2, and a single key holds scale z at
  // 2.
  AddTrack(op, OBJECT_PARAM_POSITION, VECTOR_X, {{0.0, 0.0}, {1.0, 10.0}});
  AddTrack(op, OBJECT_PARAM_ROTATION, VECTOR_X, {{0.0, 0.0}, {1.0, kPi / 2}});
  AddTrack(op, OBJECT_PARAM_SCALE, VECTOR_Z, {{0.0, 2.0}});

  struct Case {
    double frame, x, heading;
  } cases[] = {{15, 5, kPi / 4}, {0, 0, 0}, {-30, 0, 0}, {30, 10, kPi / 2}, {60, 10, kPi / 2}, {3, 1, kPi / 20}};
  for (const Case& c : cases) {
    SetTime(c.frame);
    const Matrix m = r.objects->GetMl(op);
    SCOPED_TRACE(c.frame);
    EXPECT_NEAR(m.off.x, c.x, 1e-12);
    EXPECT_NEAR(m.off.y, 3.0, 1e-12);  // untracked: kept from the local matrix
    // Heading turns about y, so v1 = (cos h, 0, -sin h), and scale z multiplies v3, giving v3.x =
    // 2 sin h.
    EXPECT_NEAR(m.v1.x, std::cos(c.heading), 1e-12);
    EXPECT_NEAR(m.v1.z, -std::sin(c.heading), 1e-12);
    EXPECT_NEAR(m.v3.x, 2 * std::sin(c.heading), 1e-12);  // scale z 2
    EXPECT_NEAR(m.v2.y, 1.0, 1e-12);
  }
  ASSERT_FALSE(host.records().redraws.empty());
  EXPECT_EQ(host.records().redraws.back().flags, 0x88006);
  // The last redraw came from frame 3 at 30 fps, time 3/30 reduced to 1/10.
  EXPECT_EQ(host.records().redraws.back().time.numerator, 1.0);
  EXPECT_EQ(host.records().redraws.back().time.denominator, 10.0);
}

TEST_F(HostAnimation, TracksAreSortedByIdAndKeysByTime) {
  BaseObject* op = NewObject(OBJECT_NULL, u"Keys");
  CTrack* scale = AddTrack(op, OBJECT_PARAM_SCALE, VECTOR_X, {});
  CTrack* posZ = AddTrack(op, OBJECT_PARAM_POSITION, VECTOR_Z, {});
  CTrack* posX = AddTrack(op, OBJECT_PARAM_POSITION, VECTOR_X, {});
  // Added as scale, position z, position x, the tracks come out ordered by id: position x,
  // position z, scale.
  EXPECT_EQ(r.nodes->GetFirstTrack(G(op)), posX);
  EXPECT_EQ(r.nodes->GetNext(G(posX)), G(posZ));
  EXPECT_EQ(r.nodes->GetNext(G(posZ)), G(scale));
  const DescIdData wanted = TrackId(OBJECT_PARAM_POSITION, VECTOR_Z);
  EXPECT_EQ(r.nodes->FindTrack(G(op), &wanted), posZ);

  CCurve* curve = r.animation->GetCurve(posX);
  const DocumentTime late{2, 1}, early{1, 2}, same{1, 2};
  CKey* k2 = r.animation->AddKey(curve, &late);
  CKey* k1 = r.animation->AddKey(curve, &early);
  // A key at an existing time returns that key instead of adding another.
  EXPECT_EQ(r.animation->AddKey(curve, &same), k1);
  ASSERT_EQ(r.animation->GetKeyCount(curve), 2);
  EXPECT_EQ(r.animation->GetKey(curve, 0), k1);
  EXPECT_EQ(r.animation->GetKey(curve, 1), k2);
  EXPECT_EQ(r.animation->GetKeyTime(k2).numerator, 2.0);

  // k1 belongs to posX's curve, so setting it through scale's curve is misuse and its value stays
  // 0.
  r.animation->SetKeyValue(r.animation->GetCurve(scale), k1, 5.0);
  EXPECT_EQ(host.records().misuse.size(), 1u);
  EXPECT_EQ(r.animation->GetKeyValue(k1), 0.0);
  const DocumentTime bad{1, 0};
  // A zero denominator is refused.
  EXPECT_EQ(r.animation->AddKey(curve, &bad), nullptr);
}

TEST(HostMath, HpbAnglesConvertBothWaysAndFollowHyHxHz) {
  const Vector cases[] = {{0.3, -0.4, 1.2},  {0, 0, 0},         {-2.5, 1.0, -0.1},
                          {kPi / 2, 0.2, 0}, {1.0, kPi / 2, 0}, {0.5, -kPi / 2, 0}};
  for (const Vector& a : cases) {
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    // HpbToMatrix must equal Ry(h) Rx(p) Rz(b); the pitch ±π/2 cases keep bank 0 so MatrixToHpb
    // can still return the same angles.
    const Matrix m = standin::HpbToMatrix(a);
    const Matrix product =
        standin::Multiply(standin::Multiply(standin::RotationY(a.x), standin::RotationX(a.y)), standin::RotationZ(a.z));
    ExpectMatrixNear(m, product);
    const Vector back = standin::MatrixToHpb(m);
    EXPECT_NEAR(back.x, a.x, 1e-12);
    EXPECT_NEAR(back.y, a.y, 1e-12);
    EXPECT_NEAR(back.z, a.z, 1e-12);
  }
  // A scaled and mirrored local matrix comes apart and back together.
  const Matrix local{{1, 2, 3}, {0, 2, 0}, {-2, 0, 0}, {0, 0, -3}};
  // Decompose then Compose must rebuild axes of length 2, 2 and a mirrored -3 on z.
  ExpectMatrixNear(standin::Compose(standin::Decompose(local)), local);
  // Singular matrices invert to the identity.
  ExpectMatrixNear(standin::Invert(Matrix{{1, 1, 1}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}), standin::kIdentityMatrix);
}

// ---- values -----------------------------------------------------------------------------

TEST_F(HostFixture, StringsKeepUtf16AndConvertToEightBitText) {
  // Six single-unit characters plus a surrogate pair make eight UTF-16 units.
  const std::u16string text = u"Gr\u00FC\u00DFe \U0001F600";
  HostString* s = Str(text);
  char16_t small[4];
  // The full length comes back even when the buffer is too small.
  EXPECT_EQ(r.strings->GetUtf16(s, small, 4), Int32(text.size()));
  char16_t exact[16] = {u'x'};
  EXPECT_EQ(r.strings->GetUtf16(s, exact, Int32(text.size())), Int32(text.size()));
  EXPECT_EQ(exact[0], u'x');  // not written: no room for the terminator
  // One more slot fits the terminator, so the text is written.
  EXPECT_EQ(r.strings->GetUtf16(s, exact, Int32(text.size()) + 1), Int32(text.size()));
  EXPECT_EQ(std::u16string(exact), text);

  char* utf8 = r.strings->GetCStringCopy(s, STRINGENCODING_UTF8);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8,
               "Gr\xC3\xBC\xC3\x9F"
               "e \xF0\x9F\x98\x80");
  r.memory->Free(utf8);
  char* narrow = r.strings->GetCStringCopy(s, STRINGENCODING_XBIT);
  ASSERT_NE(narrow, nullptr);
  // The 8-bit form is checked only for its ASCII prefix.
  EXPECT_EQ(std::strncmp(narrow, "Gr", 2), 0);
  r.memory->Free(narrow);

  // The length 3 takes only the first three characters.
  HostString* cut = r.strings->FromCString("abcdef", 3, STRINGENCODING_XBIT);
  EXPECT_EQ(Text(cut), u"abc");
  HostString* a = Str(u"Selection 1");
  HostString* b = Str(u"Selection 2");
  EXPECT_LT(r.strings->Compare(a, b), 0);
  EXPECT_EQ(r.strings->Compare(a, a), 0);
  EXPECT_EQ(r.strings->Compare(nullptr, nullptr), 0);
  // AddReference returns the same handle with one more reference, so a needs two releases.
  EXPECT_EQ(r.strings->AddReference(a), a);
  r.strings->Release(a);
  r.strings->Release(a);
  r.strings->Release(b);
  r.strings->Release(s);
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

TEST_F(HostFixture, ContainersKeepTypedValuesAndCopiesAreIndependent) {
  BaseContainer* bc = r.containers->Alloc();
  GeDataRecord v{};
  v.type = DTYPE_VECTOR;
  v.vector = {1, 2, 3};
  EXPECT_TRUE(r.containers->SetData(bc, 1000, &v));
  v = GeDataRecord{};
  v.type = DTYPE_BOOL;
  // A bool stored as 7 reads back as 1.
  v.integer = 7;
  r.containers->SetData(bc, 2002, &v);
  BaseContainer* copy = r.containers->GetClone(bc);
  // Changing bc after GetClone leaves the copy's value intact.
  v.integer = 0;
  r.containers->SetData(bc, 2002, &v);

  GeDataRecord out{};
  ASSERT_TRUE(r.containers->GetData(copy, 2002, &out));
  EXPECT_EQ(out.type, DTYPE_BOOL);
  EXPECT_EQ(out.integer, 1);
  ASSERT_TRUE(r.containers->GetData(copy, 1000, &out));
  EXPECT_EQ(out.vector.z, 3.0);
  EXPECT_FALSE(r.containers->GetData(copy, 1, &out));
  // A missing id returns false and sets the type to DTYPE_NONE.
  EXPECT_EQ(out.type, DTYPE_NONE);
  r.containers->Free(copy);
  r.containers->Free(bc);

  // A node's own settings belong to the node.
  BaseContainer* own = r.nodes->GetDataInstance(G(NewObject(OBJECT_LIGHT, u"L")));
  ASSERT_NE(own, nullptr);
  r.containers->Free(own);
  EXPECT_EQ(host.records().misuse.size(), 1u);
  EXPECT_TRUE(r.containers->SetData(own, 90002, &v));
}

TEST_F(HostFixture, FileNamesTestTheirSuffixWithoutCaseAndGiveTheirDirectory) {
  struct Case {
    const char16_t* path;
    const char* suffix;
    bool match;
  } cases[] = {{u"scene.tvx", "TVX", true},      {u"scene.TvX", "tvx", true}, {u"scene.tvxx", "tvx", false},
               {u"dir.tvx/scene", "tvx", false}, {u"scene", "tvx", false},    {u"C:\\a\\b.tvx", "TVX", true},
               {u"scene.", "tvx", false}};
  for (const Case& c : cases) {
    HostString* s = Str(c.path);
    HostFileName* name = r.fileNames->FromString(s);
    r.strings->Release(s);
    EXPECT_EQ(r.fileNames->CheckSuffix(name, c.suffix), c.match) << standin::ToUtf8(c.path);
    r.fileNames->Release(name);
  }
  HostString* s = Str(u"/work/build/host/quillbridge.so");
  HostFileName* name = r.fileNames->FromString(s);
  // GetDirectory drops the last path part; Text releases the string it returns.
  HostFileName* dir = r.fileNames->GetDirectory(name);
  EXPECT_EQ(Text(r.fileNames->GetString(dir)), u"/work/build/host");
  r.fileNames->Release(dir);
  r.fileNames->Release(name);
  r.strings->Release(s);
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

TEST_F(HostFixture, FrameworkMemoryIsClearedKeptAcrossReallocAndCounted) {
  auto* block = static_cast<unsigned char*>(r.memory->AllocClear(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
  block[63] = 9;
  // Realloc keeps the bytes already written.
  block = static_cast<unsigned char*>(r.memory->Realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[63], 9);
  EXPECT_EQ(host.Live().memoryBlocks, 1);

  // destroyed is static so the lambda can reach it without a capture.
  static int destroyed = 0;
  r.memory->FreeWithDestructor(block, [](void*) { ++destroyed; });
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(host.Live().memoryBlocks, 0);

  int notFramework = 0;
  // Memory the framework did not hand out is recorded as misuse.
  r.memory->Free(&notFramework);
  EXPECT_EQ(host.records().misuse.size(), 1u);
  EXPECT_EQ(r.memory->Alloc(-1), nullptr);
}

TEST_F(HostFixture, UnusableHandlesAreRecordedAndNotFollowed) {
  BaseObject* op = NewObject(OBJECT_NULL, u"Gone");
  r.nodes->Free(G(op));
  // Freed, foreign or wrongly typed handles each return an empty value and record misuse: five
  // with freeing the document.
  EXPECT_EQ(r.nodes->GetName(G(op)), nullptr);
  EXPECT_EQ(r.objects->GetIdSlot(op), 0);
  int stranger = 0;
  EXPECT_EQ(r.nodes->GetType(reinterpret_cast<GeListNode*>(&stranger)), 0);
  BaseContainer* bc = r.containers->Alloc();
  EXPECT_EQ(r.objects->GetFirstTag(reinterpret_cast<BaseObject*>(bc)), nullptr);
  r.nodes->Free(G(doc));
  EXPECT_EQ(host.records().misuse.size(), 5u);
  // Null handles are allowed.
  EXPECT_EQ(r.nodes->GetNext(nullptr), nullptr);
  EXPECT_EQ(host.records().misuse.size(), 5u);
  r.containers->Free(bc);
}

TEST_F(HostFixture, AllocationFaultsHitTheChosenAttempt) {
  // kind@n fails the n-th attempt of that kind; the kind:number form makes both OBJECT_LIGHT
  // attempts below fail while OBJECT_NULL succeeds; a zero attempt, missing kind or non-numeric
  // count is rejected.
  ASSERT_TRUE(standin::AddAllocationFault(host.faults(), "material@2"));
  ASSERT_TRUE(standin::AddAllocationFault(host.faults(), "object:5102"));
  EXPECT_FALSE(standin::AddAllocationFault(host.faults(), "tag@0"));
  EXPECT_FALSE(standin::AddAllocationFault(host.faults(), "@3"));
  EXPECT_FALSE(standin::AddAllocationFault(host.faults(), "tag@x"));

  EXPECT_NE(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  // The second material attempt fails, the third succeeds.
  EXPECT_EQ(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  EXPECT_NE(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  EXPECT_EQ(r.objects->Alloc(OBJECT_LIGHT), nullptr);
  EXPECT_EQ(r.objects->Alloc(OBJECT_LIGHT), nullptr);
  EXPECT_NE(r.objects->Alloc(OBJECT_NULL), nullptr);

  // A limit serves its first attempts and refuses every later one.
  host.faults().limits["material"] = 4;
  EXPECT_NE(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  EXPECT_EQ(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  EXPECT_EQ(r.materials->Alloc(MATERIAL_STANDARD), nullptr);
  EXPECT_EQ(host.AllocationAttempts("material"), 6);
}

TEST_F(HostFixture, DescriptionIdsAreBuiltAndComparedByTheLibrary) {
  const auto* lib = static_cast<const DescriptionIdLibrary*>(
      r.general->FindLibrary(LIBRARY_DESCRIPTION_ID, sizeof(DescriptionIdLibrary)));
  ASSERT_NE(lib, nullptr);
  DescIdData a{}, b{};
  const DescLevel position{OBJECT_PARAM_POSITION, DTYPE_VECTOR, 0}, x{VECTOR_X, DTYPE_REAL, 0};
  // PushLevel appends a level; IsEqual needs equal depth and equal levels.
  EXPECT_TRUE(lib->PushLevel(&a, &position));
  EXPECT_TRUE(lib->PushLevel(&a, &x));
  EXPECT_TRUE(lib->PushLevel(&b, &position));
  EXPECT_FALSE(lib->IsEqual(&a, &b));
  EXPECT_TRUE(lib->PushLevel(&b, &x));
  EXPECT_TRUE(lib->IsEqual(&a, &b));
  // a takes a third level but not a fourth.
  EXPECT_TRUE(lib->PushLevel(&a, &x));
  EXPECT_FALSE(lib->PushLevel(&a, &x));
  lib->Clear(&a);
  EXPECT_EQ(a.depth, 0);
}

}  // namespace
