// Builds section files (versions 6 to 33) from a small description, so that
// reader tests control every byte: the header of the version's form, every
// section in the record form of the version, strings in the version's
// encoding, and on request a packed file around them. This is test code of
// its own, not the product's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/scene_model.h"

// Raw bits of a float, for the numeric layer fields.
uint32_t FloatBits(float value);

struct FxLight {
  std::u16string name;
  int32_t tag = 0, kind = 0;
  NodeTransform transform = {};  // below 30 only the origin is stored
  float innerConeAngle = 0, outerConeAngle = 0, reserved0 = 0, reserved1 = 0, intensity = 0;
  Rgba color = {};
  float reserved2 = 0, reserved3 = 0;
};

struct FxCamera {
  std::u16string name;
  int32_t tag = 0, kind = 0;
  NodeTransform transform = {};  // below 30 the axes and origin are stored
  float fieldOfView = 0, nearClip = 0, farClip = 0;
};

struct FxGroup {
  std::u16string name;
  int32_t reserved = 0, parent = 0;  // stored from version 30 on, with the transform
  NodeTransform transform = {};
};

struct FxVertex {
  Vec3f position = {};
  Vec3f normal = {};          // written when the header has flag 0x01
  Rgba color = {1, 1, 1, 1};  // written when the header has flag 0x02
  std::vector<VertexWeight> weights;
};

struct FxUvSet {
  std::u16string name;
  std::vector<UvCoord> coords;
  std::vector<UvEdge> edges;  // `index` is not written
};

// One UV channel of a polygon: indices from version 30 on, values below.
struct FxChannel {
  std::vector<int32_t> uv, uvEdge;  // one per corner; missing entries are -1
  std::vector<float> u, v;          // one per corner; missing entries are 0
};

struct FxPolygon {
  std::vector<int32_t> vertices;
  std::vector<int32_t> edges;  // from version 30 on; missing entries are -1
  std::vector<FxChannel> channels;
  int32_t group = 0;  // from version 30 on; below, the mesh block's group
  int32_t material = -1;
  uint32_t reserved = 0;
  // Written in place of the real counts (the records follow the real ones).
  std::optional<int32_t> storedCorners, storedChannels;
};

struct FxMesh {
  int32_t group = 0;  // below version 30: the block's group number
  std::vector<FxPolygon> polygons;
};

struct FxBone {
  std::u16string name;
  int32_t parent = -1;
  NodeTransform transform = {};  // below 30: origin, rotation and (from 9) scale
  Rgba color = {1, 1, 1, 1};
};

struct FxTrack {
  std::vector<PositionKey> positions;
  std::vector<RotationKey> rotations;
  std::vector<ScaleKey> scales;
};

struct FxAnimation {
  std::u16string name;
  uint32_t reserved = 0;
  float startFrame = 0, endFrame = 30, frameRate = 30;
  std::vector<FxTrack> tracks;
  std::optional<int32_t> storedTrackCount;
};

// A texture layer. The body is written by kind: names are its strings in
// stored order (missing ones empty) and values its other 32-bit fields in
// stored order (missing ones 0). Kind 4 from version 31 on writes one entry
// per name (three values each); below 31 it writes three names and twelve
// values.
struct FxLayer {
  int32_t key = 1, kind = 1;
  uint32_t flags = 0;
  Vec3f layerTransform[3] = {};  // from version 31 on
  uint32_t oldHead[2] = {};      // below 31: the two values read past
  uint32_t bodyFlags = 0;        // below 31: the first u32 of the bodies of kinds 1 to 7
  std::vector<std::u16string> names;
  std::vector<uint32_t> values;
  std::optional<int32_t> storedEntryCount;  // kind 4 from 31 on
};

struct FxMaterial {
  std::u16string name;
  int32_t reserved0 = 0;
  Rgba diffuse = {1, 1, 1, 1};
  Rgba extraColors[4] = {};
  float reserved1 = 128, reserved2 = 1;
  std::vector<FxLayer> layers;
  std::optional<int32_t> storedLayerCount;
};

struct FxScene {
  uint32_t version = 31;
  uint32_t flags = 0;  // 0x01 normals, 0x02 colours
  std::vector<FxLight> lights;
  std::vector<FxCamera> cameras;
  std::vector<FxMaterial> materials;
  std::vector<FxGroup> groups;
  std::vector<FxVertex> vertices;
  std::vector<ModelEdge> edges;  // version 30 and later; `index` is not written
  std::vector<FxUvSet> uvSets;   // version 30 and later
  std::vector<FxMesh> meshes;
  std::vector<FxBone> bones;
  std::vector<FxAnimation> animations;
  std::vector<std::u16string> metaStrings;  // after the animations
  std::string trailer;                      // raw bytes at the very end
};

// The file's bytes; header slot 3 holds their length.
std::string BuildSectionFile(const FxScene& scene);

// The zlib stream of inner made by zlib's deflate with these settings.
std::string DeflateStream(const std::string& inner, int level, int windowBits, int memLevel);

// A packed file around a complete file: an outer header of outerVersion's
// form (flag 0x10, slot 3 the inner length, slot 5 the stream offset) and
// the zlib stream of inner.
std::string PackSectionFile(const std::string& inner, uint32_t outerVersion = 8);

// Header slots of a built file, in the 32-slot numbering; for a file below
// version 30 slots 18 to 27 are file slots 14 to 23 (and slots 14 to 17 and
// 28 to 31 are not stored).
uint32_t HeaderSlot(const std::string& file, int slot);
void SetHeaderSlot(std::string& file, int slot, uint32_t value);

// A scene with some of every record the version stores: two lights,
// cameras, materials with a layer of every kind, groups, vertices with
// weights and colours, edges and UV sets from 30 on, two meshes of triangles
// and quads, bones and an animation with keys.
FxScene SampleScene(uint32_t version);

// A version-9 scene whose import samples a long animation: a triangle of the
// group "Body" with the material "Skin" weighted to the first bone, a chain
// of `bones` bones (the first the root), and one animation of 30 frames per
// second declared from frame 0 to frame 30 in which the rotation track of
// every bone has a key at 0 s and one at lastKey seconds, so that the
// importer's resampling makes ceil(lastKey x 30) keys of every kind per
// track. With fileBytes, vertices that no polygon uses (the clean-up drops
// them) lengthen the file to at least that many bytes, and with it the
// load's budget.
FxScene LongAnimationScene(int bones, float lastKey, size_t fileBytes = 0);
