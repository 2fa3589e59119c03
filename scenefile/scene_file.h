// The working record of one load or one save: the host's filter flags, the
// file's bytes while they are read, the option slots, the scene model, the
// meta strings every saved file carries and the scene file's path.
//
// Option slots hold 1 for on and 0 for off. The record owns buffer (a
// ModelAllocate block), model and ownedObject; it has no destructor, so the
// code that constructed it releases them before it returns.
#pragma once

#include <bit>
#include <cstdint>

#include "model/record_types.h"
#include "model/scene_model.h"
#include "scenefile/refusal.h"

// Results of reading a scene file.
enum SceneFileResult : int {
  kSceneFileRead = 1,           // read (and, after Load, cleaned)
  kSceneFileFailed = 0,         // cut short, corrupt, or out of memory
  kSceneFileBadMagic = -5,      // the header does not start with "TVXH"
  kSceneFileBadVersion = -6,    // a version the reader does not take
  kSceneFileSizeMismatch = -7,  // the header's size is not the data's length
  kSceneFileCannotOpen = -8,    // the file cannot be opened
};

// The header of a section file (versions 6 to 33) as 32 little-endian u32
// slots. Files of version 30 and later store all 32 slots; older files store
// 24, of which file slots 14 to 23 land in slots 18 to 27 (slots 14 to 17 and
// 28 to 31 then stay 0).
struct SceneFileHeader {
  uint32_t slots[32];
};

// Slots the readers use.
enum SceneFileHeaderSlot : int {
  kSlotMagic = 0,
  kSlotVersion = 1,
  kSlotFlags = 2,
  kSlotSize = 3,          // the file's length; of a packed file, the unpacked length
  kSlotStreamOffset = 5,  // of a packed file: where its zlib stream begins
  kSlotMetaStrings = 24,  // the count of meta strings after the sections
};

inline constexpr uint32_t kSceneMagic = 0x48585654;  // "TVXH" read as a little-endian u32
inline constexpr uint32_t kSceneFlagNormals = 0x01;  // each vertex stores a normal
inline constexpr uint32_t kSceneFlagColors = 0x02;   // each vertex stores a colour
inline constexpr uint32_t kSceneFlagPacked = 0x10;   // the body is a zlib stream

struct ChunkedFileHeader;
struct SceneOutput;
namespace plat {
struct File;
}

struct SceneFile {
  void* ownedObject;    // a host object owned by the record, or null
  int32_t filterFlags;  // the scene filter flags the host passed
  int32_t nodeIndex;    // running object index while an animation frame is sampled
  uint8_t* buffer;      // the whole file while it is read
  uint32_t cursor;      // read position in buffer
  uint32_t size;        // bytes in buffer
  uint32_t givenBack;   // bytes of buffer whose pages GiveBackReadBytes gave back
  int32_t importLights;
  int32_t importMaterials;
  int32_t importReserved;  // no option; not read
  int32_t importUvSet0;
  int32_t importUvSet1;
  int32_t importBones;
  int32_t importAnimation;
  int32_t importOptimize;
  int32_t exportLights;
  int32_t exportMaterials;
  int32_t exportVertexColors;  // no option; 1: one colour per vertex is written
  int32_t exportUvSet0;
  int32_t exportUvSet1;
  int32_t exportBones;
  int32_t exportAnimation;
  int32_t exportReserved;   // no option; not read
  int32_t exportOldFormat;  // 1: the version-9 writer
  SceneModel model;
  NameString productString;  // first meta string of a saved file
  NameString versionString;  // second meta string
  NameString saveTime;       // third meta string: the local save time
  char16_t path[kNameCapacity];
  SceneFileRefusal refusal;  // the first refusal of the current load (scenefile/refusal.h)

  // Every slot on except exportReserved and exportOldFormat, the model empty,
  // the product and version strings set, saveTime and path empty, no refusal.
  SceneFile();

