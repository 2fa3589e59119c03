// Packing of a saved scene: the inner file a writer left in a temporary file
// becomes one zlib stream behind an outer header, written into a new file
// beside the target that then replaces the target in one step.
#include <libdeflate.h>

#include <cstring>

#include "common/path_utils.h"
#include "model/counted_array.h"
#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"

namespace {

constexpr uint32_t kOuterVersion = 8;
constexpr uint32_t kOuterFlags = kSceneFlagPacked | kSceneFlagColors;
constexpr int kPackingLevel = 6;

// The inner file's bytes and the packed stream; released at the end of the
// scope.
struct PackingBuffers {
  uint8_t* inner = nullptr;
  uint8_t* packed = nullptr;
  ~PackingBuffers() {
    ModelRelease(inner);
    ModelRelease(packed);
  }
};

// The zlib stream (header 78 9C, level 6) of n bytes into packed (capacity
// bytes): its length, or 0 when it does not fit or the compressor cannot be
// had. libdeflate's whole-buffer compressor packs at twice zlib's speed or
// more, into a stream of the same form and about the same size.
size_t Deflate(const uint8_t* inner, uint32_t n, uint8_t* packed, uint32_t capacity) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPackingLevel);
  if (!compressor) return 0;
  const size_t length = libdeflate_zlib_compress(compressor, inner, n, packed, capacity);
  libdeflate_free_compressor(compressor);
  return length;
}

// Reads the whole file into a new block; 0 when it cannot be opened, its
// size is 0 or beyond 32 bits, or it is not read whole.
int ReadInnerFile(const char16_t* path, PackingBuffers& buffers, uint32_t& length) {
  plat::File* file = plat::OpenFile(path, plat::OpenMode::Read);
  if (!file) return kSceneFileFailed;
  const int64_t size = plat::FileSize(file);
  int ok = size > 0 && size <= int64_t(UINT32_MAX);
  if (ok) {
    length = uint32_t(size);
    buffers.inner = static_cast<uint8_t*>(ModelAllocate(length));
    ok = buffers.inner && plat::SeekFile(file, 0) && plat::ReadFile(file, buffers.inner, length) == length;
  }
  plat::CloseFile(file);
  return ok;
}

// 1 when the inner file starts with the record's first slots and the record
// gives its length: the writer finished it.
int WriterFinished(const SceneFileHeader& header, const uint8_t* inner, uint32_t length, int slotCount) {
  if (header.slots[kSlotSize] != length || length < uint32_t(slotCount) * 4) return kSceneFileFailed;
  uint8_t expected[sizeof header.slots];
  StoreHeaderSlots(expected, header, slotCount);
  return std::memcmp(expected, inner, size_t(slotCount) * 4) == 0;
}

// Writes the outer header and the stream into a new file in the target's
// directory and moves it over the target. 1 when the target was replaced;
// the new file does not outlive a failure.
int ReplaceTarget(const char16_t* targetPath, const SceneFileHeader& header, int slotCount, const uint8_t* stream,
                  uint32_t streamLength) {
  char16_t directory[kMaxPath] = {};
  if (!PathDirectoryW(targetPath, directory, kMaxPath)) return kSceneFileFailed;
  if (directory[0] == 0) CopyWideString(u".", directory, kMaxPath);
  char16_t sibling[kMaxPath] = {};
  if (!plat::TempFileName(directory, u"tvx", sibling, kMaxPath)) return kSceneFileFailed;
  uint8_t outer[sizeof header.slots];
  StoreHeaderSlots(outer, header, slotCount);
  plat::File* file = plat::OpenFile(sibling, plat::OpenMode::Write);
  bool ok = file && WriteFileBytes(file, outer, size_t(slotCount) * 4) && WriteFileBytes(file, stream, streamLength);
  if (file) ok = plat::CloseFile(file) && ok;
  ok = ok && plat::MoveReplacing(sibling, targetPath);
  if (!ok) plat::RemoveFile(sibling);
  return ok ? 1 : kSceneFileFailed;
}

int Pack(SceneFileHeader& header, const char16_t* temporaryPath, const char16_t* targetPath, int slotCount) {
  PackingBuffers buffers;
  uint32_t length = 0;
  if (!ReadInnerFile(temporaryPath, buffers, length)) return kSceneFileFailed;
  if (!WriterFinished(header, buffers.inner, length, slotCount)) return kSceneFileFailed;
  const uint32_t capacity = PackedCapacity(length);
  buffers.packed = static_cast<uint8_t*>(ModelAllocate(capacity > 0 ? capacity : 1));
  if (!buffers.packed) return kSceneFileFailed;
  const size_t packedLength = Deflate(buffers.inner, length, buffers.packed, capacity);
  if (packedLength == 0) return kSceneFileFailed;
  header.slots[kSlotMagic] = kSceneMagic;
  header.slots[kSlotVersion] = kOuterVersion;
  header.slots[kSlotFlags] = kOuterFlags;
  header.slots[kSlotSize] = length;
  return ReplaceTarget(targetPath, header, slotCount, buffers.packed, uint32_t(packedLength));
}

int PackAndDelete(SceneFileHeader& header, const char16_t* temporaryPath, const char16_t* targetPath, int slotCount) {
  if (!temporaryPath) return kSceneFileFailed;
  const int result = targetPath ? Pack(header, temporaryPath, targetPath, slotCount) : kSceneFileFailed;
  plat::RemoveFile(temporaryPath);
  return result;
}

}  // namespace

uint32_t PackedCapacity(uint32_t innerLength) {
  const uint32_t tenth = uint32_t(float(innerLength) * 0.1f);
  return innerLength + 12 + tenth;
}

int SceneFile::CompressCurrentVersion(SceneFileHeader& header, const char16_t* temporaryPath,
                                      const char16_t* targetPath) {
  return PackAndDelete(header, temporaryPath, targetPath, 32);
}

int SceneFile::CompressOldVersion(SceneFileHeader& header, const char16_t* temporaryPath, const char16_t* targetPath) {
  return PackAndDelete(header, temporaryPath, targetPath, 24);
}
