// Scene files written by hand, byte by byte, from the file format, each with
// an annotated listing of its bytes beside it (tests/data/golden/NAME.txt,
// NAME.tvx). They check the readers independently of the fixture builders:
// every value below is the one the listing states for its bytes.
//
// A listing line is "OFFS: BB BB*N ... | meaning = value": OFFS the hex
// offset of its first byte, BB a byte in hex, BB*N the byte N times. "@file"
// and "@inner" start the bytes of the file itself and, for a packed file, the
// bytes its stream unpacks to. tests/data/golden/assemble.py writes NAME.tvx
// from the listing; the first test keeps the two in step.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/model_compare.h"
#include "tests/support/tvx_bytes.h"

namespace {

// Checks hand-written golden scene files two ways: against their annotated byte listings, and
// against the model the loader builds from them. Each GoldenFile entry names a .tvx/.txt pair, the
// model version the load should report, and a check function holding the listed values. One test
// rebuilds the bytes from the listing with ListingParts and compares them to the .tvx, unpacking
// the stream with zlib for a packed file. The other loads the .tvx and passes the model and the
// scene's directory to the check. Helpers such as Of, Words, Rows and Coords flatten model records
// into vectors, so a whole record compares in one EXPECT_EQ with readable output.
const std::string kGoldenDir = QB_TEST_DATA_DIR_FOR_HOST "/golden/";

// A missing file gives an empty string rather than an error. The first test catches that for the
// .tvx with ASSERT_FALSE, and a missing listing then shows up as a byte mismatch.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of each part of a listing ("file", "inner"); a line whose offset
// is not where the bytes before it end, or a byte that is not hex, is
// reported as a failure.
std::map<std::string, std::string> ListingParts(const std::string& text) {
  std::map<std::string, std::string> parts;
  // Bytes listed before any "@" line belong to the "file" part.
  std::string part = "file";
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // An "@inner" line switches the part that later bytes are appended to. Trailing carriage
    // returns and spaces are stripped, so a listing saved with CRLF line ends still names "inner".
    if (line.starts_with("@")) {
      part = line.substr(1);
      while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
      continue;
    }
    const size_t bar = line.find('|');
    // Lines without a four-character offset, a colon at index 4 and a bar are skipped. Headings
    // and free text can therefore sit in the listing, and offsets must be exactly four hex digits.
    if (line.size() < 6 || line[4] != ':' || bar == std::string::npos) continue;
    // Each part keeps its own byte string and so its own offsets from zero. This entry is created
    // when the first byte line of the part is read.
    std::string& bytes = parts[part];
    // The stated offset must equal the bytes gathered so far in this part. For example, after two
    // lines of eight bytes the next line must begin "0010:", so a dropped or extra byte is
    // reported at the line where it shows.
    EXPECT_EQ(std::stoul(line.substr(0, 4), nullptr, 16), bytes.size()) << "listing line " << number;
    // Only the text between the colon and the bar holds byte tokens. The meaning after the bar is
    // for readers.
    std::istringstream tokens(line.substr(5, bar - 5));
    std::string token;
    while (tokens >> token) {
      const size_t star = token.find('*');
      // "00*16" appends sixteen zero bytes. A token without a star appends its byte once, because
      // substr(0, npos) keeps the whole token.
      const size_t repeat = star == std::string::npos ? 1 : std::stoul(token.substr(star + 1));
      const std::string hex = token.substr(0, star);
      // A token whose hex part is not two characters is reported, but it is still parsed and
      // appended.
      EXPECT_EQ(hex.size(), 2u) << "listing line " << number;
      bytes.append(repeat, char(std::stoul(hex, nullptr, 16)));
    }
  }
  return parts;
}

// Widens byte by byte, which keeps ASCII paths as they are but turns each byte of a non-ASCII path
// into its own code unit.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

using Floats = std::vector<float>;
using Ints = std::vector<int32_t>;
using Keys = std::vector<Floats>;