  // Releases buffer when it is set; cursor, size and givenBack become 0.
  // Returns 0.
  int ResetBuffer();
  // For a pass that reads buffer once, front to back, and never reads below
  // the cursor again: once at least kGiveBackStep bytes lie between givenBack
  // and the cursor, the pages of buffer below the cursor go back to the
  // system (plat::DiscardPages) and givenBack becomes the cursor. Nothing
  // when the cursor is at or below givenBack.
  void GiveBackReadBytes() {
    if (cursor > givenBack && cursor - givenBack >= kGiveBackStep) GiveBackReadBytesNow();
  }
  void GiveBackReadBytesNow();
  static constexpr uint32_t kGiveBackStep = uint32_t(1) << 20;

  // ---- read primitives --------------------------------------------------
  // Every read of n bytes at the cursor needs a buffer and n <= size - cursor,
  // and one that succeeds advances the cursor by n. Fits to ReadString leave
  // the cursor where it was when they fail; the compound reads after them
  // stop at their first failed field.

  // 1 when a buffer exists and n more bytes lie at the cursor.
  int Fits(uint64_t n) const;
  // 1 when n records of at least recordBytes each fit in what remains (always
  // 1 for n of 0 or less): the test made before anything is allocated for n
  // records.
  int RemainingCanHold(int32_t n, uint32_t recordBytes) const;
  // Moves the cursor over n bytes; 0 when they are not there.
  int Skip(uint64_t n);
  // A little-endian u32; on failure value becomes 0 and the result is 0.
  int ReadU32(uint32_t& value);
  int ReadI32(int32_t& value);
  int ReadF32(float& value);
  // Copies n raw bytes; 0 for a missing buffer or destination or when fewer
  // than n bytes remain.
  int ReadBytes(void* destination, uint32_t n);
  // A string: u16 byte length L, then L bytes of UTF-16LE text when the
  // model's version is 10 or 32 and above, of narrow (ANSI) text otherwise.
  // The text ends at its first NUL or after L bytes and is cut to what a
  // NameString holds (259 characters). 0 when the length or the bytes are not
  // there.
  int ReadString(NameString& destination);
  // The header at the cursor: slots 0 to 3, then the 28 further slots of
  // version 30 and later or the 20 of older versions, mapped as told at
  // SceneFileHeader. 0 when the data ends within it (slots not read keep
  // their values, the failed one holds 0).
  int ReadHeader(SceneFileHeader& header);
  // Values stored byte for byte: three, four and four f32, and the 38 f32 of
  // a NodeTransform in its field order.
  int ReadVec3(Vec3f& value);
  int ReadRgba(Rgba& value);
  int ReadQuat(Quatf& value);
  int ReadTransform(NodeTransform& value);

  // ---- loading ----------------------------------------------------------

  // Reads the scene file at path (at most 259 characters are kept in `path`)
  // into model. Returns 1 after the clean-up after reading, or a result code
  // below 1 with the model empty; the buffer is released on every path.
  // Unless a budget is open already, the load runs under a budget of
  // LoadBudgetBytes of the file's length, opened once the length is known and
  // closed before returning; a load the budget refuses anything (the reader,
  // the unpacked body or a step of the clean-up) answers 0. The refusal is
  // cleared first; a result below 1 leaves in it the check that refused the
  // file, which the debug log (when on) receives too.
  int Load(const char16_t* path);
  // Parses the bytes in buffer (a ModelAllocate block of size bytes) into
  // model: header, packed body, version-34 hand-over, counting pass,
  // allocation, filling pass. Returns 1 or a code of SceneFileResult other
  // than -8; after a failure the model may hold part of the file. The buffer
  // may have been replaced by the unpacked bytes; the caller releases it.
  // Clears the refusal first; a result below 1 leaves a check named in it.
  int Parse();
  // Replaces buffer with the zlib stream that runs from streamOffset to the
  // end of the buffer, unpacked into a block of unpackedSize bytes; the
  // cursor goes to 0. 0, with the buffer as it was, when there is no data,
  // the stream offset is not within it, unpackedSize is 0, above what the
  // stream can expand to, above kMaxUnpackedBytes or beyond what the load's
  // budget holds, or the stream does not unpack into it.
  int UnpackBody(uint32_t unpackedSize, uint32_t streamOffset);
  // The counting pass (1) and the filling pass (2) over the sections of a
  // section file, from the cursor, in their fixed order: lights, cameras,
  // materials, groups, vertices, edges and UV sets (version 30 and later),
  // meshes, bones, animations. Each returns 1, or 0 at the first failure.
  int CountSections(const SceneFileHeader& header);
  int ReadSections(const SceneFileHeader& header);

