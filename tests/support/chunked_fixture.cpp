// The chunked-file fixture builder: plain little-endian byte appends.
#include "tests/support/chunked_fixture.h"

#include <zlib.h>

#include <cstring>
#include <utility>

#include "tests/support/fixture_fields.h"
#include "tests/support/tvx_bytes.h"

namespace {

// Vec writes x, y, z (12 bytes) and Color writes r, g, b, a (16 bytes) as little-endian floats.
std::string Vec(const Vec3f& v) { return FixFloats({v.x, v.y, v.z}); }
std::string Color(const Rgba& c) { return FixFloats({c.r, c.g, c.b, c.a}); }

// A record written through its field list, strings in UTF-16.
template <class Record, class List>
std::string Listed(const Record& record, List list) {
  // The field-list callable writes into a fresh TvxBytes through the writer, and the bytes it
  // appended are returned.
  TvxBytes bytes;
  FixtureFieldWriter fields{bytes, true};
  list(fields, record);
  return bytes.data;
}

// Concatenates the pieces in order; an empty list gives an empty string.
std::string Join(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

// The ten stored fields of an edge record: all but the second.
template <typename Edge>
std::string EdgeFields(const Edge& edge) {
  // The static_assert pins the edge type to exactly eleven 32-bit words. A layout change then
  // fails to compile instead of writing shifted bytes.
  uint32_t words[11];
  static_assert(sizeof(Edge) == sizeof(words));
  std::memcpy(words, &edge, sizeof(words));
  TvxBytes bytes;
  bytes.U32(words[0]);
  // Word 0 is written, then words 2 to 10. That makes ten words (40 bytes), with words[1] skipped.
  for (int i = 2; i < 11; ++i) bytes.U32(words[i]);
  return bytes.data;
}

// The magic is cut or zero-padded to 4 bytes. Then come version, flags, size and stream offset as
// u32, then 28 zero bytes: 4 + 16 + 28 = 48 bytes in all.
std::string Header(const std::string& magic, uint32_t version, uint32_t flags, uint32_t size, uint32_t streamOffset) {
  std::string bytes = magic.substr(0, 4);
  bytes.resize(4, '\0');
  return bytes + TvxBytes().U32(version).U32(flags).U32(size).U32(streamOffset).data + std::string(28, '\0');
}

}  // namespace

std::string FixU32(uint32_t value) { return TvxBytes().U32(value).data; }
std::string FixI32(int32_t value) { return TvxBytes().I32(value).data; }
std::string FixF32(float value) { return TvxBytes().F32(value).data; }

std::string FixFloats(std::initializer_list<float> values) {
  return TvxBytes().Floats(values.begin(), int(values.size())).data;
}

std::string FixString(const std::u16string& text) { return TvxBytes().String(text, true).data; }

// Order: x, y, z axes, origin and scale as five Vec3 (60 bytes), then every matrix element, the
// rotation as x, y, z, w, then the three extra floats.
std::string FixTransform(const NodeTransform& t) {
  std::string bytes = Vec(t.xAxis) + Vec(t.yAxis) + Vec(t.zAxis) + Vec(t.origin) + Vec(t.scale);
  for (float m : t.matrix.m) bytes += FixF32(m);
  bytes += FixFloats({t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w});
  return bytes + FixFloats({t.extra[0], t.extra[1], t.extra[2]});
}

// A given length is stored as it is while the real payload still follows, so tests can write
// chunks whose length lies.
std::string FixChunk(uint32_t tag, const std::string& payload, std::optional<uint32_t> length) {
  return FixU32(tag) + FixU32(length.value_or(uint32_t(payload.size()))) + payload;
}

// The chunk's length covers the 4-byte count plus all records. Two 12-byte records give a 28-byte
// payload behind the 8-byte tag and length.
std::string FixCountedChunk(uint32_t tag, const std::vector<std::string>& records, std::optional<uint32_t> count) {
  return FixChunk(tag, FixU32(count.value_or(uint32_t(records.size()))) + Join(records));
}

// Each record wrapper hands its record to the matching field-list function through Listed.
std::string FixLight(const ModelLight& l) {
  return Listed(l, [](FixtureFieldWriter& io, const ModelLight& r) { LightFields(io, r); });
}

std::string FixCamera(const ModelCamera& c) {
  return Listed(c, [](FixtureFieldWriter& io, const ModelCamera& r) { CameraFields(io, r); });
}

std::string FixGroup(const ModelGroup& g) {
  return Listed(g, [](FixtureFieldWriter& io, const ModelGroup& r) { GroupFields(io, r); });
}

std::string FixBone(const ModelBone& b) {
  return Listed(b, [](FixtureFieldWriter& io, const ModelBone& r) { BoneFields(io, r); });
}

// Both edge types go through EdgeFields, so each must be eleven 32-bit words or the static_assert
// stops the build.
std::string FixEdge(const ModelEdge& edge) { return EdgeFields(edge); }
std::string FixUvEdge(const UvEdge& edge) { return EdgeFields(edge); }

// The reserved word, then u and v: 12 bytes per coordinate.
std::string FixUvCoord(const UvCoord& c) { return FixU32(c.reserved) + FixFloats({c.u, c.v}); }

// Position is always written. Normal, the six extra floats, colour and weights follow only when
// their flag bit is set, always in that order. With only kVertexWeights and two weights: 12 + 4 +
// 2 × 8 = 32 bytes.
std::string FixVertexRecord(const FixVertex& v, uint32_t flags) {
  std::string bytes = Vec(v.position);
  if (flags & kVertexNormal) bytes += Vec(v.normal);
  if (flags & kVertexExtra) {
    for (float f : v.extra) bytes += FixF32(f);
  }
  if (flags & kVertexColor) bytes += Color(v.color);
  if (flags & kVertexWeights) {
    bytes += FixU32(uint32_t(v.weights.size()));
    for (const VertexWeight& w : v.weights) bytes += FixI32(w.bone) + FixF32(w.weight);
  }
  return bytes;
}

// For {0, 1, 3, 2} with 2 channels: the edges are 0 to 3, the UV indices 0 to 3 then 100 to 103,
// and the UV edges 0 to 3 then 200 to 203.
FixPolygon FixPolygonOf(std::vector<int32_t> vertices, int32_t channels) {
  FixPolygon p;
  p.cornerCount = int32_t(vertices.size());
  p.channelCount = channels;
  for (int32_t i = 0; i < p.cornerCount; ++i) p.edges.push_back(i);
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t i = 0; i < p.cornerCount; ++i) {
      p.uvIndices.push_back(100 * c + i);
      p.uvEdges.push_back(200 * c + i);
    }
  }
  // vertices is moved only after its size has been taken into cornerCount.
  p.vertices = std::move(vertices);
  return p;
}

