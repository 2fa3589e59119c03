/*
 * Builds a plain-text outline of a document. It starts with a line for the frame rate and time
 * range, then the materials and the channels they have on, then a totals line counting objects by
 * type plus tracks and keys. After that comes one line per object, indented by depth, with its
 * tags on the lines below. Outliner walks the object tree once and gathers the object lines and
 * the counts together, so the totals line can be written before the object lines. The small
 * helpers above it format numbers, quote names and turn type ids into words.
 */
#include "standin/outline.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "standin/text.h"

namespace standin {

namespace {

// Levels that get their own indentation; deeper lines carry their level.
constexpr int kIndentedLevels = 32;
// Joints a weight tag's line names; the rest are counted.
constexpr size_t kNamedJoints = 16;

// Whole values print with no decimals. Other values print with three decimals and then lose their
// trailing zeros, so 2.5 gives "2.500" and then "2.5", and -0.0004 gives "-0.000", then "-0", then
// "0". The buffer holds the largest finite double written with %.0f, which is 309 digits plus a
// sign.
std::string Number(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[400];
  if (v == std::trunc(v)) {
    // -0.0 compares equal to 0, so it is passed as 0.0 and never prints as "-0".
    std::snprintf(text, sizeof text, "%.0f", v == 0 ? 0.0 : v);
    return text;
  }
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The name is converted to UTF-8 first and then escaped byte by byte. A quote or backslash gets a
// backslash in front, and control bytes and DEL become \xHH. Bytes of 0x80 and above pass through
// unchanged, so multi-byte characters stay whole.
std::string Quoted(const std::u16string& name) {
  std::string out = "\"";
  for (char c : ToUtf8(name)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string NodeName(const Node* node) { return node ? Quoted(node->name) : "(none)"; }

// A zero denominator gives NaN instead of a division, and Number prints it as "nan".
double Seconds(const DocumentTime& t) { return t.denominator != 0 ? t.numerator / t.denominator : NAN; }

// Null when the node is null, when it has no settings container, or when the id is not in the
// container.
const Value* Setting(const Node* node, Int32 id) {
  if (!node || !node->data) return nullptr;
  auto it = node->data->values.find(id);
  return it == node->data->values.end() ? nullptr : &it->second;
}

std::string ObjectTypeName(Int32 type) {
  switch (type) {
    case OBJECT_POLYGON:
      return "polygon";
    case OBJECT_LIGHT:
      return "light";
    case OBJECT_CAMERA:
      return "camera";
    case OBJECT_NULL:
      return "null";
    case OBJECT_JOINT:
      return "joint";
    case OBJECT_SKIN:
      return "skin";
    default:
      return "type " + std::to_string(type);
  }
}

std::string TagTypeName(Int32 type) {
  switch (type) {
    case TAG_POINT:
      return "point";
    case TAG_POLYGON:
      return "polygon";
    case TAG_PHONG:
      return "phong";
    case TAG_TEXTURE:
      return "texture";
    case TAG_UVW:
      return "uvw";
    case TAG_POLYGONSELECTION:
      return "polygon selection";
    case TAG_WEIGHTS:
      return "weights";
    default:
      return "type " + std::to_string(type);
  }
}

std::string ChannelName(Int32 id) {
  switch (id) {
    case CHANNEL_COLOR:
      return "colour";
    case CHANNEL_BUMP:
      return "bump";
    case CHANNEL_ALPHA:
      return "alpha";
    case CHANNEL_SPECULARCOLOR:
      return "specular colour";
    case CHANNEL_NORMAL:
      return "normal";
    default:
      return "channel " + std::to_string(id);
  }
}

// The count goes in front of the singular or plural word: "1 point", "0 points", "3 points".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

struct TrackCount {
  size_t tracks = 0;
  size_t keys = 0;
};

// A track without a curve still counts as a track and adds no keys.
TrackCount TracksOf(const Node* node) {
  TrackCount c;
  for (const Node* t = node->firstTrack; t; t = t->next) {
    ++c.tracks;
    if (t->curve) c.keys += t->curve->keys.size();
  }
  return c;
}

// Frame numbers appear only when fps is positive. For example, fps 25 with a range of 0 to 4 s
// gives "frames 0 to 100". Otherwise the current time is shown in seconds.
std::string DocumentLine(const Node* doc) {
  const Int32 fps = DocumentFps(doc);
  const double minimum = Seconds(DocumentTimeParameter(doc, DOCUMENT_MINTIME));
  const double maximum = Seconds(DocumentTimeParameter(doc, DOCUMENT_MAXTIME));
  const double current = Seconds(DocumentTimeParameter(doc, DOCUMENT_TIME));
  std::string line =
      "document: " + std::to_string(fps) + " fps, time " + Number(minimum) + " to " + Number(maximum) + " s";
  if (fps > 0) {
    line += " (frames " + Number(minimum * fps) + " to " + Number(maximum * fps) + "), current frame " +
            Number(current * fps);
  } else {
    line += ", current time " + Number(current) + " s";
  }
  return line + "\n";
}

// Only channels that exist and are switched on are listed. A texture is named only when its value
// is a non-empty string. "no channel on" is written only for standard materials.
std::string MaterialLine(const Node* mat) {
  std::string line = "  " + Quoted(mat->name) + " ";
  line += mat->type == MATERIAL_STANDARD ? std::string("standard") : "type " + std::to_string(mat->type);
  std::string channels;
  for (const ChannelHandle* channel : mat->channels) {
    if (!channel || !channel->on) continue;
    channels += channels.empty() ? ", channels on: " : ", ";
    channels += ChannelName(channel->id);
    auto texture = channel->values.find(CHANNEL_DATA_TEXTURE);
    if (texture != channel->values.end() && texture->second.type == DTYPE_STRING && !texture->second.string.empty())
      channels += " (texture " + Quoted(texture->second.string) + ")";
  }
  if (mat->type == MATERIAL_STANDARD && channels.empty()) channels = ", no channel on";
  return line + channels + "\n";
}

// Only the first kNamedJoints joints are named. With 20 joints, 16 are named followed by "and 4
// more".
std::string WeightsText(const Node* tag) {
  std::string text = Plural(tag->joints.size(), "joint", "joints");
  for (size_t j = 0; j < tag->joints.size() && j < kNamedJoints; ++j)
    text += (j == 0 ? ": " : ", ") + NodeName(tag->joints[j].joint);
  if (tag->joints.size() > kNamedJoints) text += " and " + std::to_string(tag->joints.size() - kNamedJoints) + " more";
  // A point counts once however many joints weigh it.
  std::vector<bool> weighted;
  size_t count = 0;
  for (const JointEntry& joint : tag->joints) {
    // Joints can hold weight lists of different lengths, so the table grows to the longest list
    // seen so far before it is indexed.
    if (joint.weights.size() > weighted.size()) weighted.resize(joint.weights.size());
    for (size_t p = 0; p < joint.weights.size(); ++p) {
      if (joint.weights[p] != 0 && !weighted[p]) {
        weighted[p] = true;
        ++count;
      }
    }
  }
  return text + "; " + Plural(count, "point", "points") + " weighted";
}

// A uvw tag is counted by its per-polygon entries. Projection and restriction are shown only when
// the setting is present and has the expected type.
std::string TagLine(const Node* tag) {
  std::string line = "tag " + TagTypeName(tag->type) + " " + Quoted(tag->name);
  switch (tag->type) {
    case TAG_POINT:
      line += " " + Plural(tag->points.size(), "point", "points");
      break;
    case TAG_POLYGON:
      line += " " + Plural(tag->polygons.size(), "polygon", "polygons");
      break;
    case TAG_UVW:
      line += " " + Plural(tag->uvw.size(), "polygon", "polygons");
      break;
    case TAG_POLYGONSELECTION:
      line += " " + Plural(tag->selection ? tag->selection->selected.size() : 0, "polygon", "polygons");
      break;
    case TAG_TEXTURE: {
      line += " material " + NodeName(tag->material);
      const Value* projection = Setting(tag, 1004);
      if (projection && projection->type == DTYPE_LONG) line += ", projection " + std::to_string(projection->integer);
      const Value* restriction = Setting(tag, 1006);
      if (restriction && restriction->type == DTYPE_STRING && !restriction->string.empty())
        line += ", restriction " + Quoted(restriction->string);
      break;
    }
    case TAG_WEIGHTS:
      line += " " + WeightsText(tag);
      break;
    default:
      break;
  }
  return line;
}

// The first tag of a type on an object, or null.
const Node* FirstTag(const Node* op, Int32 type) {
  for (const Node* t = op->firstTag; t; t = t->next)
    if (t->type == type) return t;
  return nullptr;
}

// The types map is ordered, so the per-type totals are listed in ascending type id.
struct Outliner {
  std::string objects;
  std::map<Int32, size_t> types;
  size_t objectCount = 0;
  TrackCount tracks;

  // Two spaces per level plus two, with the depth capped at kIndentedLevels. For example, level 40
  // gets 66 spaces followed by "[level 40] ".
  static std::string Indent(int level) {
    std::string s(size_t(2 * (level < kIndentedLevels ? level : kIndentedLevels) + 2), ' ');
    if (level >= kIndentedLevels) s += "[level " + std::to_string(level) + "] ";
    return s;
  }

  void Object(const Node* op, int level) {
    ++objectCount;
    ++types[op->type];
    std::string line = Indent(level) + ObjectTypeName(op->type) + " " + Quoted(op->name);
    const Node* pointTag = nullptr;
    const Node* polygonTag = nullptr;
    // Only the first point tag and the first polygon tag are summarised on the object line and
    // skipped in the tag list below. Any further tags of those types are listed like other tags.
    if (op->type == OBJECT_POLYGON) {
      pointTag = FirstTag(op, TAG_POINT);
      polygonTag = FirstTag(op, TAG_POLYGON);
      line += " " + Plural(pointTag ? pointTag->points.size() : 0, "point", "points") + ", " +
              Plural(polygonTag ? polygonTag->polygons.size() : 0, "polygon", "polygons");
    }
    if (op->type == OBJECT_LIGHT) {
      const Value* type = Setting(op, 90002);
      if (type && type->type == DTYPE_LONG) line += " type " + std::to_string(type->integer);
    }
    // Each object's tracks also go into the document totals printed in the header.
    const TrackCount own = TracksOf(op);
    tracks.tracks += own.tracks;
    tracks.keys += own.keys;
    if (own.tracks) line += "; " + Plural(own.tracks, "track", "tracks") + ", " + Plural(own.keys, "key", "keys");
    objects += line + "\n";
    for (const Node* tag = op->firstTag; tag; tag = tag->next) {
      if (tag == pointTag || tag == polygonTag) continue;
      objects += Indent(level + 1) + TagLine(tag) + "\n";
    }
  }

  // Depth first, each object before its children, without recursion: a
  // chain of joints may be as deep as the scene has bones.
  void Walk(const Node* doc) {
    const Node* op = doc->firstObject;
    int level = 0;
    while (op) {
      Object(op, level);
      if (op->firstChild) {
        op = op->firstChild;
        ++level;
        continue;
      }
      // The walk climbs while the object has no next sibling. level records the depth, so the
      // climb stops at the top level. There, a missing next sibling ends the walk.
      while (op && !op->next && level > 0) {
        op = ParentObject(op);
        --level;
      }
      op = op ? op->next : nullptr;
    }
  }
};

}  // namespace

// A null document gives the single line "no document". The object lines are added last because
// Walk has to finish before the totals line can be written.
std::string WriteDocumentOutline(const Node* doc) {
  if (!doc) return "no document\n";
  std::string out = DocumentLine(doc);
  size_t materials = 0;
  std::string materialLines;
  // The material count is advanced in the loop's step, so it equals the number of lines written.
  for (const Node* mat = doc->firstMaterial; mat; mat = mat->next, ++materials) materialLines += MaterialLine(mat);
  out += "materials: " + std::to_string(materials) + "\n" + materialLines;

  Outliner outliner;
  outliner.Walk(doc);
  out += "objects: " + std::to_string(outliner.objectCount);
  std::string types;
  for (const auto& [type, count] : outliner.types)
    types += (types.empty() ? " (" : ", ") + ObjectTypeName(type) + " " + std::to_string(count);
  if (!types.empty()) out += types + ")";
  out += "; tracks " + std::to_string(outliner.tracks.tracks) + ", keys " + std::to_string(outliner.tracks.keys) + "\n";
  return out + outliner.objects;
}

}  // namespace standin