Floats Of(const Vec3f& v) { return {v.x, v.y, v.z}; }
Floats Of(const Quatf& q) { return {q.x, q.y, q.z, q.w}; }
Floats Of(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
// A null array gives an empty vector whatever n is, so a channel the loader never filled compares
// as {}.
Ints Of(const int32_t* values, int32_t n) { return values ? Ints(values, values + n) : Ints(); }

// An edge or a UV edge: its ten 32-bit fields before the length.
template <class Edge>
Ints Words(const Edge& edge) {
  // Pins the edge layout at 44 bytes, ten 32-bit words plus the float length. Copying the first 40
  // bytes then yields exactly those ten fields, and a layout change fails to compile rather than
  // comparing the wrong bytes.
  static_assert(sizeof(Edge) == 44);
  Ints words(10);
  std::memcpy(words.data(), &edge, 40);
  return words;
}

// Keys as rows of their floats: time, then the value.
template <class Key>
Keys Rows(const Key* keys, int32_t n) {
  Keys rows;
  for (int32_t i = 0; i < n; ++i) {
    // One float per four bytes of key, read as raw floats. The checks expect four values for a
    // position or scale key and five for a rotation key, time first in each row.
    Floats row(sizeof(Key) / sizeof(float));
    std::memcpy(row.data(), &keys[i], sizeof(Key));
    rows.push_back(row);
  }
  return rows;
}

// Coordinates as rows of reserved, u, v.
Keys Coords(const UvSet& set) {
  Keys coords;
  for (int32_t i = 0; i < set.coordCount; ++i) {
    // The integer reserved field is converted to float so it can share a row with u and v. Version
    // 31 expects {7, 1, 0} for its second coordinate.
    coords.push_back({float(set.coords[i].reserved), set.coords[i].u, set.coords[i].v});
  }
  return coords;
}

// A transform as the listings store it: unit axes, a zero matrix.
NodeTransform Stored(Vec3f origin, Vec3f scale, Quatf rotation, Vec3f extra = {}) {
  // Starts from the transform the writer would build and then zeroes the matrix, because the
  // listings store a zero matrix. The three extra floats are copied in separately.
  NodeTransform t = WrittenNodeTransform(origin, scale, rotation);
  t.matrix = {};
  t.extra[0] = extra.x;
  t.extra[1] = extra.y;
  t.extra[2] = extra.z;
  return t;
}

const Floats kWhite = {1, 1, 1, 1};
const Floats kNoColor = {0, 0, 0, 0};
// The layer transform rows the version 9 file is expected to load with: ones in the middle row,
// zeros elsewhere. Versions 33 and 34 (the latter with nonzero third row) expect other rows.
const Keys kLayerTransformCreated = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}};
const Keys kLayerTransformZero = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
// Two channels of three corners, every UV edge index -1.
const Ints kNoUvEdges3[2] = {{-1, -1, -1}, {-1, -1, -1}};

// The polygon's per-corner vertices and edges and its two channels.
void ExpectPolygon(const ModelPolygon& p, int32_t group, int32_t material, uint32_t reserved, const Ints& vertices,
                   const Ints& edges, const Ints uv[2], const Ints uvEdges[2]) {
  EXPECT_EQ(p.group, group);
  EXPECT_EQ(p.material, material);
  EXPECT_EQ(p.reserved, reserved);
  // Asserted first, so a wrong corner count stops the check before the arrays below are read with
  // the model's count and compared.
  ASSERT_EQ(p.cornerCount, int32_t(vertices.size()));
  EXPECT_EQ(Of(p.cornerVertices, p.cornerCount), vertices);
  EXPECT_EQ(Of(p.cornerEdges, p.cornerCount), edges);
  // Every golden polygon carries exactly two channels. The assert guards the indexing of
  // uvChannels[1].
  ASSERT_EQ(p.uvChannelCount, 2);
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(Of(p.uvChannels[b].uvIndices, p.cornerCount), uv[b]) << "channel " << b;
    EXPECT_EQ(Of(p.uvChannels[b].uvEdgeIndices, p.cornerCount), uvEdges[b]) << "channel " << b;
  }
}

