// Documents built in the stand-in host for the exporter's tests, and the
// export of one into a scene model with the plug-in linked into the test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/export/exporter.h"
#include "tests/host/attached_plugin.h"
#include "tests/host/temporary_directory.h"
#include "tests/support/scratch_dir.h"

// Its helpers are public so that the tables of cases can build documents.
class ExportFixture : public AttachedPlugin {
 public:
  using Node = standin::Node;
  using ListKind = standin::ListKind;

  standin::Arena& A() { return host.arena(); }

  // Appends node at the end of owner's list.
  static void Append(Node* node, Node* owner, ListKind list) {
    Node* last = standin::ListHead(owner, list);
    while (last && last->next) last = last->next;
    standin::Link(node, owner, list, last);
  }

  // An object named name, last below parent (or last at the top level).
  Node* Obj(Int32 type, const char16_t* name, Node* parent = nullptr) {
    Node* o = standin::NewObject(A(), type);
    o->name = name;
    Append(o, parent ? parent : docNode, parent ? ListKind::Children : ListKind::Objects);
    return o;
  }

  static Node* PointTag(Node* o) { return TagOf(o, TAG_POINT); }
  static Node* PolygonTag(Node* o) { return TagOf(o, TAG_POLYGON); }
  static Node* TagOf(Node* o, Int32 type) {
    for (Node* t = o->firstTag; t; t = t->next)
      if (t->type == type) return t;
    return nullptr;
  }

  // A polygon object with the given points and polygons.
  Node* Poly(const char16_t* name, const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
             Node* parent = nullptr) {
    Node* o = Obj(OBJECT_POLYGON, name, parent);
    PointTag(o)->points = points;
    PolygonTag(o)->polygons = polygons;
    return o;
  }

  // A unit cube of six quads, centred at 0.
  Node* Cube(const char16_t* name, Node* parent = nullptr) {
    return Poly(name,
                {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}}, parent);
  }

  // A strip of n quads along x: points (i, 0, 0) and (i, 1, 0).
  Node* Strip(const char16_t* name, int n, Node* parent = nullptr) {
    std::vector<Vector> points;
    std::vector<CPolygon> polygons;
    for (int i = 0; i <= n; ++i) {
      points.push_back({double(i), 0, 0});
      points.push_back({double(i), 1, 0});
    }
    for (int i = 0; i < n; ++i) polygons.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return Poly(name, points, polygons, parent);
  }

  Node* Tag(Node* o, Int32 type, const char16_t* name = u"", Int32 count = 0) {
    Node* t = standin::NewTag(A(), type, count);
    t->name = name;
    Append(t, o, ListKind::Tags);
    return t;
  }

  Node* TextureTag(Node* o, Node* material, Int32 projection, const std::u16string& restriction = u"") {
    Node* t = Tag(o, TAG_TEXTURE, u"Texture");
    t->material = material;
    SetInt(t, 1004, projection);
    SetString(t, 1006, restriction);
    return t;
  }

  Node* SelectionTag(Node* o, const char16_t* name, const std::vector<Int32>& polygons) {
    Node* t = Tag(o, TAG_POLYGONSELECTION, name);
    for (Int32 p : polygons) standin::SelectionEdit::Select(t->selection, p);
    return t;
  }

  // A UVW tag whose corner k of polygon j holds (base + j, k, 0).
  Node* UvwTag(Node* o, Int32 polygons, double base) {
    Node* t = Tag(o, TAG_UVW, u"UVW", polygons);
    for (Int32 j = 0; j < polygons; ++j)
      t->uvw[size_t(j)] = UVWStruct{{base + j, 0, 0}, {base + j, 1, 0}, {base + j, 2, 0}, {base + j, 3, 0}};
    return t;
  }

  Node* Material(Int32 type, const char16_t* name) {
    Node* m = standin::NewMaterial(A(), type);
    m->name = name;
    Append(m, docNode, ListKind::Materials);
    return m;
  }

  static void Channel(Node* m, Int32 id, bool on, const std::u16string& texture, const Vector* color = nullptr) {
    standin::ChannelHandle* c = m->channels[size_t(id)];
    c->on = on;
    if (!texture.empty()) {
      standin::Value v;
      v.type = DTYPE_STRING;
      v.string = texture;
      c->values[CHANNEL_DATA_TEXTURE] = v;
    }
    if (color) {
      standin::Value v;
      v.type = DTYPE_VECTOR;
      v.vector = *color;
      c->values[CHANNEL_DATA_COLOR] = v;
    }
  }

  static void SetInt(Node* n, Int32 id, Int32 value) {
    standin::Value v;
    v.type = DTYPE_LONG;
    v.integer = value;
    n->data->values[id] = v;
  }
  static void SetFloat(Node* n, Int32 id, double value) {
    standin::Value v;
    v.type = DTYPE_REAL;
    v.real = value;
    n->data->values[id] = v;
  }
  static void SetVector(Node* n, Int32 id, Vector value) {
    standin::Value v;
    v.type = DTYPE_VECTOR;
    v.vector = value;
    n->data->values[id] = v;
  }
  static void SetString(Node* n, Int32 id, const std::u16string& value) {
    standin::Value v;
    v.type = DTYPE_STRING;
    v.string = value;
    n->data->values[id] = v;
  }

  // A track of the object's position x with keys (seconds, value).
  Node* PositionXTrack(Node* o, const std::vector<std::pair<double, double>>& keys) {
    DescIdData id{};
    id.depth = 2;
    id.level[0] = DescLevel{OBJECT_PARAM_POSITION, DTYPE_VECTOR, 0};
    id.level[1] = DescLevel{VECTOR_X, DTYPE_REAL, 0};
    Node* track = standin::NewTrack(A(), id);
    Append(track, o, ListKind::Tracks);
    for (const auto& [seconds, value] : keys) {
      standin::KeyHandle* k = standin::AddKey(A(), track->curve, DocumentTime{seconds * 1000, 1000});
      k->value = value;
    }
    return track;
  }

  // The document's frame rate and time range.
  void SetRange(Int32 fps, DocumentTime min, DocumentTime max) {
    doc->SetFps(fps);
    doc->SetMinTime(min);
    doc->SetMaxTime(max);
  }

  // Exports the document into file's model, as Save does before the save
  // preparation.
  int32_t Export(SceneFile& file, bool animation = false) {
    file.filterFlags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS;
    file.exportAnimation = animation ? 1 : 0;
    host.SetActiveDocument(docNode);
    const int32_t r = ExportDocumentToModel(file, u"scene.tvx", doc);
    host.SetActiveDocument(nullptr);
    return r;
  }

  // Copies the host made so far.
  int CopiesSoFar() const { return host.AllocationAttempts("copy"); }
};

// A scene file record whose model is cleared at the end of the scope.
struct ExportedScene {
  SceneFile file;
  ~ExportedScene() { file.model.Clear(); }
  SceneModel& model() { return file.model; }
};
