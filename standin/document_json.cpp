/*
 * Turns a document's node tree into JSON text and reads such text back into a new document.
 * Writing numbers the objects in WalkObjects order and the materials in list order, so texture
 * tags and weight joints can refer to them by index. It then builds an ordered tree of document
 * settings, materials and objects with their tags, tracks and children, and prints it with Print.
 * Reading first runs TextCheck as a forward-only pass that refuses bad syntax or nesting beyond
 * kMaxNesting. It then parses into a key-sorted tree and builds nodes in the arena, holding index
 * references in PendingLinks until every object exists. Any read failure throws a JsonError with a
 * path such as "objects[0].tags[2].type", and ReadDocumentJson turns it into a message and frees
 * the partial document.
 */
#include "standin/document_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/text.h"

namespace standin {

namespace {

using json = nlohmann::ordered_json;

// ---- writing -------------------------------------------------------------------------

json Number(double v) {
  // JSON has no NaN or infinities, so these become the strings that ReadNumber maps back; finite
  // values stay numbers.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

json VectorJson(const Vector& v) { return json::array({Number(v.x), Number(v.y), Number(v.z)}); }

// Twelve numbers: off, v1, v2 and v3, each as x, y, z. ReadMatrix rebuilds the matrix from the
// same order.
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

// One member naming the kind, e.g. a DTYPE_LONG of 7 gives {"int": 7}. Any other type gives null,
// which ContainerJson drops, so such values are not written.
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

// Member names are the decimal ids, e.g. "-5", which ReadIdName accepts. skip leaves out ids the
// caller writes as fields of their own.
json ContainerJson(const ValueMap& values, const std::vector<Int32>& skip = {}) {
  json o = json::object();
  for (const auto& [id, value] : values) {
    if (std::find(skip.begin(), skip.end(), id) != skip.end()) continue;
    json v = ValueJson(value);
    // The ids are unique and in order: each member goes at the end.
    if (!v.is_null()) o.get_ref<json::object_t&>().emplace_back(std::to_string(id), std::move(v));
  }
  return o;
}

// Each level is [id, dtype, creator], and at most kMaxDescIdDepth levels are written.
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
  // Null when the node has no number, e.g. a texture tag whose material is not in the document's
  // list. ReadReference reads null back as no link.
  json Of(const std::unordered_map<const Node*, int>& map, const Node* n) const {
    auto it = map.find(n);
    return it == map.end() ? json(nullptr) : json(it->second);
  }
};

// Keys are written in the curve's order. A track without a curve gets an empty key list.
json TracksJson(const Node* node) {
  json tracks = json::array();
  for (const Node* t = node->firstTrack; t; t = t->next) {
    json keys = json::array();
    if (t->curve)
      for (const KeyHandle* k : t->curve->keys)
        keys.push_back(json{{"time", TimeJson(k->time)}, {"value", Number(k->value)}});
    tracks.push_back(json{{"id", DescIdJson(t->trackId)}, {"keys", std::move(keys)}});
  }
  return tracks;
}

json TagJson(const Node* tag, const References& refs) {
  json o{{"type", tag->type},
         {"name", ToUtf8(tag->name)},
         {"data", tag->data ? ContainerJson(tag->data->values) : json::object()}};
  switch (tag->type) {
    case TAG_POINT: {
      json points = json::array();
      for (const Vector& p : tag->points) points.push_back(VectorJson(p));
      o["points"] = std::move(points);
      break;
    }
    case TAG_POLYGON: {
      json polygons = json::array();
      // Four indices a, b, c, d per polygon, the form ReadPolygons expects.
      for (const CPolygon& p : tag->polygons) polygons.push_back(json::array({p.a, p.b, p.c, p.d}));
      o["polygons"] = std::move(polygons);
      break;
    }
    case TAG_UVW: {
      json uvw = json::array();
      for (const UVWStruct& u : tag->uvw) {
        json corners = json::array();
        // Twelve numbers per polygon (a, b, c, d, each x, y, z), read back as 12 entries by
        // FillTag.
        for (const Vector* v : {&u.a, &u.b, &u.c, &u.d})
          for (double x : {v->x, v->y, v->z}) corners.push_back(Number(x));
        uvw.push_back(std::move(corners));
      }
      o["uvw"] = std::move(uvw);
      break;
    }
    case TAG_TEXTURE:
      o["material"] = refs.Of(refs.materials, tag->material);
      break;
    case TAG_POLYGONSELECTION: {
      json selected = json::array();
      if (tag->selection)
        for (Int32 i : tag->selection->selected) selected.push_back(i);
      o["selection"] = std::move(selected);
      break;
    }
    case TAG_WEIGHTS: {
      json joints = json::array();
      for (const JointEntry& j : tag->joints) {
        json weights = json::array();
        for (double w : j.weights) weights.push_back(Number(w));
        // The joint object is written as its WalkObjects index, or null when it has none.
        joints.push_back(json{{"object", refs.Of(refs.objects, j.joint)},
                              {"rest",
                               {{"bindMatrix", MatrixJson(j.rest.bindMatrix)},
                                {"bindInverse", MatrixJson(j.rest.bindInverse)},
                                {"globalMatrix", MatrixJson(j.rest.globalMatrix)},
                                {"globalInverse", MatrixJson(j.rest.globalInverse)},
                                {"length", Number(j.rest.length)}}},
                              {"binds", j.binds},
                              {"weights", std::move(weights)}});
      }
      o["joints"] = std::move(joints);
      break;
    }
    default:
      break;
  }
  return o;
}

// "global" is written for inspection only; ReadObject keeps "local" and never reads it back.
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
  // Only the first tag of each kind is lifted out. The reader puts "points" into a polygon
  // object's first tag and "polygons" into the one after it.
  if (op->type == OBJECT_POLYGON) {
    for (const Node* t = op->firstTag; t; t = t->next) {
      if (t->type == TAG_POINT && !pointTag) pointTag = t;
      if (t->type == TAG_POLYGON && !polygonTag) polygonTag = t;
    }
    // The whole tag is converted and only its points or polygons member is kept.
    o["points"] = pointTag ? std::move(TagJson(pointTag, refs)["points"]) : json::array();
    o["polygons"] = polygonTag ? std::move(TagJson(polygonTag, refs)["polygons"]) : json::array();
  }
  json tags = json::array();
  for (const Node* t = op->firstTag; t; t = t->next)
    if (t != pointTag && t != polygonTag) tags.push_back(TagJson(t, refs));
  o["tags"] = std::move(tags);
  o["tracks"] = TracksJson(op);
  json children = json::array();
  // The recursion is as deep as the object hierarchy.
  for (const Node* c = op->firstChild; c; c = c->next) children.push_back(ObjectJson(c, refs));
  o["children"] = std::move(children);
  return o;
}

// Appends the text of a value on one line to out. With a limit it stops, and
// answers false, as soon as out grows beyond the limit: asking whether a
// value's line is short costs at most about the limit, whatever the value
// holds.
bool OneLine(const json& j, std::string& out, size_t limit = std::string::npos) {
  // With the default limit it appends everything and returns true. On false, out holds a partial
  // line, so callers pass a scratch string.
  if (j.is_object()) {
    out += "{";
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it != j.begin()) out += ", ";
      // A key longer than the limit cannot fit, so it is refused before it is escaped.
      if (it.key().size() > limit) return false;
      out += json(it.key()).dump() + ": ";
      if (out.size() > limit || !OneLine(*it, out, limit)) return false;
    }
    out += "}";
    return out.size() <= limit;
  }
  if (j.is_array()) {
    out += "[";
    for (size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      if (out.size() > limit || !OneLine(j[i], out, limit)) return false;
    }
    out += "]";
    return out.size() <= limit;
  }
  // A string's dump is at least as long as its text, so an over-long string is refused before it
  // is copied out.
  if (j.is_string() && j.get_ref<const std::string&>().size() > limit) return false;
  // Invalid UTF-8 is replaced instead of making dump throw.
  out += j.dump(-1, ' ', false, json::error_handler_t::replace);
  return out.size() <= limit;
}