// Position, colour and (bone, weight) pairs of every scene vertex.
struct VertexValues {
  Floats position;
  Floats color;
  std::vector<std::pair<int32_t, float>> weights;
};

void ExpectVertices(const SceneModel& m, const std::vector<VertexValues>& expected) {
  ASSERT_EQ(m.vertexCount, int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const ModelVertex& v = m.vertices[i];
    EXPECT_EQ(Of(v.position), expected[i].position) << "vertex " << i;
    // Normals are expected to be zero in every golden file.
    EXPECT_EQ(Of(v.normal), (Floats{0, 0, 0})) << "vertex " << i;
    EXPECT_EQ(Of(v.color), expected[i].color) << "vertex " << i;
    std::vector<std::pair<int32_t, float>> weights;
    // Weights are gathered as (bone, weight) pairs in stored order, so order matters as well as
    // values.
    for (int32_t w = 0; w < v.weightCount; ++w) weights.emplace_back(v.weights[w].bone, v.weights[w].weight);
    EXPECT_EQ(weights, expected[i].weights) << "vertex " << i;
  }
}

// The material's fields before its layers.
void ExpectMaterial(const ModelMaterial& material, const char16_t* name, int32_t reserved0, const Floats& diffuse,
                    const Keys& extraColors, Floats reserved, int32_t layers) {
  EXPECT_EQ(Wide(material.name), name);
  EXPECT_EQ(material.reserved0, reserved0);
  EXPECT_EQ(Of(material.diffuse), diffuse);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Of(material.extraColors[i]), extraColors[i]) << "extra colour " << i;
  EXPECT_EQ((Floats{material.reserved1, material.reserved2}), reserved);
  // Asserted so that callers can index material.layers up to this count.
  ASSERT_EQ(material.layerCount, layers);
}

void ExpectLayerHead(const MaterialLayer& layer, int32_t key, int32_t kind, uint32_t flags, const Keys& transform) {
  EXPECT_EQ(layer.key, key);
  EXPECT_EQ(layer.kind, kind);
  EXPECT_EQ(layer.flags, flags);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Of(layer.layerTransform[i]), transform[i]) << "layerTransform " << i;
}

// The one group and one material of a single-mesh scene, as the clean-up
// counts them.
void ExpectCounted(const SceneModel& m, const char16_t* group, int32_t polygons) {
  // Group and material polygon counts come from the clean-up after a read, not from the file. Each
  // golden scene has one mesh with one polygon, so every caller passes 1.
  ASSERT_EQ(m.groupCount, 1);
  EXPECT_EQ(Wide(m.groups[0].name), group);
  EXPECT_EQ(m.groups[0].polygonCount, polygons);
  ASSERT_EQ(m.groups[0].memberCount, 1);
  EXPECT_EQ(m.groups[0].members[0].material, 0);
  EXPECT_EQ(m.groups[0].members[0].polygonCount, polygons);
  ASSERT_EQ(m.materialCount, 1);
  EXPECT_EQ(m.materials[0].polygonCount, polygons);
}

// Name, tag, kind and transform of a light or a camera.
template <class Placed>
void ExpectHead(const Placed& record, const char16_t* name, int32_t tag, int32_t kind, const NodeTransform& transform) {
  EXPECT_EQ(Wide(record.name), name);
  EXPECT_EQ(record.tag, tag);
  EXPECT_EQ(record.kind, kind);
  ExpectSameTransform(record.transform, transform);
}

// The one light: cone angles, reserved0, reserved1 and intensity in `cone`,
// reserved2 and reserved3 in `tail`.
void ExpectLight(const SceneModel& m, const char16_t* name, int32_t tag, int32_t kind, const NodeTransform& transform,
                 const Floats& cone, const Floats& color, const Floats& tail) {
  ASSERT_EQ(m.lightCount, 1);
  const ModelLight& light = m.lights[0];
  ExpectHead(light, name, tag, kind, transform);
  // Compared in this order: inner cone, outer cone, reserved0, reserved1, intensity.
  EXPECT_EQ((Floats{light.innerConeAngle, light.outerConeAngle, light.reserved0, light.reserved1, light.intensity}),
            cone);
  EXPECT_EQ(Of(light.color), color);
  EXPECT_EQ((Floats{light.reserved2, light.reserved3}), tail);
}

