#include "standin/document_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "standin/text.h"

namespace standin {

namespace {

using json = nlohmann::ordered_json;

// ---- writing -------------------------------------------------------------------------

json Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

json VectorJson(const Vector& v) { return json::array({Number(v.x), Number(v.y), Number(v.z)}); }

json MatrixJson(const Matrix& m) {
  json a = json::array();
  for (const Vector* v : {&m.off, &m.v1, &m.v2, &m.v3}) {
    a.push_back(Number(v->x));
    a.push_back(Number(v->y));
    a.push_back(Number(v->z));
  }
  return a;
}

json TimeJson(const DocumentTime& t) { return json::array({Number(t.numerator), Number(t.denominator)}); }

json ValueJson(const Value& v) {
  switch (v.type) {
    case DTYPE_BOOL:
      return json{{"bool", v.integer != 0}};
    case DTYPE_LONG:
      return json{{"int", v.integer}};
    case DTYPE_REAL:
      return json{{"float", Number(v.real)}};
    case DTYPE_VECTOR:
      return json{{"vector", VectorJson(v.vector)}};
    case DTYPE_TIME:
      return json{{"time", TimeJson(v.time)}};
    case DTYPE_STRING:
      return json{{"string", ToUtf8(v.string)}};
    default:
      return nullptr;
  }
}

json ContainerJson(const ValueMap& values, const std::vector<Int32>& skip = {}) {
  json o = json::object();
  for (const auto& [id, value] : values) {
    if (std::find(skip.begin(), skip.end(), id) != skip.end()) continue;
    json v = ValueJson(value);
    if (!v.is_null()) o[std::to_string(id)] = v;
  }
  return o;
}

json DescIdJson(const DescIdData& id) {
  json a = json::array();
  for (Int32 i = 0; i < id.depth && i < kMaxDescIdDepth; ++i)
    a.push_back(json::array({id.level[i].id, id.level[i].dtype, id.level[i].creator}));
  return a;
}

// Walk indices of a document's objects and list indices of its materials.
struct References {
  std::unordered_map<const Node*, int> objects;
  std::unordered_map<const Node*, int> materials;
  json Of(const std::unordered_map<const Node*, int>& map, const Node* n) const {
    auto it = map.find(n);
    return it == map.end() ? json(nullptr) : json(it->second);
  }
};

json TracksJson(const Node* node) {
  json tracks = json::array();
  for (const Node* t = node->firstTrack; t; t = t->next) {
    json keys = json::array();
    if (t->curve)
      for (const KeyHandle* k : t->curve->keys) keys.push_back(json{{"time", TimeJson(k->time)}, {"value", Number(k->value)}});
    tracks.push_back(json{{"id", DescIdJson(t->trackId)}, {"keys", keys}});
  }
  return tracks;
}

json TagJson(const Node* tag, const References& refs) {
  json o{{"type", tag->type}, {"name", ToUtf8(tag->name)}, {"data", tag->data ? ContainerJson(tag->data->values) : json::object()}};
  switch (tag->type) {
    case TAG_POINT: {
      json points = json::array();
      for (const Vector& p : tag->points) points.push_back(VectorJson(p));
      o["points"] = points;
      break;
    }
    case TAG_POLYGON: {
      json polygons = json::array();
      for (const CPolygon& p : tag->polygons) polygons.push_back(json::array({p.a, p.b, p.c, p.d}));
      o["polygons"] = polygons;
      break;
    }
    case TAG_UVW: {
      json uvw = json::array();
      for (const UVWStruct& u : tag->uvw) {
        json corners = json::array();
        for (const Vector* v : {&u.a, &u.b, &u.c, &u.d})
          for (double x : {v->x, v->y, v->z}) corners.push_back(Number(x));
        uvw.push_back(corners);
      }
      o["uvw"] = uvw;
      break;
    }
    case TAG_TEXTURE:
      o["material"] = refs.Of(refs.materials, tag->material);
      break;
    case TAG_POLYGONSELECTION: {
      json selected = json::array();
      if (tag->selection)
        for (Int32 i : tag->selection->selected) selected.push_back(i);
      o["selection"] = selected;
      break;
    }
    case TAG_WEIGHTS: {
      json joints = json::array();
      for (const JointEntry& j : tag->joints) {
        json weights = json::array();
        for (double w : j.weights) weights.push_back(Number(w));
        joints.push_back(json{{"object", refs.Of(refs.objects, j.joint)},
                              {"rest",
                               {{"bindMatrix", MatrixJson(j.rest.bindMatrix)},
                                {"bindInverse", MatrixJson(j.rest.bindInverse)},
                                {"globalMatrix", MatrixJson(j.rest.globalMatrix)},
                                {"globalInverse", MatrixJson(j.rest.globalInverse)},
                                {"length", Number(j.rest.length)}}},
                              {"binds", j.binds},
                              {"weights", weights}});
      }
      o["joints"] = joints;
      break;
    }
    default:
      break;
  }
  return o;
}

json ObjectJson(const Node* op, const References& refs) {
  json o{{"type", op->type},
         {"name", ToUtf8(op->name)},
         {"id", op->idSlot},
         {"local", MatrixJson(op->ml)},
         {"global", MatrixJson(GlobalMatrix(op))},
         {"data", op->data ? ContainerJson(op->data->values) : json::object()}};
  // A polygon object shows its first point and polygon tags as its points and
  // polygons.
  const Node* pointTag = nullptr;
  const Node* polygonTag = nullptr;
  if (op->type == OBJECT_POLYGON) {
    for (const Node* t = op->firstTag; t; t = t->next) {
      if (t->type == TAG_POINT && !pointTag) pointTag = t;
      if (t->type == TAG_POLYGON && !polygonTag) polygonTag = t;
    }
    o["points"] = pointTag ? TagJson(pointTag, refs)["points"] : json::array();
    o["polygons"] = polygonTag ? TagJson(polygonTag, refs)["polygons"] : json::array();
  }
  json tags = json::array();
  for (const Node* t = op->firstTag; t; t = t->next)
    if (t != pointTag && t != polygonTag) tags.push_back(TagJson(t, refs));
  o["tags"] = tags;
  o["tracks"] = TracksJson(op);
  json children = json::array();
  for (const Node* c = op->firstChild; c; c = c->next) children.push_back(ObjectJson(c, refs));
  o["children"] = children;
  return o;
}

// The text of a value on one line.
std::string OneLine(const json& j) {
  if (j.is_object()) {
    std::string out = "{";
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it != j.begin()) out += ", ";
      out += json(it.key()).dump() + ": " + OneLine(*it);
    }
    return out + "}";
  }
  if (j.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + OneLine(j[i]);
    return out + "]";
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A value goes on one line when that line is short or it is a list of plain
// values; otherwise its members or elements go one per line, indented.
void Print(const json& j, int indent, std::string& out) {
  const std::string line = OneLine(j);
  const bool plainList =
      j.is_array() && std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_primitive(); });
  if (line.size() <= 100 || plainList || j.empty() || j.is_primitive()) {
    out += line;
    return;
  }
  const std::string pad(size_t(indent + 2), ' ');
  const bool object = j.is_object();
  out += object ? "{\n" : "[\n";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad;
    if (object) out += json(it.key()).dump() + ": ";
    Print(*it, indent + 2, out);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(size_t(indent), ' ');
  out += object ? '}' : ']';
}

