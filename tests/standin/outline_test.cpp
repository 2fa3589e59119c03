// The outline of a document: every kind of node and tag it tells, in the
// exact text, and a chain of joints deeper than the indentation goes.
#include <gtest/gtest.h>

#include <string>

#include "standin/outline.h"
#include "standin/scene.h"

using namespace standin;

namespace {

// Builds a Value tagged DTYPE_LONG with only its integer field set, so every other field keeps the
// value Value gives it by default.
Value IntValue(Int32 v) {
  Value value;
  value.type = DTYPE_LONG;
  value.integer = v;
  return value;
}

Value TextValue(const std::u16string& text) {
  Value value;
  value.type = DTYPE_STRING;
  value.string = text;
  return value;
}

// Stores the time as a numerator and denominator pair. The expected outlines show how it is read:
// 101/25 is printed as 4.04 s, and 1/0 is printed as nan.
Value TimeValue(double numerator, double denominator) {
  Value value;
  value.type = DTYPE_TIME;
  value.time = {numerator, denominator};
  return value;
}

// Builds a two-level description id: a vector parameter, then one real component of it. Animate
// uses it with VECTOR_X for the position, rotation and scale parameters.
DescIdData TrackId(Int32 parameter, Int32 component) {
  DescIdData id{};
  id.depth = 2;
  id.level[0] = {parameter, DTYPE_VECTOR, 0};
  id.level[1] = {component, DTYPE_REAL, 0};
  return id;
}

// Each test gets a fresh arena and document. Every helper appends its node after the current last
// sibling, so the outline lists nodes in the order they were created.
class Outline : public ::testing::Test {
 protected:
  Arena arena;
  // Initialised from arena, so it relies on arena being declared first; members are constructed in
  // declaration order.
  Node* doc = NewDocument(arena);