void ExpectCamera(const SceneModel& m, const char16_t* name, int32_t tag, int32_t kind, const NodeTransform& transform,
                  const Floats& view) {
  ASSERT_EQ(m.cameraCount, 1);
  const ModelCamera& camera = m.cameras[0];
  ExpectHead(camera, name, tag, kind, transform);
  EXPECT_EQ((Floats{camera.fieldOfView, camera.nearClip, camera.farClip}), view);
}

// The one bone of a file of version 30 or later.
void ExpectBone(const SceneModel& m, const char16_t* name, const NodeTransform& transform, const Floats& color,
                int32_t weightedVertices) {
  ASSERT_EQ(m.boneCount, 1);
  const ModelBone& bone = m.bones[0];
  EXPECT_EQ(Wide(bone.name), name);
  EXPECT_EQ(bone.parent, -1);
  ExpectSameTransform(bone.transform, transform);
  EXPECT_EQ(Of(bone.color), color);
  EXPECT_EQ(bone.weightedVertexCount, weightedVertices);
}

// The one animation, with its one track.
void ExpectAnimation(const SceneModel& m, const char16_t* name, uint32_t reserved, const Floats& frames,
                     const Keys& positions, const Keys& rotations, const Keys& scales) {
  ASSERT_EQ(m.animationCount, 1);
  const ModelAnimation& animation = m.animations[0];
  EXPECT_EQ(Wide(animation.name), name);
  EXPECT_EQ(animation.reserved, reserved);
  EXPECT_EQ((Floats{animation.startFrame, animation.endFrame, animation.frameRate}), frames);
  ASSERT_EQ(animation.trackCount, 1);
  const AnimTrack& track = animation.tracks[0];
  EXPECT_EQ(Rows(track.positionKeys, track.positionKeyCount), positions);
  EXPECT_EQ(Rows(track.rotationKeys, track.rotationKeyCount), rotations);
  EXPECT_EQ(Rows(track.scaleKeys, track.scaleKeyCount), scales);
}