// A value goes on one line when that line is short or it is a list of plain
// values; otherwise its members or elements go one per line, indented.
void Print(const json& j, int indent, std::string& out) {
  // A list of plain values always stays on one line, however long, e.g. a matrix's 12 numbers.
  // Empty containers and scalars do too.
  const bool plainList =
      j.is_array() && std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_primitive(); });
  if (plainList || j.empty() || j.is_primitive()) {
    OneLine(j, out);
    return;
  }
  std::string line;
  // The 100-character attempt goes to its own buffer, so a failed attempt leaves out untouched.
  if (OneLine(j, line, 100)) {
    out += line;
    return;
  }
  // Members go one per line, indent + 2 deep, and the closing bracket returns to indent.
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

// Values as read. Members are kept sorted by name, so that an object of n
// members is built in n log n steps; their order in the text carries no
// meaning to the reader.
using Text = nlohmann::json;

// No value is nested deeper than this many levels (the document itself is
// level 1). Objects nested 1000 deep with their tags, tracks and settings fit.
constexpr size_t kMaxNesting = 2048;
// Levels of a place named in a message about nesting; the rest is elided.
constexpr size_t kNamedLevels = 16;

// The first pass over the text: its syntax and its nesting, forward only and
// without building anything, so that deep text is refused before any
// recursive copy, comparison or release of values can see it.
class TextCheck final : public nlohmann::json_sax<Text> {
 public:
  // Only a reference to the text is kept, for turning positions into lines and columns, so the
  // text must outlive the check.
  explicit TextCheck(const std::string& text) : text_(text) {}

