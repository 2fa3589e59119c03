// The whole road as a user takes it: the plug-in library of this build,
// loaded by the stand-in host, saves documents as scene files and opens them
// again. A document comes back as it was wherever the file format carries
// it; what the filters change on purpose is listed once, in kOnPurpose below,
// and each check that meets such a change names its entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "build_config.h"
#include "standin/document_json.h"
#include "standin/files.h"
#include "standin/host.h"
#include "standin/host_math.h"
#include "standin/outline.h"
#include "standin/text.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

using standin::Node;

namespace {

// What a document loses or gains on its way through a scene file, by design
// of the two filters. Every check below that allows for one of these names
// it; nothing else may differ.
enum OnPurpose {
  kNameRules,         // names: the characters \t space " ' ( ) , - . / : ; < > [ \ ] { | } become '_',
                      // a leading digit becomes '_', and a name repeated in its list gets a number
  kObjectsAtTop,      // the file keeps meshes in world space, not their objects: every polygon object
                      // comes back at the top level with its points in world space and no hierarchy
  kEveryObjectABone,  // every object is saved as a bone and every bone comes back as a joint, in the
                      // object hierarchy and at the object's place (only a rotation with a uniform scale
                      // is carried; a stretch is not), so each import adds a joint for every object
                      // that is not one
  kReverseOrder,      // the importer inserts each light, polygon object and joint first in its list,
                      // so siblings come back in reverse order
  kMergedMesh,        // an animated or skinned scene comes back as one object "TVX_Skinned_Mesh" holding
                      // the polygons of every mesh, with a skin and a weight tag; a mesh that had no
                      // weights is bound with weight 1 to its own object's joint
  kUnassigned,        // polygons without a material gather under a material "Unassigned", listed first
  kTextureTags,       // every material an object uses gets a texture tag with UVW projection; with two or
                      // more, each is restricted to a selection "Selection <n>" of its polygons
  kTextureDirectory,  // a texture path comes back as the scene file's directory and the file's name
  kStandardMaterial,  // a material of another type comes back as a standard material, white
  kTriangleUvw,       // a triangle's fourth UVW corner comes back (0, 0, 0)
  kLightKinds,        // light types 1 and 2 come back as 1 (spot), every other type as 0: the file has only
                      // point, directional and spot lights, and directional ones are opened as type 0
  kSpotAngles,        // type 1 keeps its cone angles (degrees in the file), but an outer angle below the
                      // inner one is saved one degree larger; type 2 gets 10 and 20 degrees
  kLightBrightness,   // brightness is not saved; lights come back with brightness 1
  kNoCameras,         // cameras are saved but not opened
  kVersion9,          // a file of version 9 (the old format) holds no lights and no cameras
  kLastFrame,         // the save samples every frame but the last of the document's range, and the
                      // opening resamples up to the frame before the last key: each round trip ends the
                      // animation one frame earlier (one key per frame from the first frame)
};

constexpr Int32 kFlags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED;
constexpr double kPi = 3.14159265358979323846;

struct Option {
  Int32 id;
  bool on;
};

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    std::string error;
    plugin = host.OpenPlugin(standin::FromUtf8(QB_PLUGIN_PATH), &error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(host.StartUp(*plugin, {}, &error)) << error;
    loader = host.CreateFilter(*host.FindFilter(PLUGINTYPE_SCENELOADER));
    saver = host.CreateFilter(*host.FindFilter(PLUGINTYPE_SCENESAVER));
    ASSERT_TRUE(loader && saver);
  }

  void TearDown() override {
    if (plugin) host.ShutDown(*plugin);
    for (const std::string& m : host.records().misuse) ADD_FAILURE() << "misuse: " << m;
  }

  static void Set(standin::FilterInstance* filter, const std::vector<Option>& options) {
    for (const Option& o : options) {
      standin::Value v;
      v.type = DTYPE_BOOL;
      v.integer = o.on ? 1 : 0;
      filter->node->data->values[o.id] = v;
    }
  }

  Node* RichDocument() { return Document("rich_document.json"); }

  // A document of the test data.
  Node* Document(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(standin::ReadWholeFile(standin::FromUtf8(QB_TEST_DATA_DIR_FOR_HOST "/" + name), text));
    Node* doc = standin::ReadDocumentJson(host.arena(), text, &error);
    EXPECT_NE(doc, nullptr) << error;
    return doc;
  }

