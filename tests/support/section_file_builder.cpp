/*
 * Builds scene files byte by byte from FxScene descriptions, in the newer form (version 30 and up,
 * 128-byte header) or the older form (96-byte header), and wraps them in a zlib-packed outer file.
 * Writer::Build reserves the header, then appends each section and records its count and offset in
 * the header slots, then the metadata strings and trailer. It writes the total size last. Newer
 * records go through the shared field lists via FixtureFieldWriter, and older ones are written
 * field by field. HeaderSlot and SetHeaderSlot use the same slot mapping to read or patch a built
 * file, and SampleScene and LongAnimationScene supply ready scenes.
 */
#include "tests/support/section_file_builder.h"

#include <zlib.h>

#include <cstring>

#include "tests/support/fixture_fields.h"
#include "tests/support/tvx_bytes.h"

namespace {

constexpr uint32_t kMagic = 0x48585654;  // "TVXH"

// File offset of a header slot, or -1 when the version's form lacks it.
int SlotOffset(uint32_t version, int slot) {
  if (version >= 30) return slot * 4;
  if (slot < 14) return slot * 4;
  if (slot >= 18 && slot < 28) return (slot - 4) * 4;
  return -1;
}

class Writer {
 public:
  explicit Writer(const FxScene& scene) : s_(scene), utf16_(TvxUtf16(scene.version)) {}

  std::string Build() {
    const uint32_t headerBytes = s_.version >= 30 ? 128 : 96;
    // The header is zero-filled, so any slot never set reads 0.
    out_.data.assign(headerBytes, '\0');
    Slot(0, kMagic);
    Slot(1, s_.version);
    Slot(2, s_.flags);
    Section(4, s_.lights, &Writer::Light);
    Section(6, s_.cameras, &Writer::Camera);
    Section(8, s_.materials, &Writer::Material);
    Section(10, s_.groups, &Writer::Group);
    Section(12, s_.vertices, &Writer::Vertex);
    // Edges and UV sets exist only in the newer form; their slots would be dropped by SlotOffset
    // anyway.
    if (s_.version >= 30) {
      Section(14, s_.edges, &Writer::Edge);
      Section(16, s_.uvSets, &Writer::UvSetRecord);
    }
    Section(18, s_.meshes, &Writer::Mesh);
    Section(20, s_.bones, &Writer::Bone);
    Section(22, s_.animations, &Writer::Animation);
    Slot(24, uint32_t(s_.metaStrings.size()));
    // Slot 24 holds the metadata string count and slot 25 the offset where those strings start.
    Slot(25, uint32_t(out_.size()));
    for (const std::u16string& meta : s_.metaStrings) Str(meta);
    out_.Raw(s_.trailer);
    // The total size, header and trailer included, is known only once everything is appended, so
    // slot 3 is set last.
    Slot(3, uint32_t(out_.size()));
    return out_.data;
  }

 private:
  void Slot(int slot, uint32_t value) {
    const int offset = SlotOffset(s_.version, slot);
    if (offset < 0) return;
    // Stores the value least significant byte first whatever the host order; for example, 0x10 in
    // slot 2 becomes bytes 10 00 00 00 at offset 8.
    for (int i = 0; i < 4; ++i) out_.data[size_t(offset + i)] = char(value >> (8 * i));
  }

  template <class Record>
  void Section(int slot, const std::vector<Record>& records, void (Writer::*write)(const Record&)) {
    // The count goes both into the header slot and at the start of the section body, and slot + 1
    // gets the body's offset.
    Slot(slot, uint32_t(records.size()));
    Slot(slot + 1, uint32_t(out_.size()));
    out_.U32(uint32_t(records.size()));
    for (const Record& r : records) (this->*write)(r);
  }

