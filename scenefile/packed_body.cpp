// Unpacking of a packed body: one zlib stream from its offset to the end of
// the data, unpacked in one call into a block of the announced size.
//
// The body is unpacked whole, which is what libdeflate's whole-buffer
// decoder is made for: about twice as fast as zlib's inflate, with zlib's
// answers (trailing bytes after the stream are ignored; a cut or corrupt
// stream, a wrong checksum or one that unpacks to more than the block
// holds is refused).
#include <libdeflate.h>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

namespace {

// Unpacks the zlib stream into unpacked (capacity bytes); the length
// unpacked, or 0 when the stream does not unpack into it whole.
size_t Inflate(const uint8_t* stream, size_t streamLength, uint8_t* unpacked, size_t capacity) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (!decompressor) return 0;
  size_t consumed = 0, produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(decompressor, stream, streamLength, unpacked, capacity, &consumed, &produced);
  libdeflate_free_decompressor(decompressor);
  return result == LIBDEFLATE_SUCCESS ? produced : 0;
}

}  // namespace

int SceneFile::UnpackBody(uint32_t unpackedSize, uint32_t streamOffset) {
  if (!buffer || size == 0 || unpackedSize == 0) return Refuse(*this, "packed.size");
  if (streamOffset >= size) return Refuse(*this, "packed.offset");
  const uint32_t streamLength = size - streamOffset;
  // An announced size the stream cannot reach would only make the block
  // larger than the file can fill.
  if (unpackedSize > kMaxUnpackedBytes || unpackedSize > uint64_t(streamLength) * kMaxDeflateExpansion) {
    return Refuse(*this, "packed.size");
  }
  // The load's budget holds the unpacked body with everything before it, at
  // every level of packing: a size it cannot hold is refused before any
  // inflating.
  if (!ModelBudgetCovers(unpackedSize)) return Refuse(*this, kRefusedBudget);
  uint8_t* unpacked = static_cast<uint8_t*>(ModelAllocate(unpackedSize));
  if (!unpacked) return RefuseAllocation(*this);
  const size_t unpackedLength = Inflate(buffer + streamOffset, streamLength, unpacked, unpackedSize);
  if (unpackedLength == 0) {
    ModelRelease(unpacked);
    return Refuse(*this, "packed.stream");
  }
  ModelRelease(buffer);
  buffer = unpacked;
  size = uint32_t(unpackedLength);
  cursor = 0;
  return 1;
}