  // The rich document without its motion and its weights.
  Node* StillDocument() {
    Node* doc = RichDocument();
    for (Node* o : standin::WalkObjects(doc)) {
      while (o->firstTrack) standin::FreeNode(host.arena(), o->firstTrack);
      for (Node* t = o->firstTag; t;) {
        Node* next = t->next;
        if (t->type == TAG_WEIGHTS) standin::FreeNode(host.arena(), t);
        t = next;
      }
    }
    return doc;
  }

  std::u16string Save(Node* doc, const std::u16string& name, const std::vector<Option>& options = {}) {
    const std::u16string path = dir.File(name);
    Set(saver, options);
    EXPECT_EQ(host.Save(*saver, path, doc, kFlags), FILEERROR_NONE);
    return path;
  }

  Node* Open(const std::u16string& path, const std::vector<Option>& options = {}) {
    Node* doc = host.NewDocument();
    Set(loader, options);
    EXPECT_EQ(host.Load(*loader, path, doc, kFlags), FILEERROR_NONE);
    return doc;
  }

  standin::Host host{QB_MIN_HOST_API_VERSION};
  standin::Plugin* plugin = nullptr;
  standin::FilterInstance* loader = nullptr;
  standin::FilterInstance* saver = nullptr;
  ScratchDir dir;
};

// ---- reading documents ---------------------------------------------------------------

std::string Utf8(const std::u16string& s) { return standin::ToUtf8(s); }

// The name rules of the scene file, for the names used here (no repeats).
std::u16string Sanitized(std::u16string name) {
  for (char16_t& c : name)
    if (std::u16string_view(u"\t \"'(),-./:;<>[\\]{|}").find(c) != std::u16string_view::npos) c = u'_';
  if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') name[0] = u'_';
  return name;
}