  void Str(const std::u16string& text) { out_.String(text, utf16_); }
  void Vec(const Vec3f& v) { out_.F32(v.x).F32(v.y).F32(v.z); }
  void Color(const Rgba& c) { out_.F32(c.r).F32(c.g).F32(c.b).F32(c.a); }
  void Quat(const Quatf& q) { out_.F32(q.x).F32(q.y).F32(q.z).F32(q.w); }
  void Transform(const NodeTransform& t) {
    float fields[38];
    std::memcpy(fields, &t, sizeof fields);
    out_.Floats(fields, 38);
  }
  bool Newer() const { return s_.version >= 30; }

  // The record through its field list.
  template <class Record, class List>
  void Listed(const Record& record, List list) {
    FixtureFieldWriter fields{out_, utf16_};
    list(fields, record);
  }

  void Light(const FxLight& l) {
    // In the older form a light stores only name, kind, origin and colour; its other fields are
    // not written.
    if (Newer()) return Listed(l, [](auto& io, auto& r) { LightFields(io, r); });
    Str(l.name);
    out_.I32(l.kind);
    Vec(l.transform.origin);
    Color(l.color);
  }

  void Camera(const FxCamera& c) {
    if (Newer()) return Listed(c, [](auto& io, auto& r) { CameraFields(io, r); });
    Str(c.name);
    out_.I32(c.kind);
    Vec(c.transform.xAxis);
    Vec(c.transform.yAxis);
    Vec(c.transform.zAxis);
    Vec(c.transform.origin);
    out_.F32(c.fieldOfView).F32(c.nearClip).F32(c.farClip);
  }

  void Group(const FxGroup& g) {
    if (Newer()) return Listed(g, [](auto& io, auto& r) { GroupFields(io, r); });
    Str(g.name);
  }

  // Flag 0x01 adds the normal and 0x02 the colour; SampleScene sets both.
  void Vertex(const FxVertex& v) {
    Vec(v.position);
    if (s_.flags & 0x01) Vec(v.normal);
    if (s_.flags & 0x02) Color(v.color);
    out_.U32(uint32_t(v.weights.size()));
    for (const VertexWeight& w : v.weights) out_.I32(w.bone).F32(w.weight);
  }

  template <class AnyEdge>
  void TenFields(const AnyEdge& e) {
    uint32_t fields[11];
    std::memcpy(fields, &e, sizeof fields);
    for (int i = 0; i < 11; ++i) {
      if (i != 1) out_.U32(fields[i]);
    }
  }
  void Edge(const ModelEdge& e) { TenFields(e); }

  void UvSetRecord(const FxUvSet& u) {
    Str(u.name);
    out_.U32(uint32_t(u.coords.size()));
    for (const UvCoord& c : u.coords) out_.U32(c.reserved).F32(c.u).F32(c.v);
    out_.U32(uint32_t(u.edges.size()));
    for (const UvEdge& e : u.edges) TenFields(e);
  }

  // Past the end of a list these give the missing value: -1 for indices and 0 for floats, so
  // shorter lists still produce one entry per corner.
  static int32_t At(const std::vector<int32_t>& v, size_t i, int32_t missing) { return i < v.size() ? v[i] : missing; }
  static float At(const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; }

  void Polygon(const FxPolygon& p) {
    const size_t corners = p.vertices.size();
    // storedCorners and storedChannels let a fixture declare counts that disagree with the data
    // actually written.
    out_.I32(p.storedCorners.value_or(int32_t(corners)));
    out_.I32(p.storedChannels.value_or(int32_t(p.channels.size())));
    if (Newer()) {
      out_.I32(p.group).I32(p.material).U32(p.reserved);
      // Newer form: a vertex and edge pair per corner, then for each channel a UV and UV-edge pair
      // per corner.
      for (size_t c = 0; c < corners; ++c) out_.I32(p.vertices[c]).I32(At(p.edges, c, -1));
      for (const FxChannel& ch : p.channels) {
        for (size_t c = 0; c < corners; ++c) out_.I32(At(ch.uv, c, -1)).I32(At(ch.uvEdge, c, -1));
      }
      return;
    }
    // Older form: no per-polygon group (the mesh carries one), the vertices, then a u, v float
    // pair per corner for each channel.
    out_.I32(p.material).U32(p.reserved);
    for (int32_t v : p.vertices) out_.I32(v);
    for (const FxChannel& ch : p.channels) {
      for (size_t c = 0; c < corners; ++c) {
        out_.F32(At(ch.u, c)).F32(At(ch.v, c));
        // Versions below 10 add one filler word after each pair.
        if (s_.version < 10) out_.U32(0xDEADBEEF);  // read past
      }
    }
  }