  // Empty when the text passed; otherwise the message naming the place.
  const std::string& error() const { return error_; }

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool string(string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    levels_.back().key = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    // position counts the characters read, the offending one included.
    const size_t at = std::min(position > 0 ? position - 1 : 0, text_.size());
    const size_t line = size_t(std::count(text_.begin(), text_.begin() + std::ptrdiff_t(at), '\n')) + 1;
    const size_t newline = at == 0 ? std::string::npos : text_.rfind('\n', at - 1);
    const size_t column = newline == std::string::npos ? at + 1 : at - newline;
    error_ = "not valid JSON (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
    return false;
  }

 private:
  // A container being read: an array counts its entries, an object keeps the
  // name of its current member.
  struct Level {
    bool array = false;
    size_t entries = 0;
    std::string key;
  };

  // Each value counts as one entry of an enclosing array, so Place can name the index being read.
  bool Scalar() {
    if (!levels_.empty() && levels_.back().array) ++levels_.back().entries;
    return true;
  }

  // The opened container first counts as an entry of its parent. The depth is checked before the
  // push, so the top level is level 1 and level 2049 is refused.
  bool Open(bool array) {
    Scalar();
    if (levels_.size() + 1 > kMaxNesting) {
      error_ = Place() + ": nested more than " + std::to_string(kMaxNesting) + " levels deep";
      return false;
    }
    levels_.push_back(Level{array, 0, {}});
    return true;
  }

  bool Close() {
    levels_.pop_back();
    return true;
  }

  // The place of the value being opened, in the reader's notation.
  std::string Place() const {
    std::string place;
    for (size_t i = 0; i < levels_.size(); ++i) {
      // After kNamedLevels levels the path ends in "...", so a message about deep nesting stays
      // short.
      if (i == kNamedLevels) return place + "...";
      const Level& l = levels_[i];
      if (l.array) {
        place += '[';
        // entries already includes the entry being opened, hence the - 1: the third array entry is
        // named [2].
        place += std::to_string(l.entries - 1);
        place += ']';
      } else {
        if (i) place += '.';
        place += l.key;
      }
    }
    return place;
  }

  const std::string& text_;
  std::vector<Level> levels_;
  std::string error_;
};

struct JsonError {
  std::string message;
};

// Thrown as JsonError and caught only in ReadDocumentJson, which turns it into the error message.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw JsonError{where + ": " + what}; }

std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

// The member of an object, or null when o is not an object or lacks it.
const Text* Member(const Text& o, const char* name) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(name);
  return it == o.end() ? nullptr : &*it;
}