Vector Apply(const Matrix& m, const Vector& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

void ExpectNear(const Vector& a, const Vector& b, double tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The component of a vector that track component 1000, 1001 or 1002 holds.
double Component(const Vector& v, Int32 component) { return component == 1000 ? v.x : component == 1001 ? v.y : v.z; }

const Node* TagOf(const Node* o, Int32 type, int nr = 0) {
  for (const Node* t = o->firstTag; t; t = t->next)
    if (t->type == type && nr-- == 0) return t;
  return nullptr;
}

const standin::Value* Setting(const Node* n, Int32 id) {
  if (!n || !n->data) return nullptr;
  const auto it = n->data->values.find(id);
  return it == n->data->values.end() ? nullptr : &it->second;
}

std::vector<const Node*> OfType(const Node* doc, Int32 type) {
  std::vector<const Node*> out;
  for (const Node* o : standin::WalkObjects(doc))
    if (o->type == type) out.push_back(o);
  return out;
}

const Node* Named(const Node* doc, Int32 type, const std::u16string& name) {
  for (const Node* o : standin::WalkObjects(doc))
    if (o->type == type && o->name == name) return o;
  return nullptr;
}

std::u16string FileName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The material of every polygon of a document's polygon object as the host
// applies it: tags in order, a later one over an earlier one, a restricted
// one only on the polygons of the selection tag it names.
std::vector<std::u16string> PolygonMaterials(const Node* o) {
  std::vector<std::u16string> out(TagOf(o, TAG_POLYGON)->polygons.size());
  for (const Node* t = o->firstTag; t; t = t->next) {
    if (t->type != TAG_TEXTURE || !t->material) continue;
    const standin::Value* restriction = Setting(t, 1006);
    const std::u16string only = restriction ? restriction->string : u"";
    for (size_t j = 0; j < out.size(); ++j) {
      bool applies = only.empty();
      for (const Node* s = o->firstTag; s && !applies; s = s->next)
        applies = s->type == TAG_POLYGONSELECTION && s->name == only && s->selection &&
                  s->selection->selected.count(Int32(j));
      if (applies) out[j] = t->material->name;
    }
  }
  return out;
}

// One polygon as corners in the world, with both UV sets and its material.
struct WorldPolygon {
  std::vector<Vector> corners;
  std::vector<std::pair<double, double>> uv0, uv1;
  std::u16string material;
};

std::vector<WorldPolygon> WorldPolygons(const Node* o) {
  std::vector<WorldPolygon> out;
  const Matrix g = standin::GlobalMatrix(o);
  const std::vector<Vector>& points = TagOf(o, TAG_POINT)->points;
  const std::vector<CPolygon>& polygons = TagOf(o, TAG_POLYGON)->polygons;
  const std::vector<std::u16string> materials = PolygonMaterials(o);
  for (size_t j = 0; j < polygons.size(); ++j) {
    const CPolygon& p = polygons[j];
    const Int32 index[4] = {p.a, p.b, p.c, p.d};
    WorldPolygon w;
    const int corners = p.c == p.d ? 3 : 4;
    for (int k = 0; k < corners; ++k) {
      w.corners.push_back(Apply(g, points[size_t(index[k])]));
      for (int set = 0; set < 2; ++set) {
        const Node* uvw = TagOf(o, TAG_UVW, set);
        const Vector uv = uvw ? (&uvw->uvw[j].a)[k] : Vector{0, 0, 0};
        (set == 0 ? w.uv0 : w.uv1).push_back({uv.x, uv.y});
      }
    }
    w.material = materials[j];
    out.push_back(w);
  }
  return out;
}

// ---- document -> file -> document --------------------------------------------------

// The still document (polygon objects under nulls, triangles and quads, both
// UV sets, restricted and unrestricted texture tags, generated UVs, materials
// with colour, normal, bump, specular and alpha textures and one of another
// type, lights of every type, a camera, a joint chain), saved without
// animation and opened with the default options.
TEST_F(RoundTrip, StillDocumentComesBackWhereTheFileCarriesIt) {
  Node* original = StillDocument();
  ASSERT_NE(original, nullptr);
  const std::u16string file = Save(original, u"still.tvx", {{2008, false}});
  const Node* back = Open(file);

  // Materials in their order, "Unassigned" first [kUnassigned], all standard
  // [kStandardMaterial], with their colour and their textures by channel.
  std::vector<std::u16string> materials{u"Unassigned"};
  for (const Node* m = original->firstMaterial; m; m = m->next) materials.push_back(Sanitized(m->name));
  std::vector<const Node*> backMaterials;
  for (const Node* m = back->firstMaterial; m; m = m->next) backMaterials.push_back(m);
  ASSERT_EQ(backMaterials.size(), materials.size());
  const Node* m = original->firstMaterial;
  for (size_t i = 0; i < materials.size(); ++i) {
    const Node* b = backMaterials[i];
    SCOPED_TRACE(Utf8(materials[i]));
    EXPECT_EQ(b->name, materials[i]) << "kNameRules";
    EXPECT_EQ(b->type, MATERIAL_STANDARD);
    if (i == 0) continue;
    for (Int32 c = 0; c < MATERIAL_CHANNEL_COUNT; ++c) {
      const standin::ChannelHandle* want = m->type == MATERIAL_STANDARD ? m->channels[size_t(c)] : nullptr;
      const standin::ChannelHandle* got = b->channels[size_t(c)];
      const bool carried = c == 0 || c == 6 || c == 7 || c == 9 || c == 13;
      EXPECT_EQ(got->on, c == 0 || (want && carried && want->on)) << "channel " << c;
      const auto colour = got->values.find(CHANNEL_DATA_COLOR);
      if (c == 0) {
        ASSERT_NE(colour, got->values.end());
        const Vector white{1, 1, 1};
        const auto wanted = want ? want->values.find(CHANNEL_DATA_COLOR) : got->values.end();
        ExpectNear(colour->second.vector, want ? wanted->second.vector : white, 1e-6, "colour");
      }
      const auto texture = got->values.find(CHANNEL_DATA_TEXTURE);
      const auto wantTexture = want ? want->values.find(CHANNEL_DATA_TEXTURE) : got->values.end();
      if (want && carried && want->on && wantTexture != want->values.end()) {
        ASSERT_NE(texture, got->values.end()) << "channel " << c;
        EXPECT_EQ(FileName(texture->second.string), wantTexture->second.string) << "kTextureDirectory";
        EXPECT_EQ(texture->second.string.substr(0, dir.path().size() - 1), dir.path().substr(0, dir.path().size() - 1))
            << "kTextureDirectory";
      } else {
        EXPECT_EQ(texture, got->values.end()) << "channel " << c;
      }
    }
    m = m->next;
  }

  // One polygon object per polygon object, at the top level [kObjectsAtTop],
  // its polygons in order with their corners in order at their places in
  // the world, both UV sets and the material each polygon shows.
  const std::vector<const Node*> polygonObjects = OfType(original, OBJECT_POLYGON);
  EXPECT_EQ(OfType(back, OBJECT_POLYGON).size(), polygonObjects.size());
  for (const Node* o : polygonObjects) {
    SCOPED_TRACE(Utf8(o->name));
    const Node* b = Named(back, OBJECT_POLYGON, Sanitized(o->name));
    ASSERT_NE(b, nullptr) << "kNameRules";
    EXPECT_EQ(standin::ParentObject(b), nullptr) << "kObjectsAtTop";
    const std::vector<WorldPolygon> want = WorldPolygons(o), got = WorldPolygons(b);
    ASSERT_EQ(got.size(), want.size());
    // The UVs of a texture tag with another projection than UVW mapping are
    // the host's: the stand-in's are the (x, y) of the object's own points.
    const Node* firstTexture = TagOf(o, TAG_TEXTURE);
    const bool generated = !TagOf(o, TAG_UVW) && firstTexture && Setting(firstTexture, 1004)->integer != 6;
    for (size_t j = 0; j < want.size(); ++j) {
      SCOPED_TRACE("polygon " + std::to_string(j));
      ASSERT_EQ(got[j].corners.size(), want[j].corners.size());
      for (size_t k = 0; k < want[j].corners.size(); ++k) {
        ExpectNear(got[j].corners[k], want[j].corners[k], 1e-4, "corner " + std::to_string(k));
        std::pair<double, double> uv0 = want[j].uv0[k];
        if (generated) {
          const CPolygon& p = TagOf(o, TAG_POLYGON)->polygons[j];
          const Vector& point = TagOf(o, TAG_POINT)->points[size_t((&p.a)[k])];
          uv0 = {point.x, point.y};
        }
        EXPECT_NEAR(got[j].uv0[k].first, uv0.first, 1e-6);
        EXPECT_NEAR(got[j].uv0[k].second, uv0.second, 1e-6);
        EXPECT_NEAR(got[j].uv1[k].first, want[j].uv1[k].first, 1e-6);
        EXPECT_NEAR(got[j].uv1[k].second, want[j].uv1[k].second, 1e-6);
      }
      if (want[j].corners.size() == 3) {
        const Vector fourth = TagOf(b, TAG_UVW)->uvw[j].d;
        EXPECT_EQ(fourth.x + fourth.y + fourth.z, 0.0) << "kTriangleUvw";
      }
      EXPECT_EQ(got[j].material, want[j].material.empty() ? u"Unassigned" : Sanitized(want[j].material))
          << "kUnassigned, kTextureTags";
    }
    // One texture tag per material used, restricted when there are several.
    std::set<std::u16string> used;
    for (const WorldPolygon& w : got) used.insert(w.material);
    int textureTags = 0;
    for (const Node* t = b->firstTag; t; t = t->next) {
      if (t->type != TAG_TEXTURE) continue;
      ++textureTags;
      EXPECT_EQ(Setting(t, 1004)->integer, 6) << "kTextureTags";
      EXPECT_EQ(Setting(t, 1006)->string.empty(), used.size() == 1) << "kTextureTags";
    }
    EXPECT_EQ(size_t(textureTags), used.size()) << "kTextureTags";
  }

  // Lights by their names [kNameRules, kReverseOrder]: place, direction,
  // colour, type [kLightKinds], cone angles [kSpotAngles], brightness 1
  // [kLightBrightness].
  const std::vector<const Node*> lights = OfType(original, OBJECT_LIGHT);
  EXPECT_EQ(OfType(back, OBJECT_LIGHT).size(), lights.size());
  std::vector<std::u16string> order;
  for (const Node* l = back->firstObject; l; l = l->next)
    if (l->type == OBJECT_LIGHT) order.push_back(l->name);
  for (size_t i = 0; i < lights.size() && i < order.size(); ++i)
    EXPECT_EQ(order[order.size() - 1 - i], Sanitized(lights[i]->name)) << "kReverseOrder";
  for (const Node* l : lights) {
    SCOPED_TRACE(Utf8(l->name));
    const Node* b = Named(back, OBJECT_LIGHT, Sanitized(l->name));
    ASSERT_NE(b, nullptr);
    const Matrix want = standin::GlobalMatrix(l), got = standin::GlobalMatrix(b);
    ExpectNear(got.off, want.off, 1e-5, "place");
    ExpectNear(got.v3, want.v3, 1e-5, "direction");
    ExpectNear(Setting(b, 90000)->vector, Setting(l, 90000)->vector, 1e-6, "colour");
    EXPECT_EQ(Setting(b, 90001)->real, 1.0) << "kLightBrightness";
    const Int32 type = Setting(l, 90002)->integer;
    EXPECT_EQ(Setting(b, 90002)->integer, type == 1 || type == 2 ? 1 : 0) << "kLightKinds";
    if (type == 1 || type == 2) {
      double inner = 10, outer = 20;
      if (type == 1) {
        inner = Setting(l, 90010)->real * 180 / kPi;
        outer = Setting(l, 90011)->real * 180 / kPi;
        if (inner > outer) outer += 1;
      }
      EXPECT_NEAR(Setting(b, 90010)->real, inner * kPi / 180, 1e-6) << "kSpotAngles";
      EXPECT_NEAR(Setting(b, 90011)->real, outer * kPi / 180, 1e-6) << "kSpotAngles";
    } else {
      EXPECT_EQ(Setting(b, 90010), nullptr);
    }
  }
  EXPECT_TRUE(OfType(back, OBJECT_CAMERA).empty()) << "kNoCameras";

  // Every object a joint [kEveryObjectABone], below the joint of its parent,
  // at the object's place in the world and turned as it was, where the
  // object has no stretch.
  const std::vector<Node*> objects = standin::WalkObjects(original);
  EXPECT_EQ(OfType(back, OBJECT_JOINT).size(), objects.size());
  for (const Node* o : objects) {
    SCOPED_TRACE(Utf8(o->name));
    const Node* j = Named(back, OBJECT_JOINT, Sanitized(o->name));
    ASSERT_NE(j, nullptr);
    const Node* parent = standin::ParentObject(o);
    const Node* jointParent = standin::ParentObject(j);
    EXPECT_EQ(jointParent ? jointParent->name : u"-", parent ? Sanitized(parent->name) : u"-");
    const Matrix want = standin::GlobalMatrix(o), got = standin::GlobalMatrix(j);
    ExpectNear(got.off, want.off, 1e-5, "place");
    const standin::Placement local = standin::Decompose(o->ml);
    if (local.scale.x == local.scale.y && local.scale.y == local.scale.z) {
      ExpectNear(got.v1, want.v1, 1e-5, "X axis");
      ExpectNear(got.v2, want.v2, 1e-5, "Y axis");
      ExpectNear(got.v3, want.v3, 1e-5, "Z axis");
    }
  }
  EXPECT_TRUE(OfType(back, OBJECT_SKIN).empty());
  EXPECT_TRUE(OfType(back, OBJECT_NULL).empty()) << "kEveryObjectABone";
}

// The rich document with its weights and motion, saved and opened with the
// default options: one merged object with a skin and a weight tag, joints
// with one key per frame.
TEST_F(RoundTrip, AnimatedSkinnedDocumentComesBackMerged) {
  Node* original = RichDocument();
  ASSERT_NE(original, nullptr);
  const std::u16string file = Save(original, u"rich.tvx");
  const Node* back = Open(file);

  // [kMergedMesh] the polygons of every polygon object in walk order.
  const std::vector<const Node*> polygonObjects = OfType(back, OBJECT_POLYGON);
  ASSERT_EQ(polygonObjects.size(), 1u);
  const Node* merged = polygonObjects[0];
  EXPECT_EQ(merged->name, u"TVX_Skinned_Mesh") << "kMergedMesh";
  ASSERT_NE(merged->firstChild, nullptr);
  EXPECT_EQ(merged->firstChild->type, OBJECT_SKIN) << "kMergedMesh";
  std::vector<WorldPolygon> want;
  std::vector<std::map<std::u16string, double>> wantWeights;  // per corner, by joint name
  for (const Node* o : OfType(original, OBJECT_POLYGON)) {
    const std::vector<WorldPolygon> w = WorldPolygons(o);
    want.insert(want.end(), w.begin(), w.end());
    const Node* weights = TagOf(o, TAG_WEIGHTS);
    for (const CPolygon& p : TagOf(o, TAG_POLYGON)->polygons) {
      const Int32 index[4] = {p.a, p.b, p.c, p.d};
      for (int k = 0; k < (p.c == p.d ? 3 : 4); ++k) {
        std::map<std::u16string, double> byJoint;
        if (!weights) byJoint[Sanitized(o->name)] = 1.0;  // kMergedMesh
        for (const standin::JointEntry& e : weights ? weights->joints : std::vector<standin::JointEntry>{})
          if (e.weights[size_t(index[k])] > 0) byJoint[e.joint->name] = e.weights[size_t(index[k])];
        wantWeights.push_back(byJoint);
      }
    }
  }
  const std::vector<WorldPolygon> got = WorldPolygons(merged);
  ASSERT_EQ(got.size(), want.size());
  const Node* weightTag = TagOf(merged, TAG_WEIGHTS);
  ASSERT_NE(weightTag, nullptr);
  size_t corner = 0;
  for (size_t j = 0; j < want.size(); ++j) {
    SCOPED_TRACE("polygon " + std::to_string(j));
    ASSERT_EQ(got[j].corners.size(), want[j].corners.size());
    const CPolygon& p = TagOf(merged, TAG_POLYGON)->polygons[j];
    for (size_t k = 0; k < want[j].corners.size(); ++k, ++corner) {
      ExpectNear(got[j].corners[k], want[j].corners[k], 1e-4, "corner " + std::to_string(k));
      std::map<std::u16string, double> weights;
      for (const standin::JointEntry& e : weightTag->joints) {
        const double w = size_t((&p.a)[k]) < e.weights.size() ? e.weights[size_t((&p.a)[k])] : 0.0;
        if (w > 0) weights[e.joint->name] = w;
      }
      ASSERT_EQ(weights.size(), wantWeights[corner].size()) << "corner " << k;
      for (const auto& [joint, w] : wantWeights[corner]) EXPECT_NEAR(weights[joint], w, 1e-6) << Utf8(joint);
    }
  }

  // [kLastFrame] frames 0 to 30 at 30 fps: the save samples frames 0 to 29,
  // the opening keeps frames 0 to 28 as keys and ends the document at 29.
  EXPECT_EQ(standin::DocumentFps(back), 30);
  const DocumentTime end = standin::DocumentTimeParameter(back, DOCUMENT_MAXTIME);
  EXPECT_NEAR(end.numerator / end.denominator, 29.0 / 30, 1e-9) << "kLastFrame";
  // The hip moves along x from 0 to 2 and turns its heading from 0 to 0.5;
  // the knee below it bends, its pitch from 0 to -0.8. Both keep scale 1.
  struct Motion {
    const char16_t* joint;
    Vector position, positionPerSecond, rotationPerSecond;
  } motions[] = {
      {u"Hip", {0, 4, -2}, {2, 0, 0}, {0.5, 0, 0}},
      {u"Knee", {0, -1.5, 0}, {0, 0, 0}, {0, -0.8, 0}},
  };
  for (const Motion& m : motions) {
    SCOPED_TRACE(Utf8(m.joint));
    const Node* joint = Named(back, OBJECT_JOINT, m.joint);
    ASSERT_NE(joint, nullptr);
    int tracks = 0;
    for (const Node* t = joint->firstTrack; t; t = t->next, ++tracks) {
      const std::vector<standin::KeyHandle*>& keys = t->curve->keys;
      ASSERT_EQ(keys.size(), 29u) << "kLastFrame";
      const Int32 kind = t->trackId.level[0].id, component = t->trackId.level[1].id;
      for (size_t f = 0; f < keys.size(); ++f) {
        const double seconds = f / 30.0;
        EXPECT_NEAR(keys[f]->time.numerator / keys[f]->time.denominator, seconds, 1e-9);
        const double want = kind == 903
                                ? Component(m.position, component) + Component(m.positionPerSecond, component) * seconds
                            : kind == 904 ? Component(m.rotationPerSecond, component) * seconds
                                          : 1.0;
        EXPECT_NEAR(keys[f]->value, want, 1e-5) << "track " << kind << ", " << component << " frame " << f;
      }
    }
    EXPECT_EQ(tracks, 9);
  }
}

// A null held turned by its rotation tracks comes back as a joint whose
// tracks hold the same angles as its matrix.
TEST_F(RoundTrip, RotationTracksComeBackWithTheirAnglesAndSigns) {
  const char* text = R"({
    "format": "quillbridge-document", "version": 1,
    "document": {"time": [0.0, 1.0], "fps": 30, "minTime": [0.0, 1.0], "maxTime": [1.0, 1.0], "data": {}},
    "materials": [],
    "objects": [{"type": 5140, "name": "Arm", "id": 0,
      "local": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1], "global": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
      "data": {}, "tags": [], "children": [], "tracks": [
        {"id": [[904, 23, 0], [1000, 19, 0]],
         "keys": [{"time": [0.0, 1.0], "value": 0.5}, {"time": [1.0, 1.0], "value": 0.5}]},
        {"id": [[904, 23, 0], [1001, 19, 0]],
         "keys": [{"time": [0.0, 1.0], "value": 0.3}, {"time": [1.0, 1.0], "value": 0.3}]},
        {"id": [[904, 23, 0], [1002, 19, 0]],
         "keys": [{"time": [0.0, 1.0], "value": 0.2}, {"time": [1.0, 1.0], "value": 0.2}]}
      ]}]})";
  std::string error;
  Node* original = standin::ReadDocumentJson(host.arena(), text, &error);
  ASSERT_NE(original, nullptr) << error;
  const Vector hpb{0.5, 0.3, 0.2};
  original->firstObject->ml = standin::HpbToMatrix(hpb);
  const Node* back = Open(Save(original, u"arm.tvx"));

  const Node* arm = Named(back, OBJECT_JOINT, u"Arm");
  ASSERT_NE(arm, nullptr) << "kEveryObjectABone";
  const Matrix bind = standin::HpbToMatrix(hpb);
  ExpectNear(arm->ml.v1, bind.v1, 1e-6, "X axis");
  ExpectNear(arm->ml.v2, bind.v2, 1e-6, "Y axis");
  ExpectNear(arm->ml.v3, bind.v3, 1e-6, "Z axis");
  int rotationTracks = 0;
  for (const Node* t = arm->firstTrack; t; t = t->next) {
    if (t->trackId.level[0].id != 904) continue;
    ++rotationTracks;
    const Int32 component = t->trackId.level[1].id;
    ASSERT_EQ(t->curve->keys.size(), 29u) << "kLastFrame";
    for (const standin::KeyHandle* key : t->curve->keys)
      EXPECT_NEAR(key->value, Component(hpb, component), 1e-6) << "component " << component;
  }
  EXPECT_EQ(rotationTracks, 3);
}