  void Mesh(const FxMesh& m) {
    if (!Newer()) out_.I32(m.group);
    out_.U32(uint32_t(m.polygons.size()));
    for (const FxPolygon& p : m.polygons) Polygon(p);
  }

  void Bone(const FxBone& b) {
    if (Newer()) return Listed(b, [](auto& io, auto& r) { BoneFields(io, r); });
    Str(b.name);
    out_.I32(b.parent);
    Vec(b.transform.origin);
    Quat(b.transform.rotation);
    // Scale is written only from version 9 on.
    if (s_.version >= 9) Vec(b.transform.scale);
    Color(b.color);
  }

  void Animation(const FxAnimation& a) {
    // The animation head goes through its field list in both forms; storedTrackCount can override
    // the written track count.
    Listed(a, [](auto& io, auto& r) { AnimationHeadFields(io, r); });
    out_.I32(a.storedTrackCount.value_or(int32_t(a.tracks.size())));
    for (const FxTrack& t : a.tracks) {
      out_.U32(uint32_t(t.positions.size()));
      for (const PositionKey& k : t.positions) {
        out_.F32(k.time);
        Vec(k.position);
      }
      out_.U32(uint32_t(t.rotations.size()));
      for (const RotationKey& k : t.rotations) {
        out_.F32(k.time);
        Quat(k.rotation);
      }
      out_.U32(uint32_t(t.scales.size()));
      for (const ScaleKey& k : t.scales) {
        out_.F32(k.time);
        Vec(k.scale);
      }
    }
  }

  void Material(const FxMaterial& m) {
    Listed(m, [](auto& io, auto& r) { MaterialHeadFields(io, r); });
    out_.I32(m.storedLayerCount.value_or(int32_t(m.layers.size())));
    for (const FxLayer& l : m.layers) Layer(l);
  }

  void Layer(const FxLayer& l) {
    // The newer layer head starts at 31, not 30, so a version 30 file pairs the old layer head
    // with the newer form of everything else.
    const bool newer = s_.version >= 31;
    if (newer) {
      Listed(l, [](auto& io, auto& r) { LayerHeadFields(io, r); });
    } else {
      out_.I32(l.key).I32(l.kind);
      out_.U32(l.oldHead[0]).U32(l.oldHead[1]).U32(l.flags);
      // Kinds 0 and 8 have no bodyFlags word.
      if (l.kind >= 1 && l.kind <= 7) out_.U32(l.bodyFlags);
    }
    // The body's fields take the layer's names and values in stored order.
    PulledFieldWriter body{out_, utf16_, l.names, l.values};
    // PulledFieldWriter ignores the values it is handed and pulls from the layer's names and
    // values, so these empty records only give the field lists their shape.
    static const MaterialLayer kNoLayer{};
    static const LayerTextureEntry kNoEntries[3] = {};
    // A true result ends the layer; otherwise kinds 4 and 5 are written below, and any other kind
    // gets no further body.
    if (FileLayerBodyFields(body, l.kind, kNoLayer.body)) return;
    if (l.kind == 4 && newer) {
      // For example, SampleScene's kind 4 layer has 3 names, giving count 3 and three entries,
      // each pulling the next name and values.
      out_.I32(l.storedEntryCount.value_or(int32_t(l.names.size())));
      for (size_t e = 0; e < l.names.size(); ++e) TextureEntryFields(body, kNoEntries[0]);
    } else if (l.kind == 4) {
      // The older form passes the fixed three-entry array, whatever names.size() is.
      OldEntryFields(body, kNoEntries);
    } else if (l.kind == 5) {
      SixFileNamesFields(body, kNoLayer.body.kind5);
    }
  }