const Text& Field(const Text& o, const char* name, const std::string& where) {
  const Text* m = Member(o, name);
  if (!m) Fail(where, std::string("missing \"") + name + "\"");
  return *m;
}

// Accepts any JSON number or the three strings Number writes; any other string fails.
double ReadNumber(const Text& j, const std::string& where) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  Fail(where, "not a number");
}

// Values too large for int64 are held as unsigned, so they are checked separately. 3000000000 is
// refused, -5 is read, and 2.0 fails as not an integer.
Int32 ReadInt(const Text& j, const std::string& where) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > uint64_t(INT32_MAX)) Fail(where, "outside the 32-bit range");
    return Int32(j.get<uint64_t>());
  }
  if (!j.is_number_integer()) Fail(where, "not an integer");
  const int64_t v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) Fail(where, "outside the 32-bit range");
  return Int32(v);
}

std::u16string ReadText(const Text& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "not a string");
  return FromUtf8(j.get_ref<const std::string&>());
}

bool ReadBool(const Text& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "not a Bool");
  return j.get<bool>();
}

const Text& Array(const Text& j, size_t size, const std::string& where) {
  if (!j.is_array() || (size != 0 && j.size() != size))
    Fail(where, size ? "not an array of " + std::to_string(size) + " entries" : "not an array");
  return j;
}

Vector ReadVector(const Text& j, const std::string& where) {
  Array(j, 3, where);
  return Vector{ReadNumber(j[0], where), ReadNumber(j[1], where), ReadNumber(j[2], where)};
}

Matrix ReadMatrix(const Text& j, const std::string& where) {
  Array(j, 12, where);
  double v[12];
  for (size_t i = 0; i < 12; ++i) v[i] = ReadNumber(j[i], where);
  return Matrix{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}};
}

DocumentTime ReadTime(const Text& j, const std::string& where) {
  Array(j, 2, where);
  const DocumentTime t{ReadNumber(j[0], where), ReadNumber(j[1], where)};
  // Written as a negated comparison so a NaN denominator is refused along with 0 and negatives.
  if (!(t.denominator > 0.0)) Fail(where, "a time needs a positive denominator");
  return t;
}

// A description id written as a member name: an optional minus and 1 to 10
// digits, within 32 bits.
Int32 ReadIdName(const std::string& name, const std::string& where) {
  // "-42" has 2 digits and reads as -42. "-" and "" have 0 and fail, and "+5" fails on its sign.
  // An empty name fails here, before name[0] is read.
  const size_t digits = name.size() - (!name.empty() && name[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 10 || name.find_first_not_of("0123456789", name.size() - digits) != std::string::npos)
    Fail(where, "not a numeric id");
  // With at most 10 digits the value fits in long long, so the range check below cannot be
  // bypassed by overflow. "4294967295" passes the form check and fails that range check.
  long long id = 0;
  for (size_t i = name.size() - digits; i < name.size(); ++i) id = id * 10 + (name[i] - '0');
  if (name[0] == '-') id = -id;
  if (id < INT32_MIN || id > INT32_MAX) Fail(where, "id outside the 32-bit range");
  return Int32(id);
}

// Each member must be an object with exactly one of the six kinds.
ValueMap ReadContainer(const Text& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "not an object");
  ValueMap values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = where + "." + it.key();
    const Int32 id = ReadIdName(it.key(), at);
    const Text& v = it.value();
    if (!v.is_object() || v.size() != 1)
      Fail(at, "a value is an object with one of bool, int, float, vector, time, string");
    Value value;
    const std::string& kind = v.begin().key();
    const Text& x = v.begin().value();
    if (kind == "bool") {
      value.type = DTYPE_BOOL;
      value.integer = ReadBool(x, at) ? 1 : 0;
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
    // Members arrive sorted by name, not by id, so the hint only speeds up insertion. When two
    // names give one id, e.g. "05" and "5", the first in name order is kept.
    values.emplace_hint(values.end(), id, value);
  }
  return values;
}