// ---- file -> document -> file -> document ----------------------------------------------

// Whatever the outline shows that the filters change on purpose, removed
// from the second import's document and outline so that the rest compares
// line by line.
void Normalise(standin::Arena& arena, Node* doc, const Node* first) {
  // [kEveryObjectABone] the joints of the first import's other objects.
  std::set<std::u16string> others;
  for (const Node* o = first->firstObject; o; o = o->next)
    if (o->type != OBJECT_JOINT) others.insert(Sanitized(o->name));
  for (Node* o = doc->firstObject; o;) {
    Node* next = o->next;
    if (o->type == OBJECT_JOINT && others.count(o->name)) standin::FreeNode(arena, o);
    o = next;
  }
}

// [kReverseOrder] every list of objects in one order.
void SortObjects(Node* owner, standin::ListKind list) {
  std::vector<Node*> nodes;
  for (Node* o = standin::ListHead(owner, list); o; o = o->next) nodes.push_back(o);
  std::stable_sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
    return std::tie(a->type, a->name) < std::tie(b->type, b->name);
  });
  Node* previous = nullptr;
  for (Node* o : nodes) {
    standin::Link(o, owner, list, previous);
    previous = o;
    SortObjects(o, standin::ListKind::Children);
  }
}

// [kLastFrame] key counts and the time range, compared on their own.
std::string OutlineWithoutKeys(Node* doc) {
  SortObjects(doc, standin::ListKind::Objects);
  std::string outline = standin::WriteDocumentOutline(doc);
  outline = outline.substr(outline.find('\n') + 1);
  outline = std::regex_replace(outline, std::regex("[0-9]+ keys"), "keys");
  return std::regex_replace(outline, std::regex("keys [0-9]+"), "keys");
}