  // ---- sections ---------------------------------------------------------
  // Each routine takes the header in force (version and flags) and leaves the
  // cursor after its section. A Count routine stores where its section
  // begins and its record count into headerCounts and allocates nothing of
  // the model; a Read routine fills the records that the allocation between
  // the passes made. Both read exactly the same bytes.
  int CountLights(const SceneFileHeader& header);
  int ReadLights(const SceneFileHeader& header);
  int CountCameras(const SceneFileHeader& header);
  int ReadCameras(const SceneFileHeader& header);
  int CountGroups(const SceneFileHeader& header);
  int ReadGroups(const SceneFileHeader& header);
  int CountVertices(const SceneFileHeader& header);
  int ReadVertices(const SceneFileHeader& header);
  int CountEdges(const SceneFileHeader& header);
  int ReadEdges(const SceneFileHeader& header);
  int CountUvSets(const SceneFileHeader& header);
  int ReadUvSets(const SceneFileHeader& header);
  // Also totals the corners of every polygon into cornerTotal.
  int CountMeshes(const SceneFileHeader& header);
  int ReadMeshes(const SceneFileHeader& header);
  int CountBones(const SceneFileHeader& header);
  int ReadBones(const SceneFileHeader& header);
  int CountAnimations(const SceneFileHeader& header);
  int ReadAnimations(const SceneFileHeader& header);

  // One record in the form of the header's version; a null record is read
  // and dropped (the counting pass).
  int ReadLightRecord(const SceneFileHeader& header, ModelLight* light);
  int ReadCameraRecord(const SceneFileHeader& header, ModelCamera* camera);
  int ReadGroupRecord(const SceneFileHeader& header, ModelGroup* group);
  // Position, the normal read past (flag 0x01), the colour (flag 0x02, else
  // 1, 1, 1, 1), the weight list.
  int ReadVertexRecord(const SceneFileHeader& header, ModelVertex* vertex);
  // Ten stored fields; the second field of the record (its index) becomes 0.
  int ReadEdgeRecord(ModelEdge* edge);
  int ReadUvEdgeRecord(UvEdge* edge);
  int ReadUvSetRecord(UvSet* set);
  // A polygon of version 30 and later: corner count K, channel count S, group,
  // material, reserved, K corners, S channels of K UV pairs (the channels
  // beyond the polygon's two are read past). corners receives K. The index
  // buffers come from pool when one is given.
  int ReadPolygonRecord(ModelPolygon* polygon, int32_t& corners, CornerPool* pool = nullptr);
  int ReadBoneRecord(const SceneFileHeader& header, ModelBone* bone);
  // Of the stored tracks, those below tracksKept are kept: the animation gets
  // that many tracks (at most the stored count) and the rest are read past.
  int ReadAnimationRecord(ModelAnimation* animation, int32_t tracksKept);
  // Three counted key lists.
  int ReadTrackRecord(AnimTrack* track);

  // ---- materials --------------------------------------------------------
  // The material section in the form of versions 30 and below (Old) or of
  // 31 and later. The filling pass makes the scene directory the process's
  // current directory (not restored) and resolves every texture name. A
  // kind-4 layer stored without entries gets emptyEntryCount of them.
  int CountMaterialsOld(const SceneFileHeader& header);
  int CountMaterials(const SceneFileHeader& header);
  int ReadMaterialsOld(const SceneFileHeader& header);
  int ReadMaterials(const SceneFileHeader& header, int32_t emptyEntryCount = 3);
  // One material with its layers in the form of the header's version; null
  // is read and dropped. sceneDirectory is used for the texture names.
  int ReadMaterialRecord(const SceneFileHeader& header, ModelMaterial* material, const char16_t* sceneDirectory,
                         int32_t emptyEntryCount);