// The five header words are written as stored, not recomputed from the vectors. A shorter edges or
// uvEdges list pads each pair with -1.
std::string FixPolygonRecord(const FixPolygon& p) {
  std::string bytes =
      FixI32(p.cornerCount) + FixI32(p.channelCount) + FixI32(p.group) + FixI32(p.material) + FixU32(p.reserved);
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    bytes += FixI32(p.vertices[i]) + FixI32(i < p.edges.size() ? p.edges[i] : -1);
  }
  for (size_t i = 0; i < p.uvIndices.size(); ++i) {
    bytes += FixI32(p.uvIndices[i]) + FixI32(i < p.uvEdges.size() ? p.uvEdges[i] : -1);
  }
  return bytes;
}

// Three counted lists: position keys at 16 bytes, rotation keys at 20 and scale keys at 16. The
// sample track is 4+32 + 4+20 + 4+16 = 80 bytes, and an empty track is 12 bytes of zero counts.
std::string FixTrackRecord(const FixTrack& t) {
  std::string bytes = FixU32(uint32_t(t.positions.size()));
  for (const PositionKey& k : t.positions) bytes += FixF32(k.time) + Vec(k.position);
  bytes += FixU32(uint32_t(t.rotations.size()));
  for (const RotationKey& k : t.rotations) {
    bytes += FixFloats({k.time, k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w});
  }
  bytes += FixU32(uint32_t(t.scales.size()));
  for (const ScaleKey& k : t.scales) bytes += FixF32(k.time) + Vec(k.scale);
  return bytes;
}

std::string FixAnimation(const ModelAnimation& a, const std::vector<FixTrack>& tracks,
                         std::optional<uint32_t> trackCount) {
  // A given trackCount is stored, but every track in the list is still written after it.
  std::string bytes = Listed(a, [](FixtureFieldWriter& io, const ModelAnimation& r) { AnimationHeadFields(io, r); }) +
                      FixU32(trackCount.value_or(uint32_t(tracks.size())));
  for (const FixTrack& t : tracks) bytes += FixTrackRecord(t);
  return bytes;
}

// flags, layerTransform and entryCount keep their defaults; callers set them afterwards when
// needed.
FixLayer FixLayerOf(int32_t key, int32_t kind, std::vector<std::u16string> names, std::vector<uint32_t> words) {
  FixLayer layer;
  layer.key = key;
  layer.kind = kind;
  layer.names = std::move(names);
  layer.words = std::move(words);
  return layer;
}