void CheckVersion9(const SceneModel& m, const std::u16string& directory) {
  // Index into the header counts for the meta strings; version 9 expects one.
  EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 1);

  // The older light record stores kind, origin and colour; the rest is 0.
  NodeTransform lightPlace = {};
  lightPlace.origin = {1, 2, 3};
  ExpectLight(m, u"Lamp", 0, 2, lightPlace, {0, 0, 0, 0, 0}, {1, 0.5f, 0.25f, 1}, {0, 0});
  EXPECT_EQ(m.cameraCount, 0);

  ExpectCounted(m, u"Body", 1);
  // The version 9 group is expected with parent 0, while version 31 expects -1.
  EXPECT_EQ(m.groups[0].parent, 0);
  const ModelMaterial& material = m.materials[0];
  ExpectMaterial(material, u"Red", 7, {1, 0, 0, 1}, {{0, 0.5f, 0, 1}, kNoColor, kNoColor, kNoColor}, {0.25f, 0.75f}, 1);
  const MaterialLayer& layer = *material.layers[0];
  ExpectLayerHead(layer, 3, 1, 5, kLayerTransformCreated);
  // Layer file names come back joined to the scene's directory, so the expected name is built from
  // the directory the loader reports.
  EXPECT_EQ(Wide(layer.body.file.fileName), directory + u"wood.png");
  EXPECT_EQ(layer.body.file.reserved0, 11);
  EXPECT_EQ((Floats{layer.body.file.reserved1, layer.body.file.reserved2}), (Floats{0.5f, 2}));

  ExpectVertices(
      m, {{{0, 0, 0}, {1, 0, 0, 1}, {{0, 1.0f}}}, {{1, 0, 0}, {0, 1, 0, 1}, {}}, {{0, 1, 0}, {0, 0, 1, 1}, {}}});
  EXPECT_EQ(m.edgeCount, 0);

  ASSERT_EQ(m.meshCount, 1);
  ASSERT_EQ(m.meshes[0].polygonCount, 1);
  const Ints uv[2] = {{0, 1, 2}, {0, 1, 2}};
  // Polygon reserved 9; corners in stored order {2, 0, 1}; no edges, as edgeCount is 0.
  ExpectPolygon(m.meshes[0].polygons[0], 0, 0, 9, {2, 0, 1}, {-1, -1, -1}, uv, kNoUvEdges3);
  ASSERT_EQ(m.uvSetCount, 2);
  EXPECT_EQ(Wide(m.uvSets[0].name), u"UVSet1");
  EXPECT_EQ(Wide(m.uvSets[1].name), u"UVSet2");
  EXPECT_EQ(Coords(m.uvSets[0]), (Keys{{0, 0.25f, 0.5f}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(Coords(m.uvSets[1]), (Keys{{0, 0.5f, 0.5f}, {0, 0.75f, 0.25f}, {0, 0.25f, 0.75f}}));

  // The older bone record stores origin, rotation and scale only.
  ASSERT_EQ(m.boneCount, 1);
  const ModelBone& bone = m.bones[0];
  EXPECT_EQ(Wide(bone.name), u"Root");
  EXPECT_EQ(bone.parent, -1);
  EXPECT_EQ(Of(bone.transform.origin), (Floats{0, 1, 0}));
  EXPECT_EQ(Of(bone.transform.rotation), (Floats{0, 0, 0, 1}));
  EXPECT_EQ(Of(bone.transform.scale), (Floats{2, 2, 2}));
  EXPECT_EQ(Of(bone.color), (Floats{1, 1, 0, 1}));
  // One weighted vertex, matching the single weight on vertex 0 for bone 0 above.
  EXPECT_EQ(bone.weightedVertexCount, 1);
  EXPECT_EQ(m.animationCount, 0);
}

// Loaded from a packed file; the model is expected to carry version 31.
void CheckVersion31(const SceneModel& m, const std::u16string& directory) {
  EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 0);
  EXPECT_EQ(m.lightCount, 0);
  ExpectCamera(m, u"Cam", 5, 1, Stored({0, 2, -10}, {1, 1, 1}, {0, 0, 0, 1}, {0.25f, 0, 0}), {45, 0.1f, 100});

  ExpectCounted(m, u"Hull", 1);
  const ModelGroup& group = m.groups[0];
  EXPECT_EQ(group.reserved, 6);
  EXPECT_EQ(group.parent, -1);
  ExpectSameTransform(group.transform, Stored({1, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}));

  const ModelMaterial& material = m.materials[0];
  ExpectMaterial(material, u"Blue", 0, {0, 0, 1, 1}, {kNoColor, kNoColor, kNoColor, {1, 0, 0, 0.5f}}, {0, 1}, 2);
  const MaterialLayer& wood = *material.layers[0];
  ExpectLayerHead(wood, 1, 1, 2, {{1, 1, 1}, {0, 0, 0}, {0.5f, 0.25f, 0}});
  EXPECT_EQ(Wide(wood.body.file.fileName), directory + u"wood.png");
  EXPECT_EQ(wood.body.file.reserved0, 3);
  EXPECT_EQ((Floats{wood.body.file.reserved1, wood.body.file.reserved2}), (Floats{1, 0.5f}));
  const MaterialLayer& bump = *material.layers[1];
  ExpectLayerHead(bump, 2, 6, 0, kLayerTransformZero);
  EXPECT_EQ(Wide(bump.body.named.fileName), directory + u"bump.png");
  EXPECT_EQ(bump.body.named.reserved0, 4);

  ExpectVertices(
      m, {{{0, 0, 0}, kWhite, {{0, 1.0f}}}, {{1, 0, 0}, kWhite, {}}, {{1, 1, 0}, kWhite, {}}, {{0, 1, 0}, kWhite, {}}});

  ASSERT_EQ(m.edgeCount, 1);
  // Edge flags 0x10 and the vertex, polygon and UV fields as the listing gives them, -1 where a
  // slot is empty.
  EXPECT_EQ(Words(m.edges[0]), (Ints{0x10, 0, 0, 1, 0, -1, 2, -1, 3, -1}));
  EXPECT_EQ(m.edges[0].length, 1.0f);

  ASSERT_EQ(m.uvSetCount, 1);
  EXPECT_EQ(Wide(m.uvSets[0].name), u"UVMap");
  EXPECT_EQ(Coords(m.uvSets[0]), (Keys{{0, 0, 0}, {7, 1, 0}, {0, 1, 1}, {0, 0, 1}}));
  EXPECT_EQ(m.uvSets[0].edgeCount, 0);

  ASSERT_EQ(m.meshCount, 1);
  ASSERT_EQ(m.meshes[0].polygonCount, 1);
  // With one UV set in this file, channel 1 holds -1 at every corner. Channel 0 runs backwards,
  // from 3 to 0.
  const Ints uv[2] = {{3, 2, 1, 0}, {-1, -1, -1, -1}};
  const Ints noUvEdges[2] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  ExpectPolygon(m.meshes[0].polygons[0], 0, 0, 12, {0, 1, 2, 3}, {0, -1, -1, -1}, uv, noUvEdges);

  ExpectBone(m, u"Spine", Stored({0, 2, 0}, {1, 1, 1}, {0, 0, 0, 1}), {1, 0, 1, 1}, 1);
  // Two rotation keys: identity at time 0, then (0, 0.6, 0, 0.8) at time 0.5, a unit quaternion
  // since 0.6² + 0.8² = 1. There are no scale keys.
  ExpectAnimation(m, u"Walk", 0, {0, 10, 24}, {{0, 0, 2, 0}}, {{0, 0, 0, 0, 1}, {0.5f, 0, 0.6f, 0, 0.8f}}, {});
}

void CheckVersion33(const SceneModel& m, const std::u16string& directory) {
  EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 2);

  // The light's name holds a non-ASCII character, so names are checked as wide text.
  ExpectLight(m, u"S\u00FCn", 1600, 3, Stored({0, 10, 0}, {1, 1, 1}, {0, 0, 0, 1}), {30, 45, 0, 1, 2}, {1, 1, 0.5f, 1},
              {0, 0.25f});
  EXPECT_EQ(m.cameraCount, 0);

  ExpectCounted(m, u"TVXGroup0", 1);
  const ModelMaterial& material = m.materials[0];
  ExpectMaterial(material, u"Green", 0, {0, 1, 0, 1}, {kNoColor, kNoColor, kNoColor, kNoColor}, {0, 0}, 1);
  const MaterialLayer& layer = *material.layers[0];
  ExpectLayerHead(layer, 5, 4, 0, kLayerTransformZero);
  // A kind 4 layer holds a list of texture entries rather than one file name; this file stores
  // one.
  ASSERT_EQ(layer.body.kind4.entryCount, 1);
  const LayerTextureEntry& entry = layer.body.kind4.entries[0];
  EXPECT_EQ(Wide(entry.name), directory + u"leaf.png");
  EXPECT_EQ((Ints{entry.reserved0, entry.reserved1}), (Ints{1, 2}));
  EXPECT_EQ(entry.reserved2, 0.5f);

  ExpectVertices(
      m,
      {{{0, 0, 0}, {1, 0.5f, 0, 1}, {{0, 0.25f}, {0, 0.75f}}}, {{2, 0, 0}, kWhite, {}}, {{0, 2, 0}, {0, 0, 0, 1}, {}}});
  EXPECT_EQ(m.edgeCount, 0);
  ASSERT_EQ(m.uvSetCount, 2);
  for (int s = 0; s < 2; ++s) EXPECT_EQ(m.uvSets[s].coordCount, 0) << s;
  EXPECT_EQ(Wide(m.uvSets[1].name), u"UVSet2");

  ASSERT_EQ(m.meshCount, 1);
  ASSERT_EQ(m.meshes[0].polygonCount, 1);
  const Ints uv[2] = {{-1, -1, -1}, {0, 1, 2}};
  // Only channel 1 has UV edges (5, 6, 7). Channel 0 is -1 throughout.
  const Ints uvEdges[2] = {{-1, -1, -1}, {5, 6, 7}};
  ExpectPolygon(m.meshes[0].polygons[0], 0, 0, 0, {0, 1, 2}, {-1, -1, -1}, uv, uvEdges);

  ExpectBone(m, u"Arm", Stored({1, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}), {0, 0, 1, 1}, 2);
  EXPECT_EQ(m.animationCount, 0);
}