  // Stores a texture name read from a file into destination: the stored
  // text when the version is 10 or 33 and above and the file it names exists
  // (looked up from the current directory), otherwise the scene directory
  // followed by the stored name's file name and extension; cut to what a
  // NameString holds. Nothing for a null directory or name.
  void ResolveTexturePath(NameString& destination, const char16_t* sceneDirectory, const char16_t* storedName,
                          const SceneFileHeader& header);
  // The drive and directory of path with a '\' appended unless empty or
  // already there (empty when path has none or they do not fit) into
  // destination of kNameCapacity units. 0 for a null argument, else 1.
  static int GetSceneDirectory(const char16_t* path, char16_t* destination);

  // ---- chunked files (version 34) -----------------------------------------
  // Each returns 1, or 0 at the first failure, unless said otherwise; the
  // header passed is the one of the data being parsed (its flags lay out the
  // vertex records). Chunk handlers start at their payload; the mesh and
  // UV-set handlers are also given their chunk's end and the record they
  // fill, and fail when given none. See scenefile/chunked_reader.h.

  // Reads a chunked file from offset 0 of the buffer, unpacking it as often
  // as its headers ask: 1, 0, kSceneFileBadMagic, kSceneFileBadVersion or
  // kSceneFileSizeMismatch.
  int ParseChunked();
  // The 48 bytes of the header at the cursor; 0 when the data ends within.
  int ReadChunkedHeader(ChunkedFileHeader& header);
  // Pass 1 (counts, section positions) and pass 2 (records) over the scene
  // chunks, from the cursor to the end of the data.
  int CountChunks(const ChunkedFileHeader& header);
  int ReadChunks(const ChunkedFileHeader& header);
  // Pass 2 of the embedded-files chunk: writes the files it holds beside
  // the scene file.
  int ExtractEmbeddedFiles();
  // Reads the directory chunk at the cursor into a table of one value per
  // scene chunk tag (0xBBBB0001 to 0xBBBB0004, 0xBBBB0006 to 0xBBBB000A);
  // 0 when the chunk has another tag or an entry leaves the data. The loader
  // steps over the directory without it.
  int ReadChunkDirectory(uint32_t (&table)[9]);
  int ReadLightChunk();
  int ReadCameraChunk();
  int ReadMaterialChunk(const ChunkedFileHeader& header);
  int ReadGroupChunk();
  int ReadBoneChunk();
  int CountAnimationChunk();
  int ReadAnimationChunk();
  int CountMeshChunk(const ChunkedFileHeader& header, uint32_t end);
  int ReadMeshChunk(const ChunkedFileHeader& header, uint32_t end, ModelMesh* mesh);
  int CountVertexChunk(const ChunkedFileHeader& header);
  int ReadVertexChunk(const ChunkedFileHeader& header, ModelMesh* mesh);
  int ReadEdgeChunk(const ChunkedFileHeader& header, ModelMesh* mesh);
  int CountPolygonChunk();
  int ReadPolygonChunk(const ChunkedFileHeader& header, ModelMesh* mesh);
  int CountUvSetChunk(const ChunkedFileHeader& header, uint32_t end);
  int ReadUvSetChunk(const ChunkedFileHeader& header, uint32_t end, UvSet* set);
  int ReadUvEdgeChunk(const ChunkedFileHeader& header, UvSet* set);