// ---- reading ---------------------------------------------------------------------------

struct JsonError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw JsonError{where + ": " + what}; }

const json& Field(const json& o, const char* name, const std::string& where) {
  if (!o.is_object() || !o.contains(name)) Fail(where, std::string("missing \"") + name + "\"");
  return o[name];
}

double ReadNumber(const json& j, const std::string& where) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  Fail(where, "not a number");
}

Int32 ReadInt(const json& j, const std::string& where) {
  if (!j.is_number_integer()) Fail(where, "not an integer");
  const int64_t v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) Fail(where, "outside the 32-bit range");
  return Int32(v);
}

std::u16string ReadText(const json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "not a string");
  return FromUtf8(j.get<std::string>());
}

const json& Array(const json& j, size_t size, const std::string& where) {
  if (!j.is_array() || (size != 0 && j.size() != size))
    Fail(where, size ? "not an array of " + std::to_string(size) + " entries" : "not an array");
  return j;
}

Vector ReadVector(const json& j, const std::string& where) {
  Array(j, 3, where);
  return Vector{ReadNumber(j[0], where), ReadNumber(j[1], where), ReadNumber(j[2], where)};
}

Matrix ReadMatrix(const json& j, const std::string& where) {
  Array(j, 12, where);
  double v[12];
  for (size_t i = 0; i < 12; ++i) v[i] = ReadNumber(j[i], where);
  return Matrix{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}};
}