void CheckVersion34(const SceneModel& m, const std::u16string& directory) {
  EXPECT_EQ(m.headerCounts[kHeaderMetaStrings], 1);
  EXPECT_EQ(m.lightCount, 0);
  ExpectCamera(m, u"View", 0, 2, Stored({0, 1, 5}, {1, 1, 1}, {0, 0, 0, 1}), {30, 0.5f, 100});

  ExpectCounted(m, u"TVXGroup0", 1);
  const ModelMaterial& material = m.materials[0];
  ExpectMaterial(material, u"Steel", 2, {0.5f, 0.5f, 0.5f, 1}, {kNoColor, kNoColor, kNoColor, kNoColor}, {0, 0}, 1);
  const MaterialLayer& layer = *material.layers[0];
  ExpectLayerHead(layer, 9, 7, 1, {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}});
  EXPECT_EQ(Wide(layer.body.named.fileName), directory + u"steel.png");
  EXPECT_EQ(layer.body.named.reserved0, 4);

  ExpectVertices(
      m, {{{0, 0, 0}, {1, 0, 0, 1}, {{0, 1.0f}}}, {{3, 0, 0}, {0, 1, 0, 1}, {}}, {{0, 3, 0}, {0, 0, 1, 1}, {}}});

  ASSERT_EQ(m.edgeCount, 1);
  EXPECT_EQ(Words(m.edges[0]), (Ints{1, 0, 1, 2, 0, -1, -1, -1, 0, -1}));
  EXPECT_EQ(m.edges[0].length, 4.0f);

  ASSERT_EQ(m.uvSetCount, 1);
  const UvSet& set = m.uvSets[0];
  EXPECT_EQ(Wide(set.name), u"UVSet1");
  EXPECT_EQ(Coords(set), (Keys{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}}));
  ASSERT_EQ(set.edgeCount, 1);
  // UV edges share the edge record layout, so Words reads them the same way.
  EXPECT_EQ(Words(set.edges[0]), (Ints{2, 0, 0, 1, 0, -1, 1, -1, 2, -1}));
  EXPECT_EQ(set.edges[0].length, 1.0f);

  ASSERT_EQ(m.meshCount, 1);
  // The mesh name is compared as a plain wide string rather than through Wide.
  EXPECT_EQ(std::u16string(m.meshes[0].name), u"TVXMesh0");
  ASSERT_EQ(m.meshes[0].polygonCount, 1);
  const Ints uv[2] = {{0, 1, 2}, {2, 1, 0}};
  ExpectPolygon(m.meshes[0].polygons[0], 0, 0, 4, {0, 1, 2}, {-1, -1, -1}, uv, kNoUvEdges3);

  ExpectBone(m, u"Hip", Stored({0, 0, 3}, {1, 1, 1}, {0, 0, 0, 1}), {0.5f, 0.5f, 0, 1}, 1);
  // The stored track count is not kept: one track per bone.
  ExpectAnimation(m, u"Idle", 3, {0, 5, 30}, {}, {{0, 0, 0, 0, 1}}, {{0.5f, 2, 2, 2}});
}