  // ---- writing ----------------------------------------------------------
  // The writers put model, export slots and meta strings into a file opened
  // for writing, at its start: version 31 with a 128-byte header, or version
  // 9 with a 96-byte one. header arrives cleared and leaves holding the header
  // as written (counts, section offsets, the length in slot 3), which the
  // packing reuses. 1 when every write succeeded; 0 for a null file, a failed
  // write or a file beyond 32-bit sizes (the file is then left as far as it
  // got). The model is read as the save preparation leaves it.
  int WriteCurrentVersion(plat::File* file, SceneFileHeader& header);
  int WriteOldVersion(plat::File* file, SceneFileHeader& header);
  // The material section of either form; records its offset in slot 9.
  // Nonzero unless a write failed.
  int WriteMaterials(SceneOutput& out, SceneFileHeader& header);
  int WriteMaterialsOld(SceneOutput& out, SceneFileHeader& header);
  // The product string, the version string and the local time, which is
  // stored into saveTime first. The bytes written, or 0 when a write failed.
  uint32_t WriteMetaStrings(SceneOutput& out);
  // The file name and extension of a narrow path, terminated, into out (empty
  // when the path has none or they are too long). 0 for a null argument.
  static int TextureFileName(const char* path, char (&out)[kNameCapacity]);
  // Packs the inner file a writer left at temporaryPath into targetPath: the
  // header record with slots 0 to 3 set to magic, 8, flags 0x12 and the inner
  // length (slot 5 stays the writer's, the offset of the stream), 128 of its
  // bytes (CompressCurrentVersion) or 96 (CompressOldVersion), then the zlib
  // stream of the inner file. The target is replaced only once all of it
  // stands in a new file beside it; the temporary file is deleted on every
  // path. 1 when the target was replaced; 0, with an existing target
  // untouched, for a null path, an inner file that cannot be read or does not
  // start with the record as the writer finished it, and a failed
  // allocation, compression, creation, write or replacement.
  static int CompressCurrentVersion(SceneFileHeader& header, const char16_t* temporaryPath, const char16_t* targetPath);
  static int CompressOldVersion(SceneFileHeader& header, const char16_t* temporaryPath, const char16_t* targetPath);
};

// Appends text to the wide half and its narrow conversion to the narrow half,
// cut to what the name holds. Nothing for null text.
NameString& AppendPath(NameString& name, const char16_t* text);

// The memory budget of one load (model/counted_array.h): a floor for the
// smallest files, and so much per byte of the file on disk that every real
// scene loads, one that packs unusually well included, while a file of 1 MiB
// holds at most 512 MiB.
inline constexpr uint64_t kLoadBudgetFloor = uint64_t(32) << 20;
inline constexpr uint64_t kLoadBudgetPerFileByte = 480;
// The budget of a load of a file of fileBytes bytes on disk: the setting
// QUILLBRIDGE_LOAD_BUDGET_MIB (environment) when it holds a whole number of
// MiB from 1 on, otherwise kLoadBudgetFloor + kLoadBudgetPerFileByte times
// fileBytes.
uint64_t LoadBudgetBytes(uint64_t fileBytes);
// Opens the budget of a load of the file at path (of length 0 when it cannot
// be opened), so that what a caller does with the model after Load counts
// too: 1 when it was opened (the caller closes it with CloseModelBudget), 0
// when a budget is open already.
int OpenLoadBudget(const char16_t* path);

// The largest unpacked body the reader accepts.
inline constexpr uint32_t kMaxUnpackedBytes = uint32_t(1) << 30;
// What deflate can make of one byte at the most.
inline constexpr uint32_t kMaxDeflateExpansion = 1032;

// ---- the read primitives the readers call in loops, inline -----------------

inline int SceneFile::Fits(uint64_t n) const {
  // size - cursor cannot wrap: the cursor never passes size, and it is
  // tested here all the same.
  return buffer && cursor <= size && n <= uint64_t(size - cursor) ? 1 : 0;
}

inline int SceneFile::RemainingCanHold(int32_t n, uint32_t recordBytes) const {
  if (n <= 0) return 1;
  return Fits(uint64_t(n) * recordBytes);
}

inline int SceneFile::Skip(uint64_t n) {
  if (!Fits(n)) return kSceneFileFailed;
  cursor += uint32_t(n);
  return 1;
}

inline int SceneFile::ReadU32(uint32_t& value) {
  value = 0;
  if (!Fits(4)) return kSceneFileFailed;
  const uint8_t* p = buffer + cursor;
  value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  cursor += 4;
  return 1;
}

inline int SceneFile::ReadI32(int32_t& value) {
  uint32_t bits;
  int ok = ReadU32(bits);
  value = int32_t(bits);
  return ok;
}

inline int SceneFile::ReadF32(float& value) {
  uint32_t bits;
  int ok = ReadU32(bits);
  value = std::bit_cast<float>(bits);
  return ok;
}
