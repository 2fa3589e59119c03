// Unpacking of a packed body: one zlib stream from its offset to the end of
// the data, unpacked in one call into a block of the announced size.
#include <zlib.h>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

int SceneFile::UnpackBody(uint32_t unpackedSize, uint32_t streamOffset) {
  if (!buffer || size == 0 || unpackedSize == 0) return 0;
  if (streamOffset >= size) return 0;
  const uint32_t streamLength = size - streamOffset;
  // An announced size the stream cannot reach would only make the block
  // larger than the file can fill.
  if (unpackedSize > kMaxUnpackedBytes ||
      unpackedSize > uint64_t(streamLength) * kMaxDeflateExpansion) {
    return 0;
  }
  // The load's budget holds the unpacked body with everything before it, at
  // every level of packing: a size it cannot hold is refused before any
  // inflating.
  if (!ModelBudgetCovers(unpackedSize)) return 0;
  uint8_t* unpacked = static_cast<uint8_t*>(ModelAllocate(unpackedSize));
  if (!unpacked) return 0;
  uLongf unpackedLength = unpackedSize;
  const int status = uncompress(unpacked, &unpackedLength, buffer + streamOffset, streamLength);
  if (status != Z_OK || unpackedLength == 0) {
    ModelRelease(unpacked);
    return 0;
  }
  ModelRelease(buffer);
  buffer = unpacked;
  size = uint32_t(unpackedLength);
  cursor = 0;
  return 1;
}