DescIdData ReadDescId(const Text& j, const std::string& where) {
  // Levels fill id.level in order, and depth counts them.
  Array(j, 0, where);
  if (j.empty() || j.size() > size_t(kMaxDescIdDepth)) Fail(where, "a description id has 1 to 3 levels");
  DescIdData id{};
  for (const Text& level : j) {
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

// -1 means no link; null is the only way to write one.
int ReadReference(const Text& j, const std::string& where) {
  if (j.is_null()) return -1;
  const Int32 v = ReadInt(j, where);
  if (v < 0) Fail(where, "a reference is an index of 0 or more, or null");
  return v;
}

// Keys come in ascending time, so that each one goes after the last.
void ReadTracks(Arena& arena, const Text& o, Node* owner, const std::string& where) {
  const Text* list = Member(o, "tracks");
  if (!list) return;
  const Text& tracks = Array(*list, 0, where + ".tracks");
  Node* last = nullptr;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const std::string at = At(where + ".tracks", i);
    Node* track = NewTrack(arena, ReadDescId(Field(tracks[i], "id", at), at + ".id"));
    // The track is linked before its keys are read, so a failure among them leaves the track
    // inside the document.
    Link(track, owner, ListKind::Tracks, last);
    last = track;
    const Text& keys = Array(Field(tracks[i], "keys", at), 0, at + ".keys");
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::string kat = At(at + ".keys", k);
      const DocumentTime time = ReadTime(Field(keys[k], "time", kat), kat + ".time");
      const std::vector<KeyHandle*>& existing = track->curve->keys;
      if (!existing.empty()) {
        const double previous = DocumentTimeSeconds(existing.back()->time);
        const double seconds = DocumentTimeSeconds(time);
        if (seconds == previous) Fail(kat, "two keys at one time");
        if (!(seconds > previous)) Fail(kat, "keys are not in ascending time");
      }
      KeyHandle* key = AddKey(arena, track->curve, time);
      key->value = ReadNumber(Field(keys[k], "value", kat), kat + ".value");
    }
  }
}

// Replaces whatever points the tag held.
void ReadPoints(Node* tag, const Text& list, const std::string& where) {
  const Text& points = Array(list, 0, where);
  tag->points.clear();
  tag->points.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) tag->points.push_back(ReadVector(points[i], At(where, i)));
}

void ReadPolygons(Node* tag, const Text& list, const std::string& where) {
  const Text& polygons = Array(list, 0, where);
  tag->polygons.clear();
  tag->polygons.reserve(polygons.size());
  for (size_t i = 0; i < polygons.size(); ++i) {
    const std::string at = At(where, i);
    const Text& p = Array(polygons[i], 4, at);
    tag->polygons.push_back(CPolygon{ReadInt(p[0], at), ReadInt(p[1], at), ReadInt(p[2], at), ReadInt(p[3], at)});
  }
}

