// Builds chunked scene files of version 34 for tests, byte by byte, from a
// small description: the header with its vertex flags, the directory chunk
// and a list of scene chunks made from records. Every length and count can
// be set by hand, so that tests can also build files that lie about them.
// Packing wraps a finished file into an outer header and a zlib stream.
//
// This is a test tool, not the product's writer: it knows only the byte
// layout, field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/scene_model.h"

// Chunk tags.
enum : uint32_t {
  kTagDirectory = 0xBBBB0000,
  kTagLights = 0xBBBB0001,
  kTagCameras = 0xBBBB0002,
  kTagMaterials = 0xBBBB0003,
  kTagEmbeddedFiles = 0xBBBB0004,
  kTagUnread = 0xBBBB0005,
  kTagGroups = 0xBBBB0006,
  kTagMeshes = 0xBBBB0007,
  kTagBones = 0xBBBB0008,
  kTagAnimations = 0xBBBB0009,
  kTagMetaStrings = 0xBBBB000A,
  kTagMesh = 0xCCCC0000,
  kTagVertices = 0xCCCC0001,
  kTagEdges = 0xCCCC0002,
  kTagPolygons = 0xCCCC0005,
  kTagUvSets = 0xCCCC0006,
  kTagUvSet = 0xDDDD0000,
  kTagUvCoords = 0xDDDD0001,
  kTagUvEdges = 0xDDDD0002,
};

// Vertex flags of the header.
enum : uint32_t {
  kVertexNormal = 0x01,
  kVertexColor = 0x02,
  kVertexExtra = 0x04,
  kVertexWeights = 0x08,
  kPackedBody = 0x10,
};

// ---- little-endian pieces (see TvxBytes) ------------------------------------

std::string FixU32(uint32_t value);
std::string FixI32(int32_t value);
std::string FixF32(float value);
std::string FixFloats(std::initializer_list<float> values);
// A stored string: u16 byte length, then UTF-16LE text with its terminator.
std::string FixString(const std::u16string& text);
std::string FixTransform(const NodeTransform& transform);

// ---- chunks ----------------------------------------------------------------

// A chunk: tag, payload length (the payload's size unless given), payload.
std::string FixChunk(uint32_t tag, const std::string& payload, std::optional<uint32_t> length = std::nullopt);
// A chunk whose payload is a u32 count followed by records, or by inner
// chunks for the meshes and UV-sets chunks (the count is the number of
// pieces unless given).
std::string FixCountedChunk(uint32_t tag, const std::vector<std::string>& records,
                            std::optional<uint32_t> count = std::nullopt);

// ---- records ---------------------------------------------------------------

std::string FixLight(const ModelLight& light);     // name and 204 bytes
std::string FixCamera(const ModelCamera& camera);  // name and 172 bytes
std::string FixGroup(const ModelGroup& group);     // name, reserved, parent, transform
std::string FixBone(const ModelBone& bone);        // name, parent, transform, colour
std::string FixEdge(const ModelEdge& edge);        // the ten fields but index
std::string FixUvEdge(const UvEdge& edge);         // the ten fields but index
std::string FixUvCoord(const UvCoord& coord);

// A vertex record as the header flags ask for it.
struct FixVertex {
  Vec3f position{};
  Vec3f normal{};
  float extra[6] = {};
  Rgba color{1, 1, 1, 1};
  std::vector<VertexWeight> weights;
};
std::string FixVertexRecord(const FixVertex& vertex, uint32_t flags);

// A polygon record: K and S are stored as given (they may lie); the corner
// pairs and the UV pairs follow as given.
struct FixPolygon {
  int32_t cornerCount = 0;
  int32_t channelCount = 0;
  int32_t group = 0;
  int32_t material = -1;
  uint32_t reserved = 0;
  std::vector<int32_t> vertices;   // K entries
  std::vector<int32_t> edges;      // K entries
  std::vector<int32_t> uvIndices;  // S * K entries, channel by channel
  std::vector<int32_t> uvEdges;    // S * K entries
};
// A polygon of the given corners with edge i on corner i and, for each of
// channels channels, UV index (100 * channel + corner) and UV edge
// (200 * channel + corner).
FixPolygon FixPolygonOf(std::vector<int32_t> vertices, int32_t channels);
std::string FixPolygonRecord(const FixPolygon& polygon);

struct FixTrack {
  std::vector<PositionKey> positions;
  std::vector<RotationKey> rotations;
  std::vector<ScaleKey> scales;
};
std::string FixTrackRecord(const FixTrack& track);
// Name, reserved, start, end, rate, the track count (the number of tracks
// unless given), the tracks.
std::string FixAnimation(const ModelAnimation& animation, const std::vector<FixTrack>& tracks,
                         std::optional<uint32_t> trackCount = std::nullopt);

// A material record of the newer form with its layers. The body follows
// the field list of its kind (scenefile/record_fields.h), which takes the
// names and words in order, empty names and 0 once they run out; a kind with
// no body gets the names and words as they are.
struct FixLayer {
  int32_t key = 0;
  int32_t kind = 0;
  uint32_t flags = 0;
  Vec3f layerTransform[3] = {};
  std::vector<std::u16string> names;   // the body's texture names in order
  std::vector<uint32_t> words;         // the body's other 4-byte fields in order
  std::optional<uint32_t> entryCount;  // kind 4: the stored entry count
};
FixLayer FixLayerOf(int32_t key, int32_t kind, std::vector<std::u16string> names = {},
                    std::vector<uint32_t> words = {});
std::string FixMaterial(const ModelMaterial& material, const std::vector<FixLayer>& layers);

// An embedded-file record: name, length (the content's size unless given),
// content.
std::string FixEmbeddedFile(const std::u16string& name, const std::string& content,
                            std::optional<uint32_t> length = std::nullopt);

// ---- mesh chunks -----------------------------------------------------------

std::string FixVertexChunk(const std::vector<FixVertex>& vertices, uint32_t flags);
std::string FixPolygonChunk(const std::vector<FixPolygon>& polygons);
// A UV-set chunk: its name, then its sub-chunks.
std::string FixUvSetChunk(const std::u16string& name, const std::vector<UvCoord>& coords,
                          const std::vector<UvEdge>& edges);

// ---- files -----------------------------------------------------------------

struct ChunkedFixture {
  uint32_t flags = 0;                       // header flags
  std::string directory;                    // directory payload
  std::optional<uint32_t> directoryLength;  // stored length, else the payload's
  std::vector<std::string> chunks;          // scene chunks, in order
  std::string magic = "TVXH";
  uint32_t version = 34;
  std::optional<uint32_t> size;  // stored size, else the file's length
};
std::string BuildChunkedFile(const ChunkedFixture& fixture);

// Packs a whole file into a zlib stream behind a 48-byte header: magic,
// version 34, flags | 0x10, the unpacked length (unless given) and the
// stream offset 48.
std::string PackChunkedFile(const std::string& inner, uint32_t flags = 0, std::optional<uint32_t> size = std::nullopt);

// A representative file with every chunk kind: lights, cameras, materials,
// embedded files, groups, two meshes with every sub-chunk, bones,
// animations and meta strings, with the given header flags.
std::string SampleChunkedFile(uint32_t flags);