struct GoldenFile {
  const char* name;  // NAME.tvx and NAME.txt in the golden directory
  // Checked against model.version after the load.
  int32_t version;   // the model's version after the load
  void (*check)(const SceneModel& model, const std::u16string& sceneDirectory);
};

void PrintTo(const GoldenFile& file, std::ostream* out) { *out << file.name; }

// Each entry yields one run of each TEST_P below.
const GoldenFile kGoldenFiles[] = {
    {"v9_scene", 9, CheckVersion9},
    {"v31_packed", 31, CheckVersion31},
    {"v33_scene", 33, CheckVersion33},
    {"v34_scene", 34, CheckVersion34},
};

class GoldenFiles : public ::testing::TestWithParam<GoldenFile> {
 protected:
  // Saves the current directory, because loading changes it. A failed save aborts the test before
  // its body runs.
  void SetUp() override { ASSERT_GT(plat::CurrentDirectory(savedDirectory_, 1024), 0); }
  // Reading moves the process into the scene's directory.
  void TearDown() override { plat::ChangeDirectory(savedDirectory_); }

  // Both files share the name and differ only in extension.
  std::string Path(const char* extension) const { return kGoldenDir + GetParam().name + extension; }

  // Sized to match the 1024 passed to CurrentDirectory in SetUp.
  char16_t savedDirectory_[1024] = {};
};