DocumentTime ReadTime(const json& j, const std::string& where) {
  Array(j, 2, where);
  const DocumentTime t{ReadNumber(j[0], where), ReadNumber(j[1], where)};
  if (!(t.denominator > 0.0)) Fail(where, "a time needs a positive denominator");
  return t;
}

ValueMap ReadContainer(const json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "not an object");
  ValueMap values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = where + "." + it.key();
    const std::string& key = it.key();
    if (key.empty() || key.size() > 10 || key.find_first_not_of("-0123456789") != std::string::npos)
      Fail(at, "not a numeric id");
    const long long id = std::stoll(key);
    if (id < INT32_MIN || id > INT32_MAX) Fail(at, "id outside the 32-bit range");
    const json& v = it.value();
    if (!v.is_object() || v.size() != 1) Fail(at, "a value is an object with one of bool, int, float, vector, time, string");
    Value value;
    const std::string kind = v.begin().key();
    const json& x = v.begin().value();
    if (kind == "bool") {
      if (!x.is_boolean()) Fail(at, "not a Bool");
      value.type = DTYPE_BOOL;
      value.integer = x.get<bool>() ? 1 : 0;
    } else if (kind == "int") {
      value.type = DTYPE_LONG;
      value.integer = ReadInt(x, at);
    } else if (kind == "float") {
      value.type = DTYPE_REAL;
      value.real = ReadNumber(x, at);
    } else if (kind == "vector") {
      value.type = DTYPE_VECTOR;
      value.vector = ReadVector(x, at);
    } else if (kind == "time") {
      value.type = DTYPE_TIME;
      value.time = ReadTime(x, at);
    } else if (kind == "string") {
      value.type = DTYPE_STRING;
      value.string = ReadText(x, at);
    } else {
      Fail(at, "unknown value kind \"" + kind + "\"");
    }
    values[Int32(id)] = value;
  }
  return values;
}

DescIdData ReadDescId(const json& j, const std::string& where) {
  Array(j, 0, where);
  if (j.empty() || j.size() > size_t(kMaxDescIdDepth)) Fail(where, "a description id has 1 to 3 levels");
  DescIdData id{};
  for (const json& level : j) {
    Array(level, 3, where);
    id.level[id.depth++] = DescLevel{ReadInt(level[0], where), ReadInt(level[1], where), ReadInt(level[2], where)};
  }
  return id;
}

// Links resolved once the whole document is read.
struct PendingLinks {
  std::vector<std::pair<Node**, int>> materials;
  std::vector<std::pair<Node**, int>> objects;
};

int ReadReference(const json& j, const std::string& where) {
  if (j.is_null()) return -1;
  const Int32 v = ReadInt(j, where);
  if (v < 0) Fail(where, "a reference is an index of 0 or more, or null");
  return v;
}

void ReadTracks(Arena& arena, const json& o, Node* owner, const std::string& where) {
  if (!o.contains("tracks")) return;
  const json& tracks = Array(o["tracks"], 0, where + ".tracks");
  Node* last = nullptr;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const std::string at = where + ".tracks[" + std::to_string(i) + "]";
    Node* track = NewTrack(arena, ReadDescId(Field(tracks[i], "id", at), at + ".id"));
    Link(track, owner, ListKind::Tracks, last);
    last = track;
    const json& keys = Array(Field(tracks[i], "keys", at), 0, at + ".keys");
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::string kat = at + ".keys[" + std::to_string(k) + "]";
      const DocumentTime time = ReadTime(Field(keys[k], "time", kat), kat + ".time");
      const size_t before = track->curve->keys.size();
      KeyHandle* key = AddKey(arena, track->curve, time);
      if (track->curve->keys.size() == before) Fail(kat, "two keys at one time");
      key->value = ReadNumber(Field(keys[k], "value", kat), kat + ".value");
    }
  }
}

