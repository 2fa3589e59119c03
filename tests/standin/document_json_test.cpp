// Documents as JSON: exact round trips and the reader's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "standin/document_json.h"
#include "standin/files.h"
#include "standin/text.h"
#include "tests/standin/host_fixture.h"

using standin::Node;

namespace {

// The first tag of a type on an object.
Node* TagOf(const Node* op, Int32 type) {
  // Walks the tag list from firstTag through next and stops at the first tag of the type, so a
  // second tag of the same type is never reached.
  for (Node* t = op->firstTag; t; t = t->next)
    if (t->type == type) return t;
  // No tag of the type gives null, which is why the round-trip test asserts non-null before
  // reading the weights and texture tags.
  return nullptr;
}

// Fill builds one document that holds every kind of node, tag and value, so a single round trip
// checks the writer and reader on all of them at once.
class DocumentJson : public HostFixture {
 protected:
  // A document with every kind of node, tag and value the JSON holds.
  void Fill() {
    // Each value is hard to print exactly: 0.1 and 1/3 have no exact decimal form, -0.0 keeps only
    // its sign, 123456789.123456789 needs many digits, and 5e-324 is the smallest subnormal
    // double.
    const double awkward[] = {0.1, 1.0 / 3.0, 1e-300, -0.0, 123456789.123456789, 5e-324};
    BaseMaterial* mat = r.materials->Alloc(MATERIAL_STANDARD);
    r.documents->InsertMaterial(doc, mat, nullptr);
    SetName(mat, u"Stein \u00C4\u00DF");
    r.materials->SetChannelState(mat, CHANNEL_BUMP, true);
    BaseContainer* channel = r.materials->GetChannelData(r.materials->GetChannel(mat, CHANNEL_COLOR));
    GeDataRecord v{};
    v.type = DTYPE_VECTOR;
    // The colour takes the first three awkward values, and the test reads back y as 1/3.
    v.vector = {awkward[0], awkward[1], awkward[2]};
    r.containers->SetData(channel, CHANNEL_DATA_COLOR, &v);
    r.materials->SetChannelData(r.materials->GetChannel(mat, CHANNEL_COLOR), channel);
    r.containers->Free(channel);

    auto* cube = reinterpret_cast<BaseObject*>(r.objects->AllocPolygonObject(3, 1));
    SetName(cube, u"Cube");
    r.documents->InsertObject(doc, cube, nullptr, nullptr);
    // The first row is the offset, which the round-trip test reads back as ml.off: -0.0 in x, the
    // long decimal in y and 5e-324 in z.
    const Matrix local{{awkward[3], awkward[4], awkward[5]}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    r.objects->SetMl(cube, &local);
    r.objects->SetIdSlot(cube, -17);
    auto* points = static_cast<Vector*>(r.tags->GetDataAddress(r.objects->GetTag(cube, TAG_POINT, 0)));
    // Plain JSON has no literals for NaN or the infinities, so point 2 checks that the document's
    // encoding of non-finite numbers comes back as the same values.
    points[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
    static_cast<CPolygon*>(r.tags->GetDataAddress(r.objects->GetTag(cube, TAG_POLYGON, 0)))[0] = {0, 1, 2, 2};

    BaseTag* texture = r.tags->Alloc(TAG_TEXTURE, 0);
    r.tags->SetMaterial(texture, mat);
    BaseContainer* data = r.nodes->GetDataInstance(G(texture));
    v = GeDataRecord{};
    v.type = DTYPE_STRING;
    // Stored under id 1006 with the same text as the selection tag's name, and read back from
    // values.at(1006).
    v.string = Str(u"Selection 1");
    r.containers->SetData(data, 1006, &v);
    r.strings->Release(v.string);
    v = GeDataRecord{};
    v.type = DTYPE_TIME;
    // The first member is the numerator: the test expects 7.0 from time.numerator.
    v.time = {7, 3};
    r.containers->SetData(data, 1, &v);
    BaseTag* uvw = r.tags->Alloc(TAG_UVW, 1);
    static_cast<UVWStruct*>(r.tags->GetDataAddress(uvw))[0] = {{0.25, 0.5, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    BaseTag* selection = r.tags->Alloc(TAG_POLYGONSELECTION, 0);
    SetName(selection, u"Selection 1");
    // Indices 4 and 5 lie beyond the one polygon the cube was allocated with, and the round trip
    // still expects {0, 4, 5} unchanged.
    for (Int32 i : {0, 4, 5}) r.tags->Select(r.tags->GetSelection(selection), i);
    BaseTag* weights = r.tags->Alloc(TAG_WEIGHTS, 0);
    // TagOf finds tags by type, so the order this insertion leaves them in does not affect the
    // checks.
    for (BaseTag* t : {texture, uvw, selection, weights}) r.objects->InsertTag(cube, t, r.objects->GetFirstTag(cube));

    BaseObject* skeleton = r.objects->Alloc(OBJECT_NULL);
    // Passing cube as the neighbour places the skeleton after the cube at the top level, which is
    // why the test reaches the joint as cube->next->firstChild.
    r.documents->InsertObject(doc, skeleton, nullptr, cube);
    BaseObject* joint = r.objects->Alloc(OBJECT_JOINT);
    SetName(joint, u"Joint");
    r.documents->InsertObject(doc, joint, skeleton, nullptr);
    const auto* lib = static_cast<const JointWeightLibrary*>(r.general->FindLibrary(LIBRARY_JOINT_WEIGHTS, 0));
    // The returned 0 is the joint index that SetWeight, SetJointRestState and BindJoint use below.
    ASSERT_EQ(lib->AddJoint(weights, joint), 0);
    // Joint 0 gets 1/3 at entry 1, which the test reads as joints.at(0).weights.at(1).
    lib->SetWeight(weights, 0, 1, awkward[1]);
    JointRestState rest{standin::kIdentityMatrix, standin::kIdentityMatrix, local, standin::kIdentityMatrix, 0.5};
    lib->SetJointRestState(weights, 0, &rest);
    // The round trip expects a binds count of 1 after this single bind.
    lib->BindJoint(weights, 0);

    // Two description levels, rotation and then its Y component; the test checks that level[1] is
    // still VECTOR_Y.
    const DescIdData id{2, {{OBJECT_PARAM_ROTATION, DTYPE_VECTOR, 0}, {VECTOR_Y, DTYPE_REAL, 0}}};
    CTrack* track = r.animation->AllocTrack(G(joint), &id);
    r.nodes->InsertTrackSorted(G(joint), track);
    CCurve* curve = r.animation->GetCurve(track);
    for (int f : {0, 15, 30}) {
      const DocumentTime t = MakeDocumentTime(f, 30);
      // f / 15 maps frames 0, 15 and 30 to awkward[0], [1] and [2], so the key at index 1 holds
      // 1/3.
      r.animation->SetKeyValue(curve, r.animation->AddKey(curve, &t), awkward[f / 15]);
    }
    BaseObject* light = r.objects->Alloc(OBJECT_LIGHT);
    v = GeDataRecord{};
    v.type = DTYPE_LONG;
    v.integer = 1;
    r.containers->SetData(r.nodes->GetDataInstance(G(light)), 90002, &v);
    // The light goes under the joint, so the tree is three levels deep below the skeleton.
    r.documents->InsertObject(doc, light, joint, nullptr);
  }

  void SetName(void* node, const std::u16string& name) {
    HostString* s = Str(name);
    r.nodes->SetName(G(node), s);
    r.strings->Release(s);
  }
};

TEST_F(DocumentJson, WritingWhatWasReadGivesTheSameTextAndTheSameNumbers) {
  Fill();
  // Equal text on the second write alone would not prove exact numbers, since a writer that rounds
  // the same way both times also repeats its text; the checks below compare the doubles
  // themselves.
  const std::string first = standin::WriteDocumentJson(docNode);
  std::string error;
  Node* copy = standin::ReadDocumentJson(host.arena(), first, &error);
  ASSERT_NE(copy, nullptr) << error;
  EXPECT_EQ(standin::WriteDocumentJson(copy), first);

  // Numbers are the same doubles, signs and non-finite values included.
  Node* cube = copy->firstObject;
  EXPECT_TRUE(std::signbit(cube->ml.off.x));
  EXPECT_EQ(cube->ml.off.z, 5e-324);
  EXPECT_EQ(cube->ml.off.y, 123456789.123456789);
  EXPECT_EQ(cube->idSlot, -17);
  const Vector& odd = TagOf(cube, TAG_POINT)->points.at(2);
  EXPECT_TRUE(std::isnan(odd.x));
  EXPECT_EQ(odd.y, std::numeric_limits<double>::infinity());
  EXPECT_EQ(odd.z, -std::numeric_limits<double>::infinity());
  Node* joint = cube->next->firstChild;
  EXPECT_EQ(joint->name, u"Joint");
  ASSERT_NE(joint->firstTrack, nullptr);
  EXPECT_EQ(joint->firstTrack->curve->keys.at(1)->value, 1.0 / 3.0);
  EXPECT_EQ(joint->firstTrack->trackId.level[1].id, VECTOR_Y);
  // References point into the copy.
  Node* weights = TagOf(cube, TAG_WEIGHTS);
  ASSERT_NE(weights, nullptr);
  EXPECT_EQ(weights->joints.at(0).joint, joint);
  EXPECT_EQ(weights->joints.at(0).weights.at(1), 1.0 / 3.0);
  EXPECT_EQ(weights->joints.at(0).binds, 1);
  Node* texture = TagOf(cube, TAG_TEXTURE);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->data->values.at(1006).string, u"Selection 1");
  EXPECT_EQ(texture->data->values.at(1).time.numerator, 7.0);
  EXPECT_EQ(TagOf(cube, TAG_POLYGONSELECTION)->selection->selected, (std::set<Int32>{0, 4, 5}));
  EXPECT_EQ(TagOf(cube, TAG_UVW)->uvw.at(0).a.x, 0.25);
  // The material reference must resolve to the copy's own material, not to the one in the original
  // document.
  EXPECT_EQ(texture->material, copy->firstMaterial);
  EXPECT_EQ(copy->firstMaterial->name, u"Stein \u00C4\u00DF");
  EXPECT_EQ(copy->firstMaterial->channels[CHANNEL_COLOR]->values.at(CHANNEL_DATA_COLOR).vector.y, 1.0 / 3.0);
  EXPECT_TRUE(copy->firstMaterial->channels[CHANNEL_BUMP]->on);
}

TEST_F(DocumentJson, TheDemoDocumentRoundTripsAsItStands) {
  std::string text;
  ASSERT_TRUE(standin::ReadWholeFile(standin::FromUtf8(QB_TEST_DATA_DIR_FOR_HOST "/demo_document.json"), text));
  std::string error;
  Node* doc = standin::ReadDocumentJson(host.arena(), text, &error);
  ASSERT_NE(doc, nullptr) << error;
  // The stored demo file must already be in the writer's exact form, byte for byte.
  EXPECT_EQ(standin::WriteDocumentJson(doc), text);
}

// A document with the given members after format and version.
std::string Doc(const std::string& members) {
  // Doc("") gives {"format": "quillbridge-document", "version": 1}; any members are appended after
  // a comma.
  return R"({"format": "quillbridge-document", "version": 1)" + (members.empty() ? "" : ", " + members) + "}";
}

// An array nested that many levels deep.
std::string Deep(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A track of position x with keys at these seconds.
std::string TrackWithKeys(std::initializer_list<int> seconds) {
  std::string keys;
  for (int s : seconds)
    keys += std::string(keys.empty() ? "" : ", ") + R"({"time": [)" + std::to_string(s) + R"(, 1], "value": 1})";
  return R"("objects": [{"type": 5140, "tracks": [{"id": [[903, 23, 0], [1000, 19, 0]], "keys": [)" + keys + "]}]}]";
}

// Objects nested that many levels below the first.
std::string Chain(size_t levels) {
  std::string text = R"({"type": 5140})";
  // Each pass wraps the text in a parent's children array, so Chain(2) holds three objects and
  // Chain(1000) holds 1001.
  for (size_t i = 0; i < levels; ++i) text = R"({"type": 5140, "children": [)" + text + "]}";
  return R"("objects": [)" + text + "]";
}

TEST_F(DocumentJson, TheReaderNamesThePlaceOfTheFirstProblem) {
  // Each case is matched by substring, so a message may give just the start of a path. The limit
  // counts every JSON level: the outer object and the objects array are levels 1 and 2, the first
  // object is level 3, and each child adds two more. Chain(1000) therefore reaches 2003 and is
  // read, while Chain(1100) reaches 2203 and is refused. Deep(2047) under a material's data starts
  // at level 4 and ends at 2050.
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"{", "not valid JSON (line 1, column 2)"},
      {"{\n  \"format\": x}", "not valid JSON (line 2, column 13)"},
      {"[]", "top level: not an object"},
      {R"({"version": 1})", "top level: missing \"format\""},
      {R"({"format": "other", "version": 1})", "format: not \"quillbridge-document\""},
      {R"({"format": 7, "version": 1})", "format: not \"quillbridge-document\""},
      {R"({"format": "quillbridge-document"})", "top level: missing \"version\""},
      {R"({"format": "quillbridge-document", "version": 2})", "version: not the integer 1"},
      {R"({"format": "quillbridge-document", "version": 1.5})", "version: not the integer 1"},
      {R"({"format": "quillbridge-document", "version": 1.0})", "version: not the integer 1"},
      {R"({"format": "quillbridge-document", "version": "1"})", "version: not the integer 1"},
      {Doc(R"("document": [])"), "document: not an object"},
      {Doc(R"("document": {"fps": "30"})"), "document.fps: not an integer"},
      {Doc(R"("document": {"time": [1, 0]})"), "document.time: a time needs a positive denominator"},
      {Doc(R"("objects": [{"name": "x"}])"), "objects[0]: missing \"type\""},
      {Doc(R"("objects": [{"type": 5140, "local": [1, 2]}])"), "objects[0].local: not an array of 12"},
      {Doc(R"("objects": [{"type": 5140, "id": 18446744073709551615}])"), "objects[0].id: outside the 32-bit range"},
      {Doc(R"("objects": [{"type": 5140, "points": []}])"), "objects[0]: only polygon objects"},
      {Doc(R"("objects": [{"type": 5100, "points": [[0, 0, 0], [1, 1]]}])"), "objects[0].points[1]: not an array of 3"},
      {Doc(R"("objects": [{"type": 5100, "polygons": [[0, 1, 2, "3"]]}])"), "objects[0].polygons[0]: not an integer"},
      {Doc(R"("objects": [{"type": 5140, "tags": [{"type": 5616, "material": 3}]}])"), "no material 3"},
      {Doc(R"("objects": [{"type": 5140, "data": {"1": {"colour": 1}}}])"), "objects[0].data.1: unknown value kind"},
      {Doc(R"("objects": [{"type": 5140, "data": {"1": {"int": 1.5}}}])"), "objects[0].data.1: not an integer"},
      {Doc(R"("objects": [{"type": 5140, "data": {"1-2": {"int": 1}}}])"), "objects[0].data.1-2: not a numeric id"},
      {Doc(R"("objects": [{"type": 5140, "data": {"-": {"int": 1}}}])"), "objects[0].data.-: not a numeric id"},
      {Doc(R"("objects": [{"type": 5140, "data": {"4294967296": {"int": 1}}}])"), "id outside the 32-bit range"},
      {Doc(R"("materials": [{"type": 5703, "channels": [{"id": 0, "on": true}, {"id": 3, "on": false}, {"id": 0, "on": false}]}])"),
       "materials[0].channels[2].id: channel 0 is listed twice"},
      {Doc(R"("materials": [{"type": 5703, "channels": [{"id": 14, "on": true}]}])"),
       "materials[0].channels[0].id: no channel 14"},
      {Doc(R"("materials": [{"type": 5703, "channels": [{"id": 1, "on": 1}]}])"),
       "materials[0].channels[0].on: not a Bool"},
      // Keys in ascending time only: the track and the key are named.
      {Doc(TrackWithKeys({0, 0})), "objects[0].tracks[0].keys[1]: two keys at one time"},
      {Doc(TrackWithKeys({2, 1, 0})), "objects[0].tracks[0].keys[1]: keys are not in ascending time"},
      {Doc(TrackWithKeys({0, 2, 1, 3})), "objects[0].tracks[0].keys[2]: keys are not in ascending time"},
      // One nesting limit for every value, far below what the stack holds.
      {Doc(R"("document": {"data": {"5": {"int": )" + Deep(100000) + "}}}"),
       "document.data.5.int[0][0][0][0][0][0][0][0][0][0][0][0]...: nested more than 2048 levels deep"},
      {Doc(R"("objects": [{"type": 5100, "points": )" + Deep(100000) + "}]"), "objects[0].points[0][0]"},
      {Doc(TrackWithKeys({0}).replace(TrackWithKeys({0}).find("[0, 1]"), 6, Deep(100000))),
       "objects[0].tracks[0].keys[0].time[0][0]"},
      {Doc(R"("materials": [{"type": 5703, "data": )" + Deep(2047) + "}]"), "nested more than 2048 levels deep"},
      {R"({"format": )" + Deep(100000) + "}", "format[0][0]"},
      {Doc(Chain(1100)), "objects[0].children[0].children[0]"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The text is cut to 200 characters in the failure output because the deep cases run to
    // 200,000.
    EXPECT_EQ(standin::ReadDocumentJson(host.arena(), c.text, &error), nullptr) << c.text.substr(0, 200);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text.substr(0, 200) << " gave: " << error;
    // A refusal must arrive as a message, never as the text of a caught exception.
    EXPECT_EQ(error.find("exception"), std::string::npos) << error;
  }
  // After every refused read the live counts must equal a default LiveCounts, so no partly built
  // document may be left behind.
  EXPECT_EQ(host.Live(), standin::LiveCounts{});
}

// The deepest documents the limit lets through are read, written and freed
// without exhausting the stack: objects nested 1000 levels below the first.
TEST_F(DocumentJson, ObjectsNestedAThousandDeepRoundTrip) {
  std::string error;
  Node* doc = standin::ReadDocumentJson(host.arena(), Doc(Chain(1000)), &error);
  ASSERT_NE(doc, nullptr) << error;
  const std::string text = standin::WriteDocumentJson(doc);
  Node* copy = standin::ReadDocumentJson(host.arena(), text, &error);
  ASSERT_NE(copy, nullptr) << error;
  // 1001 objects: the first one plus the 1000 nested below it.
  EXPECT_EQ(standin::WalkObjects(copy).size(), 1001u);
}

TEST(Resources, ThePluginsResourcesGiveItsNameAndBothDescriptions) {
  standin::ResourceHandle resources;
  std::string error;
  ASSERT_TRUE(standin::ReadResources(standin::FromUtf8(QB_SOURCE_DIR_FOR_HOST), resources, &error)) << error;
  // Resource string 10000 must be present and not empty.
  EXPECT_FALSE(resources.strings.at(10000).empty());
  for (const char* name : {"Ftvx_import", "Ftvx_export"}) {
    const standin::Description* d = standin::FindDescription(resources, name, &error);
    ASSERT_NE(d, nullptr) << error;
    std::vector<Int32> ids;
    for (const auto& o : d->options) {
      ids.push_back(o.id);
      EXPECT_EQ(o.type, "bool");
      EXPECT_FALSE(o.name.empty());
    }
    // Both the importer and the exporter must list the same seven bool options in this order.
    EXPECT_EQ(ids, (std::vector<Int32>{2002, 2004, 2005, 2006, 2007, 2008, 2010}));
  }
  EXPECT_EQ(standin::FindDescription(resources, "Fmissing", &error), nullptr);
  // A name that contains a path is refused like a missing one, so a lookup cannot reach files
  // outside the descriptions.
  EXPECT_EQ(standin::FindDescription(resources, "../strings", &error), nullptr);
  // A folder that does not exist makes ReadResources return false instead of an empty handle.
  EXPECT_FALSE(standin::ReadResources(u"/no/such/folder", resources, &error));
}

}  // namespace
