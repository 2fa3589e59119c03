// Plain index and byte buffers.
#include "model/buffers.h"

#include <cstring>

void FreeBufferPair(PolygonUvChannel& pair) {
  FreeBuffer(pair.uvIndices);
  FreeBuffer(pair.uvEdgeIndices);
}

void FreeSecondBuffer(PolygonUvChannel& pair) { FreeBuffer(pair.uvEdgeIndices); }

int AllocIndexBuffer(int32_t*& slot, int32_t n) {
  if (n <= 0) return 0;
  FreeBuffer(slot);
  slot = static_cast<int32_t*>(ModelAllocate(sizeof(int32_t) * size_t(n)));
  if (!slot) return 0;
  for (int32_t i = 0; i < n; ++i) slot[i] = -1;
  return 1;
}

int AllocByteBuffer(NamedByteBuffer& buffer, uint32_t n) {
  if (n == 0) return 0;
  FreeByteBuffer(buffer);
  uint8_t* bytes = static_cast<uint8_t*>(ModelAllocate(n));
  if (!bytes) return 0;
  std::memset(bytes, 0, n);
  buffer.bytes = bytes;
  buffer.size = n;
  return 1;
}

int FreeByteBuffer(NamedByteBuffer& buffer) {
  FreeBuffer(buffer.bytes);
  buffer.size = 0;
  return 0;
}