  const FxScene& s_;
  const bool utf16_;
  TvxBytes out_;
};

// For example, seed 5 gives 5, 5.25, ..., 14.25.
NodeTransform SampleTransform(float seed) {
  NodeTransform t;
  float* fields = &t.xAxis.x;
  for (int i = 0; i < 38; ++i) fields[i] = seed + 0.25f * float(i);
  return t;
}

}  // namespace

// Gives the float's bit pattern, for exact comparisons with stored bytes.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

std::string BuildSectionFile(const FxScene& scene) { return Writer(scene).Build(); }

// deflateBound sizes the buffer for the whole output, so one Z_FINISH call finishes the stream;
// windowBits follows zlib (negative for raw deflate, plus 16 for gzip).
std::string DeflateStream(const std::string& inner, int level, int windowBits, int memLevel) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&z, uLong(inner.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inner.data()));
  z.avail_in = uInt(inner.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = uInt(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

std::string PackSectionFile(const std::string& inner, uint32_t outerVersion) {
  const uint32_t headerBytes = outerVersion >= 30 ? 128 : 96;
  // A small window and little state: the sweeps pack thousands of files,
  // and any zlib stream serves.
  const std::string packed = DeflateStream(inner, Z_DEFAULT_COMPRESSION, 10, 2);
  std::string file(headerBytes, '\0');
  // The version goes in first because SetHeaderSlot reads it from bytes 4 to 7 to map the later
  // slots.
  SetHeaderSlot(file, 1, outerVersion);
  SetHeaderSlot(file, 0, kMagic);
  SetHeaderSlot(file, 2, 0x10);
  SetHeaderSlot(file, 3, uint32_t(inner.size()));
  // Slot 5 is the offset of the packed bytes, right after the header, and slot 3 is the unpacked
  // size; UnpackedSceneFile reads both.
  SetHeaderSlot(file, 5, headerBytes);
  return file + packed;
}

// Returns 0 when the file is shorter than the slot or the version's form lacks it; for example,
// slot 15 in a version 9 file gives 0.
uint32_t HeaderSlot(const std::string& file, int slot) {
  uint32_t version = 0;
  if (file.size() >= 8) std::memcpy(&version, file.data() + 4, 4);
  const int offset = SlotOffset(version, slot);
  uint32_t value = 0;
  if (offset >= 0 && size_t(offset) + 4 <= file.size()) std::memcpy(&value, file.data() + offset, 4);
  return value;
}

void SetHeaderSlot(std::string& file, int slot, uint32_t value) {
  uint32_t version = 0;
  if (file.size() >= 8) std::memcpy(&version, file.data() + 4, 4);
  const int offset = slot == 1 ? 4 : SlotOffset(version, slot);
  // Slots that are absent or past the end are left alone, with no error.
  if (offset < 0 || size_t(offset) + 4 > file.size()) return;
  std::memcpy(file.data() + offset, &value, 4);
}

FxScene SampleScene(uint32_t version) {
  FxScene s;
  s.version = version;
  // Flags 0x03 make every vertex store both its normal and its colour.
  s.flags = 0x03;
  const bool newer = version >= 30;

  FxLight light;
  light.name = u"Key";
  light.tag = 1600;
  light.kind = 2;
  light.transform = SampleTransform(1);
  light.innerConeAngle = 10;
  light.outerConeAngle = 20;
  light.reserved1 = 1;
  light.intensity = 0.75f;
  light.color = {1, 0.5f, 0.25f, 1};
  light.reserved2 = 2;
  light.reserved3 = 8;
  s.lights = {light, light};
  s.lights[1].name = u"Fill";

  FxCamera camera;
  camera.name = u"Cam";
  camera.kind = 1;
  camera.transform = SampleTransform(3);
  camera.fieldOfView = 45;
  camera.nearClip = 1;
  camera.farClip = 1000;
  s.cameras = {camera};

  FxMaterial wood;
  wood.name = u"Wood";
  wood.reserved0 = 7;
  wood.diffuse = {0.5f, 0.25f, 0.125f, 1};
  wood.extraColors[2] = {0.1f, 0.2f, 0.3f, 0.4f};
  // Adds one layer for each kind 0 to 8, with six names for kind 5, three for kind 4 and one for
  // the rest, plus 12 values each; kind 3 gets values 3000 to 3011.
  for (int32_t kind = 0; kind <= 8; ++kind) {
    FxLayer layer;
    layer.key = 100 + kind;
    layer.kind = kind;
    layer.flags = 0x20u + uint32_t(kind);
    layer.layerTransform[0] = {0.5f, 0.5f, 0.0f};
    layer.layerTransform[1] = {2.0f, 2.0f, 1.0f};
    layer.oldHead[0] = 11;
    layer.oldHead[1] = 12;
    layer.bodyFlags = 0x7u + uint32_t(kind);
    const int names = kind == 5 ? 6 : kind == 4 ? 3 : 1;
    for (int i = 0; i < names; ++i) layer.names.push_back(u"tex" + std::u16string(1, char16_t(u'a' + i)) + u".png");
    for (uint32_t i = 0; i < 12; ++i) layer.values.push_back(1000 * uint32_t(kind) + i);
    wood.layers.push_back(layer);
  }
  FxMaterial plain;
  plain.name = u"Plain";
  s.materials = {wood, plain};

  FxGroup group;
  group.name = u"Body";
  group.reserved = 5;
  group.parent = 0;
  group.transform = SampleTransform(5);
  s.groups = {group, group};
  s.groups[1].name = u"Head";

  for (int i = 0; i < 6; ++i) {
    FxVertex v;
    v.position = {float(i), float(i % 2), float(-i)};
    v.normal = {0, 1, 0};
    v.color = {0.1f * float(i), 0.2f, 0.3f, 1};
    // Even vertices get two weights and odd ones none.
    if (i % 2 == 0) v.weights = {{0, 0.25f}, {1, 0.75f}};
    s.vertices.push_back(v);
  }

  if (newer) {
    for (int i = 0; i < 3; ++i) {
      ModelEdge e = {0x10, 77, i, i + 1, 0, 1, 2, 3, 4, 5, 1.5f};
      s.edges.push_back(e);
    }
    FxUvSet uv0;
    uv0.name = u"Main";
    for (int i = 0; i < 7; ++i) uv0.coords.push_back({uint32_t(i), 0.125f * float(i), 1 - 0.125f * float(i)});
    uv0.edges.push_back({3, 99, 0, 1, 0, -1, 1, -1, 2, -1, 0.5f});
    FxUvSet uv1;
    uv1.name = u"Second";
    uv1.coords.push_back({0, 0.5f, 0.5f});
    s.uvSets = {uv0, uv1};
  }

  // Corner c gets edge c. In channel b, it gets UV c + b, UV edge c (channel 0) or -1 (channel 1),
  // and u = 0.1c + b, v = 0.2c; for example, corner 2 of channel 1 gives UV 3, u 1.2 and v 0.4.
  auto polygon = [&](std::vector<int32_t> vertices, int32_t group, int32_t material) {
    FxPolygon p;
    p.vertices = vertices;
    p.group = group;
    p.material = material;
    p.reserved = 9;
    for (size_t c = 0; c < vertices.size(); ++c) p.edges.push_back(int32_t(c));
    for (int b = 0; b < 2; ++b) {
      FxChannel ch;
      for (size_t c = 0; c < vertices.size(); ++c) {
        ch.uv.push_back(int32_t(c) + b);
        ch.uvEdge.push_back(b == 0 ? int32_t(c) : -1);
        ch.u.push_back(0.1f * float(c) + float(b));
        ch.v.push_back(0.2f * float(c));
      }
      p.channels.push_back(ch);
    }
    return p;
  };
  FxMesh first;
  first.group = 0;
  first.polygons = {polygon({0, 1, 2}, 0, 0), polygon({2, 3, 4, 5}, 1, 1)};
  FxMesh second;
  second.group = 1;
  second.polygons = {polygon({1, 3, 5}, 1, -1)};
  s.meshes = {first, second};

  FxBone root;
  root.name = u"Root";
  root.transform = SampleTransform(7);
  root.transform.scale = {2, 3, 4};
  root.transform.rotation = {0, 0, 0.6f, 0.8f};
  root.color = {0.9f, 0.8f, 0.7f, 1};
  // The child copies all of root's values except its name and parent 0.
  FxBone child = root;
  child.name = u"Child";
  child.parent = 0;
  s.bones = {root, child};

  FxAnimation walk;
  walk.name = u"Walk";
  walk.reserved = 3;
  walk.startFrame = 0;
  walk.endFrame = 24;
  walk.frameRate = 25;
  FxTrack track;
  track.positions = {{0, {1, 2, 3}}, {0.5f, {4, 5, 6}}};
  track.rotations = {{0, {0, 0, 0, 1}}};
  track.scales = {{0.25f, {1, 1, 2}}};
  // The second track is empty, so all three of its key counts are written as 0.
  walk.tracks = {track, FxTrack{}};
  s.animations = {walk};

  s.metaStrings = {u"Fixture", u"v1"};
  return s;
}

// Builds a version 9 scene of one triangle and a chain of bones, each with parent b - 1 and one
// rotation track ending at lastKey. Bone 27 is named "BoneBb".
FxScene LongAnimationScene(int bones, float lastKey, size_t fileBytes) {
  FxScene s;
  s.version = 9;
  FxMaterial skin;
  skin.name = u"Skin";
  s.materials = {skin};
  FxGroup body;
  body.name = u"Body";
  s.groups = {body};
  for (int i = 0; i < 3; ++i) {
    FxVertex v;
    v.position = {float(i), float(i % 2), 1};
    v.weights = {{0, 1.0f}};
    s.vertices.push_back(v);
  }
  FxPolygon triangle;
  triangle.vertices = {0, 1, 2};
  triangle.material = 0;
  FxMesh mesh;
  mesh.polygons = {triangle};
  s.meshes = {mesh};
  FxAnimation animation;
  animation.name = u"Long";
  for (int b = 0; b < bones; ++b) {
    FxBone bone;
    bone.name = u"Bone" + std::u16string(1, char16_t(u'A' + b % 26)) + std::u16string(1, char16_t(u'a' + b / 26 % 26));
    bone.parent = b - 1;
    bone.transform.Reset();
    bone.transform.origin = {0, 1, 0};
    s.bones.push_back(bone);
    FxTrack track;
    track.rotations = {{0, {0, 0, 0, 1}}, {lastKey, {0, 0, 0.6f, 0.8f}}};
    animation.tracks.push_back(track);
  }
  s.animations = {animation};
  // A fileBytes of 0 means no padding.
  if (fileBytes == 0) return s;
  // Unused vertices of the same size each, as many as reach fileBytes.
  const size_t bare = BuildSectionFile(s).size();
  FxVertex unused;
  unused.position = {9, 9, 9};
  s.vertices.push_back(unused);
  const size_t perVertex = BuildSectionFile(s).size() - bare;
  s.vertices.pop_back();
  // Avoids dividing by zero, and adds nothing when the bare file already reaches fileBytes.
  if (perVertex == 0 || fileBytes <= bare) return s;
  s.vertices.resize(s.vertices.size() + (fileBytes - bare + perVertex - 1) / perVertex, unused);
  return s;
}