void FillTag(Node* tag, const json& o, const std::string& where, PendingLinks& links) {
  if (o.contains("name")) tag->name = ReadText(o["name"], where + ".name");
  if (o.contains("data")) tag->data->values = ReadContainer(o["data"], where + ".data");
  switch (tag->type) {
    case TAG_POINT: {
      const json& points = Array(Field(o, "points", where), 0, where + ".points");
      tag->points.clear();
      for (const json& p : points) tag->points.push_back(ReadVector(p, where + ".points"));
      break;
    }
    case TAG_POLYGON: {
      const json& polygons = Array(Field(o, "polygons", where), 0, where + ".polygons");
      tag->polygons.clear();
      for (const json& p : polygons) {
        Array(p, 4, where + ".polygons");
        tag->polygons.push_back(CPolygon{ReadInt(p[0], where), ReadInt(p[1], where), ReadInt(p[2], where), ReadInt(p[3], where)});
      }
      break;
    }
    case TAG_UVW: {
      const json& uvw = Array(Field(o, "uvw", where), 0, where + ".uvw");
      tag->uvw.clear();
      for (const json& u : uvw) {
        Array(u, 12, where + ".uvw");
        double v[12];
        for (size_t i = 0; i < 12; ++i) v[i] = ReadNumber(u[i], where + ".uvw");
        tag->uvw.push_back(UVWStruct{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}});
      }
      break;
    }
    case TAG_TEXTURE:
      if (o.contains("material")) {
        const int index = ReadReference(o["material"], where + ".material");
        if (index >= 0) links.materials.emplace_back(&tag->material, index);
      }
      break;
    case TAG_POLYGONSELECTION:
      if (o.contains("selection")) {
        for (const json& i : Array(o["selection"], 0, where + ".selection")) {
          if (!SelectionEdit::Select(tag->selection, ReadInt(i, where + ".selection")))
            Fail(where + ".selection", "a selected index is 0 or more");
        }
      }
      break;
    case TAG_WEIGHTS:
      if (o.contains("joints")) {
        const json& joints = Array(o["joints"], 0, where + ".joints");
        tag->joints.resize(joints.size());
        for (size_t i = 0; i < joints.size(); ++i) {
          const std::string at = where + ".joints[" + std::to_string(i) + "]";
          JointEntry& e = tag->joints[i];
          const int object = ReadReference(Field(joints[i], "object", at), at + ".object");
          if (object >= 0) links.objects.emplace_back(&e.joint, object);
          const json& rest = Field(joints[i], "rest", at);
          e.rest.bindMatrix = ReadMatrix(Field(rest, "bindMatrix", at), at + ".rest.bindMatrix");
          e.rest.bindInverse = ReadMatrix(Field(rest, "bindInverse", at), at + ".rest.bindInverse");
          e.rest.globalMatrix = ReadMatrix(Field(rest, "globalMatrix", at), at + ".rest.globalMatrix");
          e.rest.globalInverse = ReadMatrix(Field(rest, "globalInverse", at), at + ".rest.globalInverse");
          e.rest.length = ReadNumber(Field(rest, "length", at), at + ".rest.length");
          if (joints[i].contains("binds")) e.binds = ReadInt(joints[i]["binds"], at + ".binds");
          for (const json& w : Array(Field(joints[i], "weights", at), 0, at + ".weights"))
            e.weights.push_back(ReadNumber(w, at + ".weights"));
        }
      }
      break;
    default:
      break;
  }
}