TEST_P(GoldenFiles, ListingMatchesTheFile) {
  const std::string file = ReadFileBytes(Path(".tvx"));
  ASSERT_FALSE(file.empty());
  std::map<std::string, std::string> parts = ListingParts(ReadFileBytes(Path(".txt")));
  EXPECT_TRUE(parts["file"] == file) << "the listing's bytes are not those of " << Path(".tvx");
  // Unpacked files have no inner part and are done here.
  if (parts.count("inner") == 0) return;
  // A packed file: the stream from the offset in slot 5 unpacks to the listed
  // inner bytes.
  ASSERT_GE(file.size(), 24u);
  uint32_t streamOffset = 0;
  std::memcpy(&streamOffset, file.data() + 20, 4);
  // Keeps the stream pointer inside the file before zlib reads from it.
  ASSERT_LT(streamOffset, file.size());
  // Sixteen bytes beyond the listed size let a stream that unpacks slightly longer still
  // decompress and fail the byte comparison instead. A much longer stream fails the Z_OK assert
  // with a buffer error.
  std::string unpacked(parts["inner"].size() + 16, '\0');
  uLongf unpackedSize = uLongf(unpacked.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize,
                       reinterpret_cast<const Bytef*>(file.data() + streamOffset), uLong(file.size() - streamOffset)),
            Z_OK);
  // uncompress wrote the real unpacked length into unpackedSize; trimming to it makes a shorter
  // stream fail the comparison.
  unpacked.resize(unpackedSize);
  EXPECT_TRUE(unpacked == parts["inner"]) << "the stream does not unpack to the listed inner bytes";
}

TEST_P(GoldenFiles, LoadsWithTheListedValues) {
  const std::u16string path = Widen(Path(".tvx"));
  auto file = std::make_unique<ScopedSceneFile>();
  // The loader must report a successful read before any listed value is compared.
  ASSERT_EQ(file->Load(path.c_str()), kSceneFileRead);
  EXPECT_EQ(file->model.version, GetParam().version);
  char16_t directory[kNameCapacity];
  // The checks append bare file names to this directory, so it is expected to end with a
  // separator.
  ASSERT_EQ(SceneFile::GetSceneDirectory(path.c_str(), directory), 1);
  GetParam().check(file->model, directory);
}

// Names each instance after its file, for example
// Listed/GoldenFiles.LoadsWithTheListedValues/v9_scene.
INSTANTIATE_TEST_SUITE_P(Listed, GoldenFiles, ::testing::ValuesIn(kGoldenFiles),
                         [](const ::testing::TestParamInfo<GoldenFile>& info) { return std::string(info.param.name); });

}  // namespace