// Name and data are optional. Points, polygons and uvw are required for their tag types, while
// material, selection and joints may be left out.
void FillTag(Node* tag, const Text& o, const std::string& where, PendingLinks& links) {
  if (const Text* name = Member(o, "name")) tag->name = ReadText(*name, where + ".name");
  if (const Text* data = Member(o, "data")) tag->data->values = ReadContainer(*data, where + ".data");
  switch (tag->type) {
    case TAG_POINT:
      ReadPoints(tag, Field(o, "points", where), where + ".points");
      break;
    case TAG_POLYGON:
      ReadPolygons(tag, Field(o, "polygons", where), where + ".polygons");
      break;
    case TAG_UVW: {
      const Text& uvw = Array(Field(o, "uvw", where), 0, where + ".uvw");
      tag->uvw.clear();
      tag->uvw.reserve(uvw.size());
      for (size_t p = 0; p < uvw.size(); ++p) {
        const std::string at = At(where + ".uvw", p);
        const Text& u = Array(uvw[p], 12, at);
        double v[12];
        for (size_t i = 0; i < 12; ++i) v[i] = ReadNumber(u[i], at);
        tag->uvw.push_back(UVWStruct{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}});
      }
      break;
    }
    case TAG_TEXTURE:
      if (const Text* material = Member(o, "material")) {
        const int index = ReadReference(*material, where + ".material");
        // Stored as the slot's address and index, and filled in by ReadDocument only after every
        // object has been read.
        if (index >= 0) links.materials.emplace_back(&tag->material, index);
      }
      break;
    case TAG_POLYGONSELECTION:
      if (const Text* selection = Member(o, "selection")) {
        for (const Text& i : Array(*selection, 0, where + ".selection")) {
          // The message rests on Select refusing a negative index.
          if (!SelectionEdit::Select(tag->selection, ReadInt(i, where + ".selection")))
            Fail(where + ".selection", "a selected index is 0 or more");
        }
      }
      break;
    case TAG_WEIGHTS:
      if (const Text* list = Member(o, "joints")) {
        const Text& joints = Array(*list, 0, where + ".joints");
        // Sized first, so each entry is filled in place. A joint without "binds" keeps its
        // default.
        tag->joints.resize(joints.size());
        for (size_t i = 0; i < joints.size(); ++i) {
          const std::string at = At(where + ".joints", i);
          JointEntry& e = tag->joints[i];
          const int object = ReadReference(Field(joints[i], "object", at), at + ".object");
          if (object >= 0) links.objects.emplace_back(&e.joint, object);
          const Text& rest = Field(joints[i], "rest", at);
          e.rest.bindMatrix = ReadMatrix(Field(rest, "bindMatrix", at), at + ".rest.bindMatrix");
          e.rest.bindInverse = ReadMatrix(Field(rest, "bindInverse", at), at + ".rest.bindInverse");
          e.rest.globalMatrix = ReadMatrix(Field(rest, "globalMatrix", at), at + ".rest.globalMatrix");
          e.rest.globalInverse = ReadMatrix(Field(rest, "globalInverse", at), at + ".rest.globalInverse");
          e.rest.length = ReadNumber(Field(rest, "length", at), at + ".rest.length");
          if (const Text* binds = Member(joints[i], "binds")) e.binds = ReadInt(*binds, at + ".binds");
          for (const Text& w : Array(Field(joints[i], "weights", at), 0, at + ".weights"))
            e.weights.push_back(ReadNumber(w, at + ".weights"));
        }
      }
      break;
    default:
      break;
  }
}

// Reads an object and links it into owner's list after pred before anything
// can fail, so that a failed read leaves nothing outside the document. The
// recursion over children is bounded by the text's nesting (kMaxNesting).
Node* ReadObject(Arena& arena, const Text& o, const std::string& where, PendingLinks& links, Node* owner, ListKind list,
                 Node* pred) {
  if (!o.is_object()) Fail(where, "an object entry is a JSON object");
  const Int32 type = ReadInt(Field(o, "type", where), where + ".type");
  Node* op = NewObject(arena, type);
  Link(op, owner, list, pred);
  if (const Text* name = Member(o, "name")) op->name = ReadText(*name, where + ".name");
  if (const Text* id = Member(o, "id")) op->idSlot = ReadInt(*id, where + ".id");
  if (const Text* local = Member(o, "local")) op->ml = ReadMatrix(*local, where + ".local");
  if (const Text* data = Member(o, "data")) op->data->values = ReadContainer(*data, where + ".data");
  const Text* points = Member(o, "points");
  const Text* polygons = Member(o, "polygons");
  // A polygon object's points go to its first tag and its polygons to the next. Any other object
  // type carrying either member fails.
  if (type == OBJECT_POLYGON) {
    if (points) ReadPoints(op->firstTag, *points, where + ".points");
    if (polygons) ReadPolygons(op->firstTag->next, *polygons, where + ".polygons");
  } else if (points || polygons) {
    Fail(where, "only polygon objects (5100) have points and polygons");
  }
  // Tags from the text are appended after those the object already has.
  Node* last = nullptr;
  for (Node* t = op->firstTag; t; t = t->next) last = t;
  if (const Text* list = Member(o, "tags")) {
    const Text& tags = Array(*list, 0, where + ".tags");
    for (size_t i = 0; i < tags.size(); ++i) {
      const std::string at = At(where + ".tags", i);
      Node* tag = NewTag(arena, ReadInt(Field(tags[i], "type", at), at + ".type"));
      Link(tag, op, ListKind::Tags, last);
      last = tag;
      FillTag(tag, tags[i], at, links);
    }
  }
  ReadTracks(arena, o, op, where);
  if (const Text* list = Member(o, "children")) {
    const Text& children = Array(*list, 0, where + ".children");
    Node* previous = nullptr;
    for (size_t i = 0; i < children.size(); ++i)
      previous = ReadObject(arena, children[i], At(where + ".children", i), links, op, ListKind::Children, previous);
  }
  return op;
}