// Reads an object and links it into owner's list after pred before anything
// can fail, so that a failed read leaves nothing outside the document.
Node* ReadObject(Arena& arena, const json& o, const std::string& where, PendingLinks& links, int depth, Node* owner,
                 ListKind list, Node* pred) {
  if (depth > 1000) Fail(where, "objects nested too deeply");
  if (!o.is_object()) Fail(where, "an object entry is a JSON object");
  const Int32 type = ReadInt(Field(o, "type", where), where + ".type");
  Node* op = NewObject(arena, type);
  Link(op, owner, list, pred);
  if (o.contains("name")) op->name = ReadText(o["name"], where + ".name");
  if (o.contains("id")) op->idSlot = ReadInt(o["id"], where + ".id");
  if (o.contains("local")) op->ml = ReadMatrix(o["local"], where + ".local");
  if (o.contains("data")) op->data->values = ReadContainer(o["data"], where + ".data");
  if (type == OBJECT_POLYGON) {
    json points{{"points", o.contains("points") ? o["points"] : json::array()}};
    json polygons{{"polygons", o.contains("polygons") ? o["polygons"] : json::array()}};
    FillTag(op->firstTag, points, where, links);
    FillTag(op->firstTag->next, polygons, where, links);
  } else if (o.contains("points") || o.contains("polygons")) {
    Fail(where, "only polygon objects (5100) have points and polygons");
  }
  Node* last = nullptr;
  for (Node* t = op->firstTag; t; t = t->next) last = t;
  if (o.contains("tags")) {
    const json& tags = Array(o["tags"], 0, where + ".tags");
    for (size_t i = 0; i < tags.size(); ++i) {
      const std::string at = where + ".tags[" + std::to_string(i) + "]";
      Node* tag = NewTag(arena, ReadInt(Field(tags[i], "type", at), at + ".type"));
      Link(tag, op, ListKind::Tags, last);
      last = tag;
      FillTag(tag, tags[i], at, links);
    }
  }
  ReadTracks(arena, o, op, where);
  if (o.contains("children")) {
    const json& children = Array(o["children"], 0, where + ".children");
    Node* previous = nullptr;
    for (size_t i = 0; i < children.size(); ++i) {
      previous = ReadObject(arena, children[i], where + ".children[" + std::to_string(i) + "]", links, depth + 1, op,
                            ListKind::Children, previous);
    }
  }
  return op;
}

Node* ReadMaterial(Arena& arena, const json& o, const std::string& where, Node* doc, Node* pred) {
  const Int32 type = ReadInt(Field(o, "type", where), where + ".type");
  Node* mat = NewMaterial(arena, type);
  Link(mat, doc, ListKind::Materials, pred);
  if (o.contains("name")) mat->name = ReadText(o["name"], where + ".name");
  if (o.contains("data")) mat->data->values = ReadContainer(o["data"], where + ".data");
  if (o.contains("channels")) {
    for (const json& c : Array(o["channels"], 0, where + ".channels")) {
      const std::string at = where + ".channels";
      const Int32 id = ReadInt(Field(c, "id", at), at + ".id");
      if (id < 0 || id >= MATERIAL_CHANNEL_COUNT || !mat->channels[size_t(id)]) Fail(at, "no channel " + std::to_string(id));
      ChannelHandle* channel = mat->channels[size_t(id)];
      const json& on = Field(c, "on", at);
      if (!on.is_boolean()) Fail(at + ".on", "not a Bool");
      channel->on = on.get<bool>();
      if (c.contains("data")) channel->values = ReadContainer(c["data"], at + ".data");
    }
  }
  return mat;
}

}  // namespace

