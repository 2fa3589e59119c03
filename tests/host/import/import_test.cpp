// The importer through the stand-in host: scenes written by the section-file
// builder, imported by the loader's Load, read back from the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "host/transform/transform_conversion.h"
#include "standin/host_math.h"
#include "tests/host/import/import_fixture.h"

namespace {

using standin::Node;
using standin::Value;

// The position is given in the scene's own space; the tests below expect the importer to negate z.
// The weights list bone index and weight pairs and stays empty for an unskinned vertex.
FxVertex V(float x, float y, float z, std::vector<VertexWeight> weights = {}) {
  FxVertex v;
  v.position = {x, y, z};
  v.weights = std::move(weights);
  return v;
}

// A polygon with UV indices per channel (an empty list: no such channel).
FxPolygon Poly(std::vector<int32_t> vertices, int32_t group, int32_t material, std::vector<int32_t> uv0 = {},
               std::vector<int32_t> uv1 = {}) {
  // A polygon's group index picks the object it lands in, and its material index picks the texture
  // tag and selection that cover it.
  FxPolygon p;
  p.vertices = std::move(vertices);
  p.group = group;
  p.material = material;
  // The uv0 list becomes channel 0 and uv1 becomes channel 1. An empty uv0 ends the loop, so a uv1
  // given without uv0 adds no channel at all. Each list needs one index per polygon vertex.
  for (const auto* uv : {&uv0, &uv1}) {
    if (uv->empty()) break;
    FxChannel c;
    c.uv = *uv;
    p.channels.push_back(c);
  }
  return p;
}

FxGroup Group(const std::u16string& name) {
  FxGroup g;
  g.name = name;
  return g;
}

FxMaterial Material(const std::u16string& name, std::vector<FxLayer> layers = {}) {
  FxMaterial m;
  m.name = name;
  m.layers = std::move(layers);
  return m;
}

// One file name per layer. The material test pins which key, kind and flags reach which host
// channel. For example, key 2 with flags 2 lands in channel 13, and with flags 1 in channel 6.
FxLayer Layer(int32_t key, int32_t kind, const std::u16string& file, uint32_t flags = 0) {
  FxLayer l;
  l.key = key;
  l.kind = kind;
  l.flags = flags;
  l.names = {file};
  return l;
}

FxBone Bone(const std::u16string& name, int32_t parent, Vec3f origin = {0, 0, 0}, Quatf rotation = {0, 0, 0, 1},
            Vec3f scale = {1, 1, 1}) {
  // The transform is reset first, so its fields other than origin, rotation and scale keep their
  // reset values. The rotation is x, y, z, w, so {0, 0, 0, 1} is no turn, and a parent of -1 marks
  // a root.
  FxBone b;
  b.name = name;
  b.parent = parent;
  b.transform.Reset();
  b.transform.origin = origin;
  b.transform.rotation = rotation;
  b.transform.scale = scale;
  return b;
}

// A scene of version 31 with one group "G", one material "M" and the given
// vertices and polygons.
FxScene Scene(std::vector<FxVertex> vertices, std::vector<FxPolygon> polygons) {
  // Every polygon goes into a single mesh. Callers change the groups or materials afterwards when
  // they need more than "G" and "M".
  FxScene s;
  s.version = 31;
  s.groups = {Group(u"G")};
  s.materials = {Material(u"M")};
  s.vertices = std::move(vertices);
  FxMesh mesh;
  mesh.polygons = std::move(polygons);
  s.meshes = {mesh};
  return s;
}

// Six vertices and, in groups A and B (C unused), a triangle of material 0
// and a quad of material 2 in A and a triangle of material 1 in B.
FxScene StaticScene() {
  // Vertex 0 at (1, 2, 3) checks the z negation, and vertex 1 with z 0 checks the negative zero.
  // Group A's two polygons use all six vertices, so A's point list matches the scene's vertex
  // list.
  FxScene s = Scene({V(1, 2, 3), V(0, 1, 0), V(1, 1, 0), V(2, 0, 1), V(3, 1, 1), V(2, 2, 1)},
                    {Poly({0, 1, 2}, 0, 0), Poly({2, 3, 4, 5}, 0, 2), Poly({0, 1, 2}, 1, 1)});
  s.groups = {Group(u"A"), Group(u"B"), Group(u"C")};
  s.materials = {Material(u"M0"), Material(u"M1"), Material(u"M2")};
  return s;
}

std::u16string Label(const Value& v) { return v.type == DTYPE_STRING ? v.string : u"<none>"; }

// The frame of a time, also beyond the int32 range.
double Frame(const DocumentTime& t, Int32 fps) { return std::round(t.numerator / t.denominator * fps); }

// ---- objects and tags --------------------------------------------------------------

class Importer : public ImportFixture {};

TEST_F(Importer, AStaticSceneGivesOneObjectPerUsedGroupWithItsTagsInOrder) {
  Node* doc = Import(StaticScene());
  const std::vector<Node*> objects = OfType(doc, OBJECT_POLYGON);
  // Objects come from groups that have polygons, not from every declared group.
  ASSERT_EQ(objects.size(), 2u) << "group C has no polygons";
  Node* a = Find(doc, u"A");
  Node* b = Find(doc, u"B");
  ASSERT_TRUE(a && b);

  // A uses two materials, so it gets two texture tags and two selections. B below uses one, so it
  // gets neither a second texture tag nor any selection.
  EXPECT_EQ(Types(Tags(a)), (std::vector<Int32>{TAG_POINT, TAG_POLYGON, TAG_PHONG, TAG_TEXTURE, TAG_TEXTURE, TAG_UVW,
                                                TAG_UVW, TAG_POLYGONSELECTION, TAG_POLYGONSELECTION}));
  EXPECT_EQ(Types(Tags(b)), (std::vector<Int32>{TAG_POINT, TAG_POLYGON, TAG_PHONG, TAG_TEXTURE, TAG_UVW, TAG_UVW}));

  // Two used materials: labelled texture tags and selections of their faces.
  Node* tex0 = TagOf(a, TAG_TEXTURE, 0);
  // The quad uses material 2, so the second texture tag points at M2. Selections are numbered in
  // the order their materials first appear: M0 is Selection 1 and M2 is Selection 2.
  Node* tex1 = TagOf(a, TAG_TEXTURE, 1);
  ASSERT_TRUE(tex0->material && tex1->material);
  EXPECT_EQ(tex0->material->name, u"M0");
  EXPECT_EQ(tex1->material->name, u"M2");
  EXPECT_EQ(Label(Setting(tex0, 1006)), u"Selection 1");
  EXPECT_EQ(Label(Setting(tex1, 1006)), u"Selection 2");
  for (Node* t : {tex0, tex1}) {
    // These fixed values are expected on every texture tag of an object with several materials.
    // Setting 1005 must be a long, not just zero.
    EXPECT_EQ(Setting(t, 1004).integer, 6);
    EXPECT_EQ(Setting(t, 1005).type, DTYPE_LONG);
    EXPECT_EQ(Setting(t, 1005).integer, 0);
    EXPECT_EQ(Setting(t, 1007).integer, 1);
  }
  Node* sel0 = TagOf(a, TAG_POLYGONSELECTION, 0);
  Node* sel1 = TagOf(a, TAG_POLYGONSELECTION, 1);
  EXPECT_EQ(sel0->name, u"Selection 1");
  EXPECT_EQ(sel1->name, u"Selection 2");
  // Selection indices count within the object: the triangle is polygon 0 and the quad is polygon
  // 1.
  EXPECT_EQ(sel0->selection->selected, (std::set<Int32>{0}));
  EXPECT_EQ(sel1->selection->selected, (std::set<Int32>{1}));
  // One used material: the texture covers the whole object.
  EXPECT_EQ(Label(Setting(TagOf(b, TAG_TEXTURE), 1006)), u"");
  EXPECT_EQ(TagOf(b, TAG_TEXTURE)->material->name, u"M1");

  // Phong: the single-precision 80 degrees, widened.
  Node* phong = TagOf(a, TAG_PHONG);
  // Exact equality pins the float rounding. 80 degrees converted in double precision would be
  // 1.3962634015954636 and fail this check.
  EXPECT_EQ(Setting(phong, 1002).real, 1.3962633609771729);
  EXPECT_TRUE(Setting(phong, 1001).integer == 1 && Setting(phong, 1003).integer == 1);

  // Points in the host's space (z negated, also a zero), corners reversed; a
  // triangle repeats its third point.
  const Node* points = TagOf(a, TAG_POINT);
  ASSERT_EQ(points->points.size(), 6u);
  EXPECT_EQ(points->points[0].x, 1.0);
  EXPECT_EQ(points->points[0].y, 2.0);
  EXPECT_EQ(points->points[0].z, -3.0);
  EXPECT_TRUE(std::signbit(points->points[1].z)) << "a zero z becomes a negative zero";
  const Node* polygons = TagOf(a, TAG_POLYGON);
  ASSERT_EQ(polygons->polygons.size(), 2u);
  const CPolygon tri = polygons->polygons[0], quad = polygons->polygons[1];
  // Corners are reversed to go with the z flip. The triangle {0, 1, 2} becomes a=2, b=1, c=0, and
  // d repeats c, giving 0. The quad {2, 3, 4, 5} becomes 5, 4, 3, 2.
  EXPECT_EQ((std::vector<Int32>{tri.a, tri.b, tri.c, tri.d}), (std::vector<Int32>{2, 1, 0, 0}));
  EXPECT_EQ((std::vector<Int32>{quad.a, quad.b, quad.c, quad.d}), (std::vector<Int32>{5, 4, 3, 2}));

  // Two UVW tags also without UV sets, all zero.
  for (int slot = 0; slot < 2; ++slot) {
    // Both UVW slots exist even with no UV sets in the scene, each with one entry per polygon.
    const Node* uvw = TagOf(a, TAG_UVW, slot);
    ASSERT_EQ(uvw->uvw.size(), 2u);
    for (const UVWStruct& e : uvw->uvw)
      for (const Vector& c : {e.a, e.b, e.c, e.d}) EXPECT_TRUE(c.x == 0 && c.y == 0 && c.z == 0);
  }
}

// A cube of 8 shared vertices, 6 quads, one UV coordinate of set 0 per
// corner and one coordinate of set 1 that every corner uses.
FxScene Cube() {
  std::vector<FxVertex> vertices;
  // Bits 0, 1 and 2 of i give x, y and z. For example, i=6 gives (0, 1, 1).
  for (int i = 0; i < 8; ++i) vertices.push_back(V(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
  const int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<FxPolygon> polygons;
  for (int f = 0; f < 6; ++f) {
    std::vector<int32_t> uv;
    // Face f uses set-0 coordinates 4f to 4f+3, so all 24 corners differ in set 0. Every corner
    // uses coordinate 0 of set 1.
    for (int k = 0; k < 4; ++k) uv.push_back(4 * f + k);
    polygons.push_back(Poly({faces[f][0], faces[f][1], faces[f][2], faces[f][3]}, 0, 0, uv, {0, 0, 0, 0}));
  }
  FxScene s = Scene(vertices, polygons);
  FxUvSet set0, set1;
  // Coordinate i is (0, 0.01i, 1-0.01i). The checks below show the second field landing in UVW x
  // and the third in y.
  for (int i = 0; i < 24; ++i) set0.coords.push_back({0, 0.01f * float(i), 1.0f - 0.01f * float(i)});
  set1.coords.push_back({0, 0.5f, 0.25f});
  s.uvSets = {set0, set1};
  return s;
}

TEST_F(Importer, TheUvOptionsDecideWhichCornersShareAPoint) {
  struct Case {
    bool uv0, uv1;
    size_t points;
  } cases[] = {{true, true, 24}, {true, false, 24}, {false, true, 24}, {false, false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uv0 << c.uv1);
    SetOption(kOptionUvSet0, c.uv0);
    SetOption(kOptionUvSet1, c.uv1);
    Node* doc = Import(Cube());
    Node* cube = Find(doc, u"G");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(TagOf(cube, TAG_POINT)->points.size(), c.points);
    if (c.points != 24) continue;
    // Face 0's corners reversed: its UVW entry holds the UVs of corners 3, 2, 1, 0.
    const UVWStruct e = TagOf(cube, TAG_UVW, 0)->uvw[0];
    EXPECT_FLOAT_EQ(float(e.a.x), 0.03f);
    EXPECT_FLOAT_EQ(float(e.d.x), 0.0f);
    EXPECT_FLOAT_EQ(float(e.b.y), 0.98f);
    EXPECT_FLOAT_EQ(float(TagOf(cube, TAG_UVW, 1)->uvw[5].c.x), 0.5f);
  }
}

TEST_F(Importer, ATrianglesUvwEntryLeavesItsFourthCornerZero) {
  // The triangle's corners reversed give a from corner 2 (x 0.5) and c from corner 0 (x 0.25).
  // Unlike the polygon tag, d is left zero rather than repeating c.
  FxScene s = Scene({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {Poly({0, 1, 2}, 0, 0, {0, 1, 2})});
  FxUvSet set;
  set.coords = {{0, 0.25f, 0.5f}, {0, 0.75f, 0.5f}, {0, 0.5f, 1}};
  s.uvSets = {set};
  Node* doc = Import(s);
  Node* op = Find(doc, u"G");
  ASSERT_NE(op, nullptr);
  const UVWStruct e = TagOf(op, TAG_UVW, 0)->uvw[0];
  EXPECT_EQ(e.a.x, 0.5);  // corner 2 first
  EXPECT_EQ(e.c.x, 0.25);
  EXPECT_TRUE(e.d.x == 0 && e.d.y == 0 && e.d.z == 0);
  const UVWStruct e1 = TagOf(op, TAG_UVW, 1)->uvw[0];
  // A single UV set leaves slot 1 all zero.
  EXPECT_TRUE(e1.a.x == 0 && e1.a.y == 0) << "one UV set: slot 1 is zero";
}

// ---- materials and lights -------------------------------------------------------------

TEST_F(Importer, MaterialsGetTheirColourAndTheChannelsOfTheirTextureLayers) {
  struct Case {
    std::u16string name;
    std::vector<FxLayer> layers;
    std::u16string hostName;
    // hostName shows that a nameless material is renamed "Blank". Channel 0 is always on, with an
    // empty texture unless a colour layer fills it. Layers of kind 2, and layers with key 5, add
    // no channel.
    std::map<Int32, std::u16string> textures;  // channel -> file name at the end of its texture path
  } cases[] = {
      {u"Colour", {Layer(0, 1, u"c.png")}, u"Colour", {{0, u"c.png"}}},
      {u"Alpha", {Layer(1, 1, u"a.png")}, u"Alpha", {{0, u""}, {7, u"a.png"}}},
      {u"Normal", {Layer(2, 1, u"n.png", 2)}, u"Normal", {{0, u""}, {13, u"n.png"}}},
      {u"Bump", {Layer(2, 1, u"b.png", 1)}, u"Bump", {{0, u""}, {6, u"b.png"}}},
      {u"Specular", {Layer(3, 1, u"s.png")}, u"Specular", {{0, u""}, {9, u"s.png"}}},
      {u"KindTwo", {Layer(0, 2, u"k.png")}, u"KindTwo", {{0, u""}}},
      {u"OtherKey", {Layer(5, 1, u"o.png")}, u"OtherKey", {{0, u""}}},
      {u"", {}, u"Blank", {{0, u""}}},
  };
  // One triangle of material 0. The materials are all cleared and replaced by the cases, each with
  // the same diffuse colour.
  FxScene s = Scene({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {Poly({0, 1, 2}, 0, 0)});
  s.materials.clear();
  for (const Case& c : cases) {
    s.materials.push_back(Material(c.name, c.layers));
    s.materials.back().diffuse = {0.5f, 0.25f, 0.125f, 1};
  }
  Node* doc = Import(s);
  const std::vector<Node*> materials = Materials(doc);
  // Equal counts show no material is dropped or merged, the nameless one included.
  ASSERT_EQ(materials.size(), std::size(cases)) << "in the model's order";
  for (size_t i = 0; i < materials.size(); ++i) {
    const Case& c = cases[i];
    const Node* m = materials[i];
    SCOPED_TRACE(testing::Message() << i);
    EXPECT_EQ(m->name, c.hostName);
    // Channel 0's colour is the diffuse red, green and blue. Alpha is not compared.
    const Value colour = m->channels[0]->values[CHANNEL_DATA_COLOR];
    EXPECT_TRUE(colour.vector.x == 0.5 && colour.vector.y == 0.25 && colour.vector.z == 0.125);
    std::map<Int32, std::u16string> textures;
    // Only channels switched on are collected. Paths are cut after the last slash or backslash so
    // the scratch directory does not matter.
    for (const standin::ChannelHandle* ch : m->channels) {
      if (!ch->on) continue;
      const auto it = ch->values.find(CHANNEL_DATA_TEXTURE);
      std::u16string file = it == ch->values.end() ? u"" : it->second.string;
      const size_t slash = file.find_last_of(u"/\\");
      textures[ch->id] = slash == std::u16string::npos ? file : file.substr(slash + 1);
    }
    EXPECT_EQ(textures, c.textures);
  }
}

TEST_F(Importer, AMaterialTheHostRefusesIsSkippedAndTheNextFollowsThePreviousOne) {
  FxScene s = StaticScene();
  // With this fault count, the expected names show that M1, the model's second material, is the
  // one the host refuses.
  host.faults().allocations["material"] = 2;
  Node* doc = Import(s);
  EXPECT_EQ(Names(Materials(doc)), (std::vector<std::u16string>{u"M0", u"M2"}));
  // Faces of the refused material get a texture tag without a material.
  Node* b = Find(doc, u"B");
  ASSERT_NE(b, nullptr);
  // B's triangle uses material 1, so its texture tag exists but holds no material.
  EXPECT_EQ(TagOf(b, TAG_TEXTURE)->material, nullptr);
}

TEST_F(Importer, LightsGetTheirTypeColourBrightnessAndConeAngles) {
  FxScene s = Scene({}, {});
  s.meshes.clear();
  for (int32_t kind = 0; kind <= 4; ++kind) {
    FxLight l;
    l.name = u"L" + ScratchDir::Number(kind);
    l.kind = kind;
    l.transform.Reset();
    l.innerConeAngle = 10;
    l.outerConeAngle = 20;
    l.intensity = 0.75f;
    l.color = {1, 0.5f, 0.25f, 1};
    s.lights.push_back(l);
  }
  Node* doc = Import(s);
  // The expected value of setting 90002 for light kinds 0 to 4, in order.
  const Int32 types[] = {0, 0, 1, 0, 8};
  for (int32_t kind = 0; kind <= 4; ++kind) {
    SCOPED_TRACE(kind);
    Node* l = Find(doc, u"L" + ScratchDir::Number(kind));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, OBJECT_LIGHT);
    EXPECT_EQ(Setting(l, 90002).integer, types[kind]);
    // Intensity lands in setting 90001 and colour in 90000.
    EXPECT_EQ(Setting(l, 90001).real, 0.75);
    EXPECT_EQ(Setting(l, 90000).vector.y, 0.5);
    if (kind == 2) {
      // Degrees are turned into radians in float and then widened, so only the double of the float
      // product matches exactly. The 20 degrees come to about 0.34906584.
      EXPECT_EQ(Setting(l, 90010).real, double(10.0f * 0.017453292f));
      EXPECT_EQ(Setting(l, 90011).real, double(20.0f * 0.017453292f));
      EXPECT_FLOAT_EQ(float(Setting(l, 90011).real), 0.34906584f);
    } else {
      // Kinds other than 2 leave both cone settings absent.
      EXPECT_EQ(Setting(l, 90010).type, DTYPE_NONE);
      EXPECT_EQ(Setting(l, 90011).type, DTYPE_NONE);
    }
  }
}

// ---- document time ------------------------------------------------------------------

TEST_F(Importer, TheFirstAnimationSetsTheDocumentsRateAndTimeRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  constexpr double kMax = 2147483647.0;
  struct Case {
    float start, end, rate;
    bool bones, animation;
    Int32 fps;
    double minFrame, maxFrame;
  } cases[] = {
      {10.7f, 20.2f, 29.97f, true, true, 30, 10, 30},
      {5, 40, 24, true, true, 24, 5, 45},
      {0, 10, 24.5f, true, true, 25, 0, 10},
      {0, 10, 24, true, false, 30, 0, 90},  // option 2008 off: untouched
      {0, 10, 24, false, true, 30, 0, 90},  // no bones: untouched
      // Values no int32 holds saturate, the sum too; a rate that is not a
      // positive finite number is 30.
      {nan, 10, 0, true, true, 30, 0, 10},
      {0, inf, -5, true, true, 30, 0, kMax},
      {2e9f, 2e9f, nan, true, true, 30, 2e9, kMax},
      {-inf, -2e9f, inf, true, true, 30, -2147483648.0, -2147483648.0},
      {1, 1, 1e30f, true, true, 2147483647, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.rate);
    // With the animation option off or no bones, the new document keeps 30 fps over frames 0 to
    // 90.
    SetOption(kOptionAnimation, c.animation);
    FxScene s = Scene({}, {});
    s.meshes.clear();
    if (c.bones) s.bones = {Bone(u"B", -1)};
    FxAnimation a;
    a.startFrame = c.start;
    a.endFrame = c.end;
    a.frameRate = c.rate;
    s.animations = {a};
    Node* doc = Import(s);
    const Int32 fps = standin::DocumentFps(doc);
    EXPECT_EQ(fps, c.fps);
    // The current frame is 0 in every case.
    EXPECT_EQ(Frame(standin::DocumentTimeParameter(doc, DOCUMENT_TIME), fps), 0);
    EXPECT_EQ(Frame(standin::DocumentTimeParameter(doc, DOCUMENT_MINTIME), fps), c.minFrame);
    EXPECT_EQ(Frame(standin::DocumentTimeParameter(doc, DOCUMENT_MAXTIME), fps), c.maxFrame);
  }
}

// ---- skin, joints and tracks -------------------------------------------------------------

// Two groups over six vertices weighted to a root bone and its child; a
// vertex with two weights makes the scene skinned.
FxScene WeightedScene(bool twoWeights) {
  std::vector<FxVertex> v;
  // Vertices 0 to 2 weigh fully on bone 0 and vertices 3 to 5 on bone 1. x equals i so that a
  // point can be traced back to its vertex. With twoWeights, vertex 0 splits 0.25 and 0.75.
  for (int i = 0; i < 6; ++i) v.push_back(V(float(i), float(i % 2), 0, {{i < 3 ? 0 : 1, 1.0f}}));
  if (twoWeights) v[0].weights = {{0, 0.25f}, {1, 0.75f}};
  FxScene s = Scene(v, {Poly({0, 1, 2}, 0, 0), Poly({3, 4, 5}, 1, 0)});
  s.groups = {Group(u"A"), Group(u"B")};
  // Child's offset (0, 0, 2) is local to Root at (0, 1, 0).
  s.bones = {Bone(u"Root", -1, {0, 1, 0}), Bone(u"Child", 0, {0, 0, 2})};
  return s;
}

TEST_F(Importer, ASkinnedSceneGivesOneMergedObjectWithSkinAndWeights) {
  Node* doc = Import(WeightedScene(true));
  const std::vector<Node*> objects = OfType(doc, OBJECT_POLYGON);
  ASSERT_EQ(objects.size(), 1u);
  Node* mesh = objects[0];
  // Both groups merge into one object under this fixed name, with a skin object as its only child.
  // The weights tag comes first and there are no selections, since one material is used.
  EXPECT_EQ(mesh->name, u"TVX_Skinned_Mesh");
  EXPECT_EQ(TagOf(mesh, TAG_POLYGON)->polygons.size(), 2u) << "the polygons of both groups";
  EXPECT_EQ(Types(Children(mesh)), std::vector<Int32>{OBJECT_SKIN});
  EXPECT_EQ(Types(Tags(mesh)),
            (std::vector<Int32>{TAG_WEIGHTS, TAG_POINT, TAG_POLYGON, TAG_PHONG, TAG_TEXTURE, TAG_UVW, TAG_UVW}));

  Node* root = Find(doc, u"Root");
  Node* child = Find(doc, u"Child");
  ASSERT_TRUE(root && child);
  EXPECT_EQ(standin::ParentObject(child), root);
  EXPECT_EQ(child->ml.off.z, -2.0) << "the local offset, z negated";

  const Node* tag = TagOf(mesh, TAG_WEIGHTS);
  ASSERT_EQ(tag->joints.size(), 2u);
  EXPECT_EQ(tag->joints[0].joint, root);
  EXPECT_EQ(tag->joints[1].joint, child);
  // Point i is the vertex i of the scene here (no UVs, no shared corners).
  const std::vector<Vector>& points = TagOf(mesh, TAG_POINT)->points;
  ASSERT_EQ(points.size(), 6u);
  for (size_t p = 0; p < points.size(); ++p) {
    const int vertex = int(points[p].x);
    // A joint's weight list may be shorter than the point list, and missing entries count as 0.
    const double w0 = p < tag->joints[0].weights.size() ? tag->joints[0].weights[p] : 0.0;
    const double w1 = p < tag->joints[1].weights.size() ? tag->joints[1].weights[p] : 0.0;
    const double expected0 = vertex == 0 ? 0.25 : vertex < 3 ? 1.0 : 0.0;
    EXPECT_EQ(w0, expected0) << vertex;
    EXPECT_EQ(w1, 1.0 - expected0) << vertex;
  }
  // Rest states: the joint's global matrix and its inverse.
  const JointRestState& rest = tag->joints[1].rest;
  // Child's global offset is Root's (0, 1, 0) plus (0, 0, 2), with z negated to -2. The inverse,
  // with no rotation, has z +2.
  EXPECT_EQ(rest.globalMatrix.off.y, 1.0);
  EXPECT_EQ(rest.globalMatrix.off.z, -2.0);
  EXPECT_EQ(rest.globalInverse.off.z, 2.0);
  EXPECT_EQ(rest.bindMatrix.v1.x, 1.0);
  EXPECT_EQ(tag->joints[0].binds, 1);
}

TEST_F(Importer, OneWeightPerVertexAndNoKeysIsAStaticSceneWithJoints) {
  Node* doc = Import(WeightedScene(false));
  // Without a second weight or any key, each group keeps its own object. No skin or weights tag is
  // made, but both bones still become joints.
  EXPECT_EQ(Names(OfType(doc, OBJECT_POLYGON)).size(), 2u);
  EXPECT_TRUE(OfType(doc, OBJECT_SKIN).empty());
  EXPECT_EQ(TagOf(Find(doc, u"A"), TAG_WEIGHTS), nullptr);
  EXPECT_EQ(OfType(doc, OBJECT_JOINT).size(), 2u);
}

TEST_F(Importer, OneKeyMakesTheSceneSkinned) {
  FxScene s = WeightedScene(false);
  FxAnimation a;
  FxTrack t;
  t.scales = {{0, {1, 1, 1}}};
  // Track 0 is empty; one scale key on bone 1's track is enough to merge the groups into the
  // skinned mesh.
  a.tracks = {FxTrack{}, t};
  s.animations = {a};
  Node* doc = Import(s);
  EXPECT_EQ(Names(OfType(doc, OBJECT_POLYGON)), std::vector<std::u16string>{u"TVX_Skinned_Mesh"});
}

TEST_F(Importer, JointsFollowTheBoneHierarchyFromTheRoots) {
  FxScene s = Scene({}, {});
  s.meshes.clear();
  // A child before its parent, a parent -2, a bone that is its own parent.
  s.bones = {Bone(u"C3", 1),
             Bone(u"R0", -1),
             Bone(u"C1", 1),
             Bone(u"C2", 2),
             Bone(u"Lost", -2),
             Bone(u"Self", 5),
             Bone(u"R1", -1, {0, 0, 0}, {0, 0, 0.70710678f, 0.70710678f})};
  Node* doc = Import(s);
  // Walk order: each object before its children, siblings in insertion
  // order (a child inserted without predecessor goes first).
  std::vector<std::u16string> names;
  for (Node* j : standin::WalkObjects(doc)) {
    const Node* parent = standin::ParentObject(j);
    names.push_back((parent ? parent->name + u">" : u"") + j->name);
  }
  // Sorting makes the check independent of sibling order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"C1>C2", u"R0", u"R0>C1", u"R0>C3", u"R1"}));
  // A bone turned a quarter about z: the host's axes (0, 1, 0), (-1, 0, 0).
  const Matrix m = Find(doc, u"R1")->ml;
  EXPECT_NEAR(m.v1.y, 1.0, 1e-6);
  EXPECT_NEAR(m.v2.x, -1.0, 1e-6);
  EXPECT_NEAR(m.v3.z, 1.0, 1e-6);
}

// The values of the three tracks of a kind, key by key.
std::vector<std::array<double, 3>> TrackValues(const Node* joint, Int32 kind, std::vector<double>* frames = nullptr,
                                               Int32 fps = 30) {
  // Gathers the tracks whose first id level equals kind and needs exactly three of them, in the x,
  // y, z order they appear; otherwise it returns an empty list. Keys are counted on the first
  // track. A shorter track yields NaN, and the frames are taken from the first track's key times.
  std::vector<std::array<double, 3>> out;
  std::vector<const Node*> tracks;
  for (const Node* t : ImportFixture::Tracks(joint))
    if (t->trackId.level[0].id == kind) tracks.push_back(t);
  if (tracks.size() != 3) return out;
  for (size_t k = 0; k < tracks[0]->curve->keys.size(); ++k) {
    std::array<double, 3> v{};
    for (int c = 0; c < 3; ++c)
      v[size_t(c)] = k < tracks[size_t(c)]->curve->keys.size() ? tracks[size_t(c)]->curve->keys[k]->value : NAN;
    out.push_back(v);
    if (frames) frames->push_back(DocumentTimeFrame(tracks[0]->curve->keys[k]->time, fps));
  }
  return out;
}

TEST_F(Importer, TracksGetOneKeyPerFrameFromTheDocumentsFirstFrame) {
  FxScene s = Scene({}, {});
  s.meshes.clear();
  // Turned a quarter about z, at (0, 0, 5), scale 3; and an unturned bone.
  s.bones = {Bone(u"Moved", -1, {0, 0, 5}, {0, 0, 0.70710678f, 0.70710678f}, {3, 3, 3}), Bone(u"Still", -1)};
  FxAnimation a;
  // The animation runs frames 12 to 20 at 30 fps, and the keys sit at 0 and 0.1 s.
  a.startFrame = 12;
  a.endFrame = 20;
  a.frameRate = 30;
  FxTrack moved;
  moved.positions = {{0, {1, 0, 0}}, {0.1f, {1, 0, 0}}};
  moved.scales = {{0, {2, 2, 2}}, {0.1f, {2, 2, 2}}};
  moved.rotations = {{0, {0, 0, 0, 1}}, {0.1f, {0, 0, 0, 1}}};
  FxTrack still = moved;
  a.tracks = {moved, still};
  s.animations = {a};
  Node* doc = Import(s);

  Node* joint = Find(doc, u"Moved");
  ASSERT_NE(joint, nullptr);
  std::vector<double> frames;
  const auto positions = TrackValues(joint, 903, &frames);
  ASSERT_GE(positions.size(), 3u);
  // Keys start at the document's first frame, 12, and step one frame at a time.
  for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], 12.0 + double(k)) << "one key per frame";
  // The expected (0, 1, -5) fits the key's (1, 0, 0) turned by the bone's quarter turn about z,
  // added to its origin (0, 0, 5), with z negated. The bone's scale of 3 plays no part.
  EXPECT_NEAR(positions[0][0], 0.0, 1e-6);
  EXPECT_NEAR(positions[0][1], 1.0, 1e-6);
  EXPECT_NEAR(positions[0][2], -5.0, 1e-6);
  const auto scales = TrackValues(joint, 905);
  ASSERT_EQ(scales.size(), positions.size());
  EXPECT_EQ(scales[0], (std::array<double, 3>{2, 2, 2})) << "the bone's scale is not applied";
  const auto rotations = TrackValues(joint, 904);
  ASSERT_EQ(rotations.size(), positions.size());
  EXPECT_NEAR(rotations[0][0], 0.0, 1e-6);
  EXPECT_NEAR(rotations[0][1], 0.0, 1e-6);
  // Identity keys on top of the bone's quarter turn about z give a bank of pi/2 in the third
  // rotation track.
  EXPECT_NEAR(rotations[0][2], 1.5707963, 1e-5) << "a quarter turn, as a bank angle";
  const auto still3 = TrackValues(Find(doc, u"Still"), 904);
  ASSERT_FALSE(still3.empty());
  EXPECT_EQ(still3[0], (std::array<double, 3>{0, 0, 0}));
}

// A joint whose rotation keys hold still: played at its first key, the
// tracks put it where its own matrix does, turned the same way.
TEST_F(Importer, RotationTracksOfIdentityKeysHoldTheJointAtItsBindMatrix) {
  struct Case {
    const char* what;
    Vector hpb;  // the bind rotation in the host
  } cases[] = {
      {"about X", {0, 0.7, 0}},
      {"about Y", {0.7, 0, 0}},
      {"about Z", {0, 0, 0.7}},
      {"about -Z", {0, 0, -0.7}},
      {"past a quarter turn", {2.5, 0, 0}},
      {"mixed", {0.5, 0.3, 0.2}},
      {"mixed, negative", {-1.2, -0.4, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bind is built in host terms from HPB, then MatrixToTransform gives the scene bone's
    // origin and rotation. The import must round-trip back to the same matrix.
    Matrix bind = standin::HpbToMatrix(c.hpb);
    bind.off = {1, 2, -3};
    NodeTransform t;
    t.Reset();
    MatrixToTransform(bind, t);
    FxScene s = Scene({}, {});
    s.meshes.clear();
    s.bones = {Bone(u"Arm", -1, t.origin, t.rotation)};
    FxAnimation a;
    FxTrack still;
    still.positions = {{0, {0, 0, 0}}, {0.1f, {0, 0, 0}}};
    still.rotations = {{0, {0, 0, 0, 1}}, {0.1f, {0, 0, 0, 1}}};
    still.scales = {{0, {1, 1, 1}}, {0.1f, {1, 1, 1}}};
    a.tracks = {still};
    s.animations = {a};
    Node* doc = Import(s);
    Node* joint = Find(doc, u"Arm");
    ASSERT_NE(joint, nullptr);
    const auto rotations = TrackValues(joint, 904);
    ASSERT_FALSE(rotations.empty());
    EXPECT_NEAR(rotations[0][0], c.hpb.x, 1e-5);
    EXPECT_NEAR(rotations[0][1], c.hpb.y, 1e-5);
    EXPECT_NEAR(rotations[0][2], c.hpb.z, 1e-5);

    // Setting the document time to the first key and evaluating it replays the tracks. The joint's
    // local matrix, all four rows, must then equal the bind within 1e-5.
    standin::Value time;
    time.type = DTYPE_TIME;
    time.time = Tracks(joint).front()->curve->keys.front()->time;
    doc->data->values[DOCUMENT_TIME] = time;
    standin::EvaluateDocument(doc);
    for (Vector Matrix::*part : {&Matrix::off, &Matrix::v1, &Matrix::v2, &Matrix::v3}) {
      const Vector got = joint->ml.*part, want = bind.*part;
      EXPECT_NEAR(got.x, want.x, 1e-5);
      EXPECT_NEAR(got.y, want.y, 1e-5);
      EXPECT_NEAR(got.z, want.z, 1e-5);
    }
  }
}

// ---- options ------------------------------------------------------------------------------

TEST_F(Importer, EachOptionOffLeavesItsPartOut) {
  FxScene s = WeightedScene(true);
  FxAnimation a;
  FxTrack t;
  // Only positions are keyed, on Root's track.
  t.positions = {{0, {1, 0, 0}}, {0.1f, {2, 0, 0}}};
  a.tracks = {t};
  s.animations = {a};
  FxLight light;
  light.name = u"Sun";
  s.lights = {light};
  s.materials = {Material(u"M0"), Material(u"M1")};
  // Moving B's triangle to material 1 gives the merged mesh two texture tags and two selections.
  s.meshes[0].polygons[1].material = 1;
  struct Case {
    Int32 option;
    size_t lights, materials, joints, skins, tracks, textureTags;
  } cases[] = {
      {0, 1, 2, 2, 1, 9, 2},
      {kOptionLights, 0, 2, 2, 1, 9, 2},
      {kOptionMaterials, 1, 0, 2, 1, 9, 0},
      {kOptionBones, 1, 2, 0, 0, 0, 2},
      {kOptionAnimation, 1, 2, 2, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Each case turns off only its own option. The optimise option stays off from SetUp.
    for (Int32 id : {kOptionLights, kOptionMaterials, kOptionBones, kOptionAnimation}) SetOption(id, id != c.option);
    Node* doc = Import(s);
    EXPECT_EQ(OfType(doc, OBJECT_LIGHT).size(), c.lights);
    EXPECT_EQ(Materials(doc).size(), c.materials);
    EXPECT_EQ(OfType(doc, OBJECT_JOINT).size(), c.joints);
    EXPECT_EQ(OfType(doc, OBJECT_SKIN).size(), c.skins);
    Node* mesh = Find(doc, u"TVX_Skinned_Mesh");
    // The merged mesh keeps its name even with bones off, because the vertex with two weights
    // still makes the scene skinned.
    ASSERT_NE(mesh, nullptr);
    Node* root = Find(doc, u"Root");
    // Root does not exist with bones off, so it counts as zero tracks.
    EXPECT_EQ(root ? Tracks(root).size() : 0u, c.tracks);
    size_t textures = 0, selections = 0;
    for (const Node* tag : Tags(mesh)) {
      textures += tag->type == TAG_TEXTURE;
      selections += tag->type == TAG_POLYGONSELECTION;
    }
    EXPECT_EQ(textures, c.textureTags);
    EXPECT_EQ(selections, c.textureTags);
  }
}

TEST_F(Importer, TheOptimiseOptionRunsTheCommandOnEveryPolygonObject) {
  // StaticScene yields two polygon objects, A and B, hence two command records, each with the same
  // command and settings.
  SetOption(kOptionOptimize, true);
  Import(StaticScene());
  const auto& commands = host.records().commands;
  ASSERT_EQ(commands.size(), 2u);
  for (const standin::CommandRecord& c : commands) {
    EXPECT_EQ(c.command, 227);
    EXPECT_EQ(c.objectType, OBJECT_POLYGON);
    EXPECT_EQ(c.settings.at(2076).real, 0.0);
    EXPECT_EQ(c.settings.at(2077).integer, 1);
    EXPECT_EQ(c.settings.at(2078).integer, 1);
  }
}

}  // namespace