Node* ReadMaterial(Arena& arena, const Text& o, const std::string& where, Node* doc, Node* pred) {
  const Int32 type = ReadInt(Field(o, "type", where), where + ".type");
  Node* mat = NewMaterial(arena, type);
  Link(mat, doc, ListKind::Materials, pred);
  if (const Text* name = Member(o, "name")) mat->name = ReadText(*name, where + ".name");
  if (const Text* data = Member(o, "data")) mat->data->values = ReadContainer(*data, where + ".data");
  // Only channels the material already has may be listed, each once. Unlisted channels keep their
  // state.
  if (const Text* list = Member(o, "channels")) {
    const Text& channels = Array(*list, 0, where + ".channels");
    bool seen[MATERIAL_CHANNEL_COUNT] = {};
    for (size_t i = 0; i < channels.size(); ++i) {
      const std::string at = At(where + ".channels", i);
      const Int32 id = ReadInt(Field(channels[i], "id", at), at + ".id");
      // The range is tested first, so seen and channels are never indexed out of bounds.
      if (id < 0 || id >= MATERIAL_CHANNEL_COUNT || !mat->channels[size_t(id)])
        Fail(at + ".id", "no channel " + std::to_string(id));
      if (seen[size_t(id)]) Fail(at + ".id", "channel " + std::to_string(id) + " is listed twice");
      seen[size_t(id)] = true;
      ChannelHandle* channel = mat->channels[size_t(id)];
      channel->on = ReadBool(Field(channels[i], "on", at), at + ".on");
      if (const Text* data = Member(channels[i], "data")) channel->values = ReadContainer(*data, at + ".data");
    }
  }
  return mat;
}

void ReadDocumentSettings(const Text& d, Node* doc) {
  if (!d.is_object()) Fail("document", "not an object");
  // Values from "data" are merged over the document's current ones. The named fields below then
  // overwrite their ids, so "fps": 25 wins over a DOCUMENT_FPS value inside "data".
  ValueMap& params = doc->data->values;
  if (const Text* data = Member(d, "data")) {
    for (auto& [id, value] : ReadContainer(*data, "document.data")) params[id] = value;
  }
  const auto time = [&](const char* name, Int32 id) {
    const Text* t = Member(d, name);
    if (!t) return;
    Value v;
    v.type = DTYPE_TIME;
    v.time = ReadTime(*t, std::string("document.") + name);
    params[id] = v;
  };
  time("time", DOCUMENT_TIME);
  time("minTime", DOCUMENT_MINTIME);
  time("maxTime", DOCUMENT_MAXTIME);
  if (const Text* fps = Member(d, "fps")) {
    Value v;
    v.type = DTYPE_LONG;
    v.integer = ReadInt(*fps, "document.fps");
    params[DOCUMENT_FPS] = v;
  }
}