std::string FixMaterial(const ModelMaterial& m, const std::vector<FixLayer>& layers) {
  std::string bytes = Listed(m, [](FixtureFieldWriter& io, const ModelMaterial& r) { MaterialHeadFields(io, r); }) +
                      FixU32(uint32_t(layers.size()));
  for (const FixLayer& layer : layers) {
    bytes += Listed(layer, [](FixtureFieldWriter& io, const FixLayer& r) { LayerHeadFields(io, r); });
    // The body's fields take the names and words in stored order.
    static const MaterialLayer kNoLayer{};
    static const LayerTextureEntry kNoEntry{};
    TvxBytes body;
    PulledFieldWriter fields{body, true, layer.names, layer.words};
    // Kind 4 writes an entry count, then one entry per name. Kind 5 writes its six-name body.
    // Other kinds use their field list, and when FileLayerBodyFields reports no body, the names
    // and then the words go in raw.
    if (layer.kind == 4) {
      body.U32(layer.entryCount.value_or(uint32_t(layer.names.size())));
      for (size_t i = 0; i < layer.names.size(); ++i) TextureEntryFields(fields, kNoEntry);
    } else if (layer.kind == 5) {
      SixFileNamesFields(fields, kNoLayer.body.kind5);
    } else if (!FileLayerBodyFields(fields, layer.kind, kNoLayer.body)) {
      for (const std::u16string& name : layer.names) body.String(name, true);
      for (uint32_t word : layer.words) body.U32(word);
    }
    bytes += body.data;
  }
  return bytes;
}

// A given length is stored as it is, while the whole content is still appended.
std::string FixEmbeddedFile(const std::u16string& name, const std::string& content, std::optional<uint32_t> length) {
  return FixString(name) + FixU32(length.value_or(uint32_t(content.size()))) + content;
}

// Each record is laid out by the flags passed here; SampleChunkedFile passes the same flags it
// puts in the header.
std::string FixVertexChunk(const std::vector<FixVertex>& vertices, uint32_t flags) {
  std::vector<std::string> records;
  for (const FixVertex& v : vertices) records.push_back(FixVertexRecord(v, flags));
  return FixCountedChunk(kTagVertices, records);
}

std::string FixPolygonChunk(const std::vector<FixPolygon>& polygons) {
  std::vector<std::string> records;
  for (const FixPolygon& p : polygons) records.push_back(FixPolygonRecord(p));
  return FixCountedChunk(kTagPolygons, records);
}

// The name comes first, then the coordinates and edges as counted sub-chunks, all inside one
// kTagUvSet chunk.
std::string FixUvSetChunk(const std::u16string& name, const std::vector<UvCoord>& coords,
                          const std::vector<UvEdge>& edges) {
  std::vector<std::string> coordRecords, edgeRecords;
  for (const UvCoord& c : coords) coordRecords.push_back(FixUvCoord(c));
  for (const UvEdge& e : edges) edgeRecords.push_back(FixUvEdge(e));
  return FixChunk(kTagUvSet, FixString(name) + FixCountedChunk(kTagUvCoords, coordRecords) +
                                 FixCountedChunk(kTagUvEdges, edgeRecords));
}

// The directory chunk always comes first, then the chunks in the order listed. The default size is
// the whole file, 48 header bytes plus the body, and the stream offset is 0.
std::string BuildChunkedFile(const ChunkedFixture& f) {
  std::string body = FixChunk(kTagDirectory, f.directory, f.directoryLength) + Join(f.chunks);
  const uint32_t length = uint32_t(48 + body.size());
  return Header(f.magic, f.version, f.flags, f.size.value_or(length), 0) + body;
}

std::string PackChunkedFile(const std::string& inner, uint32_t flags, std::optional<uint32_t> size) {
  // compressBound gives the largest stream size possible. compress2 at level 9 writes the actual
  // size back into packedLength, and resize trims to it.
  uLongf packedLength = compressBound(uLong(inner.size()));
  std::string packed(packedLength, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(inner.data()),
            uLong(inner.size()), 9);
  packed.resize(packedLength);
  // The unpacked length defaults to the inner file's size. The stream starts right after the
  // 48-byte header.
  return Header("TVXH", 34, flags | kPackedBody, size.value_or(uint32_t(inner.size())), 48) + packed;
}