  // With no parent, the node joins the document's top-level object list; otherwise it joins the
  // end of the parent's children. Link gets the current last sibling, or null when the list is
  // empty.
  Node* Object(Int32 type, const std::u16string& name, Node* parent, Int32 points = 0, Int32 polygons = 0) {
    Node* op = NewObject(arena, type, points, polygons);
    op->name = name;
    Node* last = nullptr;
    for (Node* n = parent ? parent->firstChild : doc->firstObject; n; n = n->next) last = n;
    Link(op, parent ? parent : doc, parent ? ListKind::Children : ListKind::Objects, last);
    return op;
  }
  // count goes to NewTag as given; the expected text prints it as "6 polygons" for the uvw tag and
  // "2 points" for the point tag.
  Node* Tag(Node* op, Int32 type, const std::u16string& name, Int32 count = 0) {
    Node* tag = NewTag(arena, type, count);
    tag->name = name;
    Node* last = nullptr;
    for (Node* t = op->firstTag; t; t = t->next) last = t;
    Link(tag, op, ListKind::Tags, last);
    return tag;
  }
  Node* Material(Int32 type, const std::u16string& name) {
    Node* mat = NewMaterial(arena, type);
    mat->name = name;
    Node* last = nullptr;
    for (Node* m = doc->firstMaterial; m; m = m->next) last = m;
    Link(mat, doc, ListKind::Materials, last);
    return mat;
  }
  // Position, rotation and scale tracks of x with one key per frame.
  void Animate(Node* op, int frames) {
    // Threading last through the loop keeps the three tracks in position, rotation, scale order.
    Node* last = nullptr;
    for (Int32 parameter : {OBJECT_PARAM_POSITION, OBJECT_PARAM_ROTATION, OBJECT_PARAM_SCALE}) {
      Node* track = NewTrack(arena, TrackId(parameter, VECTOR_X));
      // Key f sits at time f/30 with value f. Three frames give 3 tracks of 3 keys (9) for Hip,
      // two give 6 for Knee, and 15 in all.
      for (int f = 0; f < frames; ++f) AddKey(arena, track->curve, MakeDocumentTime(f, 30))->value = f;
      Link(track, op, ListKind::Tracks, last);
      last = track;
    }
  }
};

// The times read as frames at 25 fps: min 1 s is frame 25, max 101/25 = 4.04 s is frame 101, and
// current 1/3 s is 25/3 = 8.333.
TEST_F(Outline, TellsEveryKindOfNodeAndTag) {
  doc->data->values[DOCUMENT_FPS] = IntValue(25);
  doc->data->values[DOCUMENT_MINTIME] = TimeValue(1, 1);
  doc->data->values[DOCUMENT_MAXTIME] = TimeValue(101, 25);
  doc->data->values[DOCUMENT_TIME] = TimeValue(1, 3);

  Node* brick = Material(MATERIAL_STANDARD, u"Brick");
  brick->channels[CHANNEL_COLOR]->values[CHANNEL_DATA_TEXTURE] = TextValue(u"C:/tex/brick \u00E4.png");
  // Bump is switched on with no texture, so it appears bare, without a texture clause.
  brick->channels[CHANNEL_BUMP]->on = true;
  brick->channels[CHANNEL_NORMAL]->on = true;
  brick->channels[CHANNEL_NORMAL]->values[CHANNEL_DATA_TEXTURE] = TextValue(u"n.png");
  Node* dark = Material(MATERIAL_STANDARD, u"Dark");
  // Brick's colour channel is listed though it is never switched on here, so switching Dark's off
  // leaves it with "no channel on".
  dark->channels[CHANNEL_COLOR]->on = false;
  // A material type the outline has no word for is printed as "type 5702".
  Material(5702, u"Other");

  Node* root = Object(OBJECT_NULL, u"Root", nullptr);
  // The quotes and the tab in the name come out escaped, as \" and \x09, in the expected text.
  Node* cube = Object(OBJECT_POLYGON, u"Cube \"A\"\t1", root, 8, 6);
  Tag(cube, TAG_PHONG, u"Phong");
  // An empty name still prints as "". The value 6 in slot 1004 shows as "projection 6" and "Top"
  // in slot 1006 as restriction "Top".
  Node* texture = Tag(cube, TAG_TEXTURE, u"");
  texture->material = brick;
  texture->data->values[1004] = IntValue(6);
  texture->data->values[1006] = TextValue(u"Top");
  Node* plain = Tag(cube, TAG_TEXTURE, u"Plain");
  // An empty restriction text is left out of the line, and a texture tag with no material shows
  // "(none)".
  plain->data->values[1006] = TextValue(u"");
  Node* top = Tag(cube, TAG_POLYGONSELECTION, u"Top");
  for (Int32 i : {0, 4, 5}) SelectionEdit::Select(top->selection, i);
  Tag(cube, TAG_UVW, u"UVW", 6);
  Tag(cube, TAG_POINT, u"Extra points", 2);
  Node* weights = Tag(cube, TAG_WEIGHTS, u"Weights");
  Node* hip = Object(OBJECT_JOINT, u"Hip", root);
  Node* knee = Object(OBJECT_JOINT, u"Knee", hip);
  // Points 0 and 2 weighted by both joints, point 7 by one; a zero weight
  // counts for nothing.
  weights->joints.push_back(JointEntry{hip, {0.5, 0, 1}, {}, 1});
  // Hip weights points 0 and 2, and Knee weights points 0 and 7. Their union {0, 2, 7} gives "3
  // points weighted".
  weights->joints.push_back(JointEntry{knee, {0.5, 0, 0, 0, 0, 0, 0, 1}, {}, 1});
  // An entry with no joint still counts among the 3 joints and is named "(none)".
  weights->joints.push_back(JointEntry{nullptr, {}, {}, 0});
  Tag(cube, 1234, u"Odd");
  Animate(hip, 3);
  Animate(knee, 2);
  Node* lamp = Object(OBJECT_LIGHT, u"Lamp", nullptr);
  lamp->data->values[90002] = IntValue(1);
  Object(OBJECT_CAMERA, u"Eye", nullptr);
  // The skin is a child of Cube. It prints after all of Cube's tags, one level deeper than Cube.
  Object(OBJECT_SKIN, u"Skin", cube);
  Object(OBJECT_POLYGON, u"Empty", nullptr);

  // The kind counts after "objects: 8" do not follow creation order. Each nesting level adds two
  // spaces of indentation.
  EXPECT_EQ(WriteDocumentOutline(doc),
            "document: 25 fps, time 1 to 4.04 s (frames 25 to 101), current frame 8.333\n"
            "materials: 3\n"
            "  \"Brick\" standard, channels on: colour (texture \"C:/tex/brick \xC3\xA4.png\"), bump, normal (texture "
            "\"n.png\")\n"
            "  \"Dark\" standard, no channel on\n"
            "  \"Other\" type 5702\n"
            "objects: 8 (polygon 2, light 1, camera 1, null 1, joint 2, skin 1); tracks 6, keys 15\n"
            "  null \"Root\"\n"
            "    polygon \"Cube \\\"A\\\"\\x091\" 8 points, 6 polygons\n"
            "      tag phong \"Phong\"\n"
            "      tag texture \"\" material \"Brick\", projection 6, restriction \"Top\"\n"
            "      tag texture \"Plain\" material (none)\n"
            "      tag polygon selection \"Top\" 3 polygons\n"
            "      tag uvw \"UVW\" 6 polygons\n"
            "      tag point \"Extra points\" 2 points\n"
            "      tag weights \"Weights\" 3 joints: \"Hip\", \"Knee\", (none); 3 points weighted\n"
            "      tag type 1234 \"Odd\"\n"
            "      skin \"Skin\"\n"
            "    joint \"Hip\"; 3 tracks, 9 keys\n"
            "      joint \"Knee\"; 3 tracks, 6 keys\n"
            "  light \"Lamp\" type 1\n"
            "  camera \"Eye\"\n"
            "  polygon \"Empty\" 0 points, 0 polygons\n");
}

// A new document's defaults: 30 fps, 0 to 3 s, frames 0 to 90, and no materials or objects.
TEST_F(Outline, NewDocumentAndTimesThatAreNotNumbers) {
  EXPECT_EQ(WriteDocumentOutline(doc),
            "document: 30 fps, time 0 to 3 s (frames 0 to 90), current frame 0\n"
            "materials: 0\n"
            "objects: 0; tracks 0, keys 0\n");
  // At 0 fps the line drops the frame range and gives the current time in seconds. There -0.0
  // prints as 0, 1/0 as nan and -1/3 as -0.333.
  doc->data->values[DOCUMENT_FPS] = IntValue(0);
  doc->data->values[DOCUMENT_MINTIME] = TimeValue(-0.0, 1);
  doc->data->values[DOCUMENT_MAXTIME] = TimeValue(1, 0);
  doc->data->values[DOCUMENT_TIME] = TimeValue(-1.0 / 3.0, 1);
  const std::string outline = WriteDocumentOutline(doc);
  EXPECT_EQ(outline.substr(0, outline.find('\n') + 1), "document: 0 fps, time 0 to nan s, current time -0.333 s\n");
  EXPECT_EQ(WriteDocumentOutline(nullptr), "no document\n");
}

TEST_F(Outline, DeepChainStopsIndentingAndGivesItsLevel) {
  // Deep enough that a walk by recursion would be at risk in a debug build.
  constexpr int kDepth = 20000;
  Node* parent = nullptr;
  // Each joint becomes the only child of the one before, making a single chain with levels 0 to
  // 19999.
  for (int i = 0; i < kDepth; ++i) parent = Object(OBJECT_JOINT, u"J", parent);
  Object(OBJECT_NULL, u"After", nullptr);
  const std::string outline = WriteDocumentOutline(doc);
  // Level n would sit at 2 + 2n spaces. Level 31 reaches 64, and from level 32 on the indent stays
  // at 66 spaces with a "[level n]" prefix instead.
  const std::string deepest = std::string(66, ' ') + "[level " + std::to_string(kDepth - 1) + "] joint \"J\"\n";
  const std::string indented = std::string(64, ' ') + "joint \"J\"\n" + std::string(66, ' ') + "[level 32] joint";
  EXPECT_NE(outline.find(indented), std::string::npos);
  // "After" right behind the deepest joint, back at two spaces, shows the walk returns to the top
  // level.
  EXPECT_NE(outline.find(deepest + "  null \"After\"\n"), std::string::npos);
  EXPECT_NE(outline.find("objects: 20001 (null 1, joint 20000)"), std::string::npos);
}

TEST_F(Outline, WeightTagNamesItsFirstSixteenJoints) {
  Node* op = Object(OBJECT_POLYGON, u"Body", nullptr, 1, 0);
  Node* weights = Tag(op, TAG_WEIGHTS, u"W");
  for (int j = 0; j < 18; ++j) {
    // Not u"J" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    const char16_t name[] = {u'J', char16_t(u'a' + j), 0};
    Node* joint = Object(OBJECT_JOINT, name, nullptr);
    // Every joint weights point 0 with weight 1, so the tag reports "1 point weighted". Only 16 of
    // its 18 joints are named, then "and 2 more".
    weights->joints.push_back(JointEntry{joint, {1}, {}, 1});
  }
  EXPECT_NE(WriteDocumentOutline(doc).find("18 joints: \"Ja\", \"Jb\", \"Jc\", \"Jd\", \"Je\", \"Jf\", \"Jg\", \"Jh\", "
                                           "\"Ji\", \"Jj\", \"Jk\", \"Jl\", \"Jm\", \"Jn\", \"Jo\", \"Jp\" and 2 more; "
                                           "1 point weighted\n"),
            std::string::npos);
}

}  // namespace