// The order is: format and version checks, settings, materials, objects, then links. Materials
// come before objects, and links wait for the full object walk.
void ReadDocument(Arena& arena, const Text& root, Node* doc) {
  if (!root.is_object()) Fail("top level", "not an object");
  const Text& format = Field(root, "format", "top level");
  if (!format.is_string() || format.get_ref<const std::string&>() != "quillbridge-document")
    Fail("format", "not \"quillbridge-document\"");
  const Text& version = Field(root, "version", "top level");
  // 1 is accepted whether stored as signed or unsigned; 1.0 and "1" are refused.
  const bool one = version.is_number_unsigned() ? version.get<uint64_t>() == 1
                                                : version.is_number_integer() && version.get<int64_t>() == 1;
  if (!one) Fail("version", "not the integer 1");
  if (const Text* d = Member(root, "document")) ReadDocumentSettings(*d, doc);
  std::vector<Node*> materials;
  if (const Text* m = Member(root, "materials")) {
    const Text& list = Array(*m, 0, "materials");
    for (size_t i = 0; i < list.size(); ++i)
      materials.push_back(
          ReadMaterial(arena, list[i], At("materials", i), doc, materials.empty() ? nullptr : materials.back()));
  }
  PendingLinks links;
  if (const Text* o = Member(root, "objects")) {
    const Text& list = Array(*o, 0, "objects");
    Node* previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i)
      previous = ReadObject(arena, list[i], At("objects", i), links, doc, ListKind::Objects, previous);
  }
  // Indices follow WalkObjects, the same numbering WriteDocumentJson gives refs.objects.
  const std::vector<Node*> objects = WalkObjects(doc);
  for (auto& [slot, index] : links.materials) {
    // An index beyond the lists fails here, and the message names only the tag kind.
    if (size_t(index) >= materials.size()) Fail("texture tag", "no material " + std::to_string(index));
    *slot = materials[size_t(index)];
  }
  for (auto& [slot, index] : links.objects) {
    if (size_t(index) >= objects.size()) Fail("weight tag", "no object " + std::to_string(index));
    *slot = objects[size_t(index)];
  }
}

}  // namespace

// The numbering comes first so that tags can write their references while the objects are built.
std::string WriteDocumentJson(const Node* doc) {
  References refs;
  const std::vector<Node*> objects = WalkObjects(doc);
  for (size_t i = 0; i < objects.size(); ++i) refs.objects[objects[i]] = int(i);
  int m = 0;
  for (const Node* mat = doc->firstMaterial; mat; mat = mat->next) refs.materials[mat] = m++;

  const ValueMap empty;
  const ValueMap& params = doc->data ? doc->data->values : empty;
  // The time and fps values are written as named fields and skipped from "data", so they are not
  // written twice.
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
    json o{{"type", mat->type},
           {"name", ToUtf8(mat->name)},
           {"data", mat->data ? ContainerJson(mat->data->values) : json::object()}};
    // "channels" appears only when the material has some channel; the reader treats a missing one
    // as none listed.
    if (!channels.empty()) o["channels"] = std::move(channels);
    materials.push_back(std::move(o));
  }
  json roots = json::array();
  for (const Node* op = doc->firstObject; op; op = op->next) roots.push_back(ObjectJson(op, refs));

  // "format" and "version" are what ReadDocument checks before anything else.
  json root{{"format", "quillbridge-document"},
            {"version", 1},
            {"document", std::move(document)},
            {"materials", std::move(materials)},
            {"objects", std::move(roots)}};
  std::string out;
  Print(root, 0, out);
  out += '\n';
  return out;
}

Node* ReadDocumentJson(Arena& arena, const std::string& text, std::string* error) {
  const auto refuse = [&](const std::string& message) -> Node* {
    if (error) *error = message;
    return nullptr;
  };
  TextCheck check(text);
  Node* doc = nullptr;
  try {
    // The checking pass runs first so that text nested deeper than kMaxNesting is refused before
    // parse builds and later releases it recursively.
    if (!Text::sax_parse(text, &check)) return refuse(check.error().empty() ? "not valid JSON" : check.error());
    // Called without exceptions, so a failure is reported through is_discarded.
    const Text root = Text::parse(text, nullptr, false);
    if (root.is_discarded()) return refuse("not valid JSON");
    // The document is made only once the text has passed both checks.
    doc = NewDocument(arena);
    ReadDocument(arena, root, doc);
    return doc;
  } catch (const JsonError& e) {
    // Each node is linked into the document before its read can fail, so freeing doc covers every
    // node made so far.
    FreeNode(arena, doc);
    return refuse(e.message);
  } catch (const std::bad_alloc&) {
    FreeNode(arena, doc);
    return refuse("not enough memory to read the document");
  }
}

}  // namespace standin