std::string SampleChunkedFile(uint32_t flags) {
  ModelLight light{};
  light.name.SetWide(u"Lamp");
  light.kind = 2;
  light.transform.Reset();
  light.intensity = 1.5f;
  light.color = {1, 0.5f, 0.25f, 1};
  ModelCamera camera{};
  camera.name.SetWide(u"Camera");
  camera.transform.Reset();
  camera.fieldOfView = 45;
  ModelMaterial material{};
  material.name.SetWide(u"Wood");
  material.diffuse = {0.5f, 0.4f, 0.3f, 1};
  // A kind-1 layer with one name and three words, a kind-4 layer with two entries, and a kind-5
  // layer with six names.
  FixLayer texture = FixLayerOf(1, 1, {u"C:\\tex\\wood.png"}, {7, 0, 0});
  texture.flags = 2;
  FixLayer entries = FixLayerOf(2, 4, {u"a.png", u"b.png"}, {1, 2, 0, 3, 4, 0});
  FixLayer six = FixLayerOf(3, 5, {u"1", u"2", u"3", u"4", u"5", u"6"});
  ModelGroup group{};
  group.name.SetWide(u"Body");
  group.parent = -1;
  group.transform.Reset();
  ModelBone root{}, child{};
  root.name.SetWide(u"Root");
  root.parent = -1;
  root.transform.Reset();
  root.color = {1, 1, 0, 1};
  // Child copies root's fields, then gets its own name and parent 0, the first bone.
  child = root;
  child.name.SetWide(u"Child");
  child.parent = 0;
  ModelAnimation take{};
  take.name.SetWide(u"Take");
  take.endFrame = 30;
  take.frameRate = 30;
  // Two position keys, one rotation and one scale; the animation later gets a second, empty track
  // as well.
  FixTrack track{
      .positions = {{0, {1, 2, 3}}, {1, {4, 5, 6}}}, .rotations = {{0, {0, 0, 0, 1}}}, .scales = {{0, {1, 1, 1}}}};

  std::vector<FixVertex> quad(4);
  for (int i = 0; i < 4; ++i) {
    // The low and high bits of i give the corners (0,0), (1,0), (0,1) and (1,1). The colour's
    // first component steps by 0.25.
    quad[size_t(i)].position = {float(i & 1), float(i >> 1), 0};
    quad[size_t(i)].color = {0.25f * float(i), 1, 1, 1};
    quad[size_t(i)].weights = {{0, 0.75f}, {1, 0.25f}};
  }
  ModelEdge edge{};
  edge.vertex0 = 0;
  edge.vertex1 = 1;
  edge.length = 1;
  UvEdge uvEdge{};
  uvEdge.coord1 = 1;
  std::vector<UvCoord> coords = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}};
  std::string uvSets =
      FixCountedChunk(kTagUvSets, {FixUvSetChunk(u"Main", coords, {uvEdge}), FixUvSetChunk(u"Second", coords, {})});
  // The first mesh has every sub-chunk: polygons with two UV channels and with one, and two UV
  // sets, the second with no edges. The second mesh has only vertices and one triangle without
  // channels.
  std::string firstMesh =
      FixChunk(kTagMesh, FixVertexChunk(quad, flags) + FixCountedChunk(kTagEdges, {FixEdge(edge)}) +
                             FixPolygonChunk({FixPolygonOf({0, 1, 3, 2}, 2), FixPolygonOf({0, 1}, 1)}) + uvSets);
  std::string secondMesh =
      FixChunk(kTagMesh, FixVertexChunk(quad, flags) + FixPolygonChunk({FixPolygonOf({2, 1, 0}, 0)}));

  ChunkedFixture fixture;
  fixture.flags = flags;
  fixture.directory = FixU32(kTagLights) + FixU32(1);
  // The header flags also shape both vertex chunks above, so the sample's vertex records change
  // size with them. The kTagUnread chunk carries an arbitrary payload.
  fixture.chunks = {
      FixCountedChunk(kTagLights, {FixLight(light)}),
      FixCountedChunk(kTagCameras, {FixCamera(camera)}),
      FixCountedChunk(kTagMaterials, {FixMaterial(material, {texture, entries, six})}),
      FixCountedChunk(kTagEmbeddedFiles,
                      {FixEmbeddedFile(u"maps\\wood.png", "PNGDATA"), FixEmbeddedFile(u"empty.png", "")}),
      FixChunk(kTagUnread, "ignored"),
      FixCountedChunk(kTagGroups, {FixGroup(group)}),
      FixCountedChunk(kTagMeshes, {firstMesh, secondMesh}),
      FixCountedChunk(kTagBones, {FixBone(root), FixBone(child)}),
      FixCountedChunk(kTagAnimations, {FixAnimation(take, {track, {}})}),
      FixCountedChunk(kTagMetaStrings, {FixString(u"Product"), FixString(u"v1")}),
  };
  return BuildChunkedFile(fixture);
}
