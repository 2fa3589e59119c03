// Chunked scene files of version 34: the header, the chunk tags and the
// operations of the chunked reader that are not members of SceneFile.
//
// A chunked file is a 48-byte header, a directory chunk at offset 48, then
// tagged chunks up to the end of the data; some chunks hold further tagged
// chunks. Every chunk is a u32 tag, a u32 payload length and the payload.
// SceneFile::ParseChunked reads such a file into the model in two passes:
// the first counts the records of every array, the second fills the arrays
// allocated from those counts.
#pragma once

#include <cstdint>

// The header of a chunked file, 48 bytes at offset 0.
struct ChunkedFileHeader {
  uint32_t magic;         // "TVXH"
  uint32_t version;       // 34
  uint32_t flags;         // ChunkedFlag bits
  uint32_t size;          // the data's length; of a packed file, the unpacked length
  uint32_t streamOffset;  // of a packed file: where its zlib stream begins
  uint8_t reserved0[16];
  uint8_t reserved1[12];
};
static_assert(sizeof(ChunkedFileHeader) == 48);

inline constexpr uint32_t kChunkedVersion = 34;

// Header flags.
enum ChunkedFlag : uint32_t {
  kChunkedVertexNormal = 0x01,   // each vertex holds a normal (read past)
  kChunkedVertexColor = 0x02,    // each vertex holds an RGBA colour
  kChunkedVertexExtra = 0x04,    // each vertex holds 24 further bytes (read past)
  kChunkedVertexWeights = 0x08,  // each vertex holds a weight list
  kChunkedPacked = 0x10,         // the body is a zlib stream
};

// Chunk tags, by level.
enum ChunkTag : uint32_t {
  kChunkDirectory = 0xBBBB0000,
  kChunkLights = 0xBBBB0001,
  kChunkCameras = 0xBBBB0002,
  kChunkMaterials = 0xBBBB0003,
  kChunkEmbeddedFiles = 0xBBBB0004,
  kChunkGroups = 0xBBBB0006,
  kChunkMeshes = 0xBBBB0007,
  kChunkBones = 0xBBBB0008,
  kChunkAnimations = 0xBBBB0009,
  kChunkMetaStrings = 0xBBBB000A,
  kChunkMesh = 0xCCCC0000,      // in a meshes chunk
  kChunkVertices = 0xCCCC0001,  // in a mesh chunk
  kChunkEdges = 0xCCCC0002,     // in a mesh chunk
  kChunkPolygons = 0xCCCC0005,  // in a mesh chunk
  kChunkUvSets = 0xCCCC0006,    // in a mesh chunk
  kChunkUvSet = 0xDDDD0000,     // in a UV-sets chunk
  kChunkUvCoords = 0xDDDD0001,  // in a UV-set chunk
  kChunkUvEdges = 0xDDDD0002,   // in a UV-set chunk
};

// Slots of the table SceneFile::ReadChunkDirectory fills: one per scene
// chunk tag 0xBBBB0001 to 0xBBBB0004 and 0xBBBB0006 to 0xBBBB000A.
inline constexpr int kChunkDirectorySlots = 9;

// Creates (or replaces) the file at path and writes length bytes into it
// in one write. 0 for a missing path or bytes or when the file cannot be
// created, else 1; the write's own result is not looked at.
int WriteBytesToFile(const char16_t* path, const uint8_t* bytes, uint32_t length);

// 1 when name may be given to an embedded file written beside the scene
// file: not empty, not made of dots and spaces alone (".", ".."), without
// ':' or control characters, and not a name the system reserves for a
// device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without
// an extension, in any case). name is a file name without directory.
int IsAllowedEmbeddedFileName(const char16_t* name);