std::string WriteDocumentJson(const Node* doc) {
  References refs;
  const std::vector<Node*> objects = WalkObjects(doc);
  for (size_t i = 0; i < objects.size(); ++i) refs.objects[objects[i]] = int(i);
  int m = 0;
  for (const Node* mat = doc->firstMaterial; mat; mat = mat->next) refs.materials[mat] = m++;

  const ValueMap empty;
  const ValueMap& params = doc->data ? doc->data->values : empty;
  json document{{"time", TimeJson(DocumentTimeParameter(doc, DOCUMENT_TIME))},
                {"fps", DocumentFps(doc)},
                {"minTime", TimeJson(DocumentTimeParameter(doc, DOCUMENT_MINTIME))},
                {"maxTime", TimeJson(DocumentTimeParameter(doc, DOCUMENT_MAXTIME))},
                {"data", ContainerJson(params, {DOCUMENT_TIME, DOCUMENT_FPS, DOCUMENT_MINTIME, DOCUMENT_MAXTIME})}};
  json materials = json::array();
  for (const Node* mat = doc->firstMaterial; mat; mat = mat->next) {
    json channels = json::array();
    for (const ChannelHandle* c : mat->channels)
      if (c) channels.push_back(json{{"id", c->id}, {"on", c->on}, {"data", ContainerJson(c->values)}});
    json o{{"type", mat->type}, {"name", ToUtf8(mat->name)}, {"data", mat->data ? ContainerJson(mat->data->values) : json::object()}};
    if (!channels.empty()) o["channels"] = channels;
    materials.push_back(o);
  }
  json roots = json::array();
  for (const Node* op = doc->firstObject; op; op = op->next) roots.push_back(ObjectJson(op, refs));

  json root{{"format", "quillbridge-document"}, {"version", 1}, {"document", document}, {"materials", materials},
            {"objects", roots}};
  std::string out;
  Print(root, 0, out);
  out += '\n';
  return out;
}

Node* ReadDocumentJson(Arena& arena, const std::string& text, std::string* error) {
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    if (error) *error = "not valid JSON";
    return nullptr;
  }
  Node* doc = NewDocument(arena);
  try {
    if (!root.is_object() || root.value("format", std::string()) != "quillbridge-document")
      Fail("document", "\"format\" is not \"quillbridge-document\"");
    if (root.value("version", 0) != 1) Fail("document", "\"version\" is not 1");
    if (root.contains("document")) {
      const json& d = root["document"];
      ValueMap& params = doc->data->values;
      if (d.contains("data")) {
        for (auto& [id, value] : ReadContainer(d["data"], "document.data")) params[id] = value;
      }
      const auto time = [&](const char* name, Int32 id) {
        if (!d.contains(name)) return;
        Value v;
        v.type = DTYPE_TIME;
        v.time = ReadTime(d[name], std::string("document.") + name);
        params[id] = v;
      };
      time("time", DOCUMENT_TIME);
      time("minTime", DOCUMENT_MINTIME);
      time("maxTime", DOCUMENT_MAXTIME);
      if (d.contains("fps")) {
        Value v;
        v.type = DTYPE_LONG;
        v.integer = ReadInt(d["fps"], "document.fps");
        params[DOCUMENT_FPS] = v;
      }
    }
    std::vector<Node*> materials;
    if (root.contains("materials")) {
      const json& list = Array(root["materials"], 0, "materials");
      for (size_t i = 0; i < list.size(); ++i) {
        materials.push_back(ReadMaterial(arena, list[i], "materials[" + std::to_string(i) + "]", doc,
                                         materials.empty() ? nullptr : materials.back()));
      }
    }
    PendingLinks links;
    if (root.contains("objects")) {
      const json& list = Array(root["objects"], 0, "objects");
      Node* previous = nullptr;
      for (size_t i = 0; i < list.size(); ++i) {
        previous = ReadObject(arena, list[i], "objects[" + std::to_string(i) + "]", links, 0, doc, ListKind::Objects,
                              previous);
      }
    }
    const std::vector<Node*> objects = WalkObjects(doc);
    for (auto& [slot, index] : links.materials) {
      if (size_t(index) >= materials.size()) Fail("texture tag", "no material " + std::to_string(index));
      *slot = materials[size_t(index)];
    }
    for (auto& [slot, index] : links.objects) {
      if (size_t(index) >= objects.size()) Fail("weight tag", "no object " + std::to_string(index));
      *slot = objects[size_t(index)];
    }
  } catch (const JsonError& e) {
    if (error) *error = e.message;
    FreeNode(arena, doc);
    return nullptr;
  } catch (const std::exception& e) {
    if (error) *error = std::string("malformed document: ") + e.what();
    FreeNode(arena, doc);
    return nullptr;
  }
  return doc;
}

}  // namespace standin
