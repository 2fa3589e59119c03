// The working record of one load or one save: the host's filter flags, the
// file's bytes while they are read, the option slots, the scene model, the
// meta strings every saved file carries and the scene file's path.
//
// Option slots hold 1 for on and 0 for off. The record owns buffer (a
// ModelAllocate block), model and ownedObject; it has no destructor, so the
// code that constructed it releases them before it returns.
#pragma once

#include <cstdint>

#include "model/record_types.h"
#include "model/scene_model.h"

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

struct SceneFile {
  void* ownedObject;    // a host object owned by the record, or null
  int32_t filterFlags;  // the scene filter flags the host passed
  int32_t nodeIndex;    // running object index while an animation frame is sampled
  uint8_t* buffer;      // the whole file while it is read
  uint32_t cursor;      // read position in buffer
  uint32_t size;        // bytes in buffer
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

  // Every slot on except exportReserved and exportOldFormat, the model empty,
  // the product and version strings set, saveTime and path empty.
  SceneFile();

  // Releases buffer when it is set; cursor and size become 0. Returns 0.
  int ResetBuffer();

  // ---- read primitives --------------------------------------------------
  // Every read of n bytes at the cursor needs a buffer and n <= size - cursor;
  // a read that fails leaves the cursor where it was, one that succeeds
  // advances it by n.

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
};