struct Fixture {
  std::string name;
  std::string bytes;
};

// Names are put together with snprintf: GCC 12 at -O3 warns falsely
// (-Wrestrict) on std::string concatenations here.
std::string Name(const char* format, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::vector<Fixture> FixtureFiles() {
  std::vector<Fixture> out;
  for (uint32_t version = 6; version <= 33; ++version) {
    FxScene scene = SampleScene(version);
    out.push_back({Name("v%u", version), BuildSectionFile(scene)});
    scene.flags = 0x03;
    out.push_back({Name("v%u normals colours", version), BuildSectionFile(scene)});
    if (version == 9 || version == 31)
      out.push_back({Name("v%u packed", version), PackSectionFile(BuildSectionFile(scene))});
  }
  for (uint32_t flags : {0x00u, 0x05u, 0x0Au, 0x0Fu})
    out.push_back({Name("v34 flags %u", flags), SampleChunkedFile(flags)});
  out.push_back({"v34 packed", PackChunkedFile(SampleChunkedFile(0x0F))});
  return out;
}

TEST_F(RoundTrip, FixtureFilesOfEveryVersionOpenTheSameAfterASave) {
  int number = 0;
  for (const Fixture& fixture : FixtureFiles()) {
    for (const bool old : {false, true}) {
      SCOPED_TRACE(fixture.name + (old ? ", saved as version 9" : ", saved as version 31"));
      const std::u16string file = dir.File(u"fixture" + ScratchDir::Number(number++) + u".tvx");
      ASSERT_TRUE(WriteBytes(file, fixture.bytes));
      Node* first = Open(file);
      const std::u16string saved = Save(first, u"saved" + ScratchDir::Number(number++) + u".tvx", {{2010, old}});
      Node* second = Open(saved);

      const Int32 firstFps = standin::DocumentFps(first);
      EXPECT_EQ(standin::DocumentFps(second), firstFps);
      Normalise(host.arena(), second, first);
      if (old) {  // kVersion9
        for (Node* o = first->firstObject; o;) {
          Node* next = o->next;
          if (o->type == OBJECT_LIGHT) standin::FreeNode(host.arena(), o);
          o = next;
        }
      }
      EXPECT_EQ(OutlineWithoutKeys(second), OutlineWithoutKeys(first));

      // [kLastFrame] the save samples the first import's frames but its
      // last; the second import keys all of those but their last.
      const auto frame = [](const Node* doc, Int32 id) {
        const DocumentTime t = standin::DocumentTimeParameter(doc, id);
        return std::lround(t.numerator / t.denominator * standin::DocumentFps(doc));
      };
      const long sampled = std::max(1L, frame(first, DOCUMENT_MAXTIME) - frame(first, DOCUMENT_MINTIME));
      for (const Node* j : OfType(second, OBJECT_JOINT))
        for (const Node* t = j->firstTrack; t; t = t->next)
          ASSERT_EQ(long(t->curve->keys.size()), std::max(1L, sampled - 1)) << Utf8(j->name) << " kLastFrame";
    }
  }
}

// ---- export, import, export -------------------------------------------------------------

// Once a document has been through a scene file, saving it, opening the
// file and saving again writes the same bytes but for the save time. Where
// bones are saved and opened as joints every round trip adds joints
// [kEveryObjectABone], and where animation is saved it ends a frame earlier
// [kLastFrame]; so either bones are not saved, or neither joints are opened
// nor animation saved. Every opening reverses the order of lights and
// polygon objects [kReverseOrder]: the rich document's bytes repeat after
// two round trips, the demo document's (one of each) after every one. A spot
// whose outer angle is below its inner one opens a degree wider after every
// save [kSpotAngles], and a light turned by an angle whose sine and cosine
// floats do not hold exactly may move by a unit in the last place of a float
// (its direction goes through a single-precision quaternion): the rich
// document is saved here without its narrow spot and with its lights
// facing along their parents' axes.
TEST_F(RoundTrip, ExportImportExportWritesTheSameBytes) {
  struct Case {
    const char* name;
    const char* document;
    std::vector<Option> save, open;
    int roundTrips;
  };
  const Case cases[] = {
      {"without bones, version 31", "rich_document.json", {{2007, false}}, {}, 2},
      {"without bones, version 9", "rich_document.json", {{2007, false}, {2010, true}}, {}, 2},
      {"bones without animation, opened without joints", "rich_document.json", {{2008, false}}, {{2007, false}}, 2},
      {"one light, one mesh, without bones", "demo_document.json", {{2007, false}}, {}, 1},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* original = Document(c.document);
    for (Node* o : standin::WalkObjects(original)) {
      if (o->name == u"Narrow spot")
        standin::FreeNode(host.arena(), o);
      else if (o->type == OBJECT_LIGHT)
        o->ml = Matrix{o->ml.off, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    }
    Node* doc = Open(Save(original, u"first" + ScratchDir::Number(number++) + u".tvx", c.save), c.open);
    std::vector<std::string> files;
    for (int i = 0; i <= c.roundTrips; ++i) {
      const std::u16string path = Save(doc, u"again" + ScratchDir::Number(number++) + u".tvx", c.save);
      files.push_back(ReadBytes(path));
      doc = Open(path, c.open);
    }
    const std::string& first = files.front();
    const std::string& last = files.back();
    EXPECT_FALSE(UnpackedSceneFile(first).empty());
    EXPECT_EQ(first.substr(0, 96), last.substr(0, 96));
    const std::string a = SceneFileWithoutSaveTime(first), b = SceneFileWithoutSaveTime(last);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << at;
  }
}

}  // namespace
