// Plain index and byte buffers.
#include "model/buffers.h"

#include <algorithm>
#include <cstring>
#include <limits>

void FreeBufferPair(PolygonUvChannel& pair) {
  FreeBuffer(pair.uvIndices);
  FreeBuffer(pair.uvEdgeIndices);
}

void FreeSecondBuffer(PolygonUvChannel& pair) { FreeBuffer(pair.uvEdgeIndices); }

namespace {

// The tag in front of an index buffer: 0 for a block of its own, otherwise
// the distance from the start of the shared block to the tag in 4-byte
// units. A shared block starts with the count of what holds it: the buffers
// in it, and the pool while it hands out from it.
using PoolCount = int64_t;
constexpr size_t kPoolHeaderBytes = sizeof(PoolCount);
constexpr size_t kTagBytes = sizeof(uint32_t);
constexpr size_t kLargestPoolBlock = size_t(1) << 20;
constexpr size_t kLargestPooledBuffer = kLargestPoolBlock / 4;

PoolCount& HoldersOf(char* block) { return *reinterpret_cast<PoolCount*>(block); }

void DropHolder(char* block) {
  if (--HoldersOf(block) == 0) ModelRelease(block);
}

}  // namespace

CornerPool::~CornerPool() {
  if (block_) DropHolder(block_);
}

int32_t* CornerPool::Take(int32_t n) {
  if (n <= 0) return nullptr;
  const size_t bytes = kTagBytes + sizeof(int32_t) * size_t(n);
  if (bytes > kLargestPooledBuffer) return NewIndexBuffer(n, nullptr);
  if (!block_ || capacity_ - used_ < bytes) {
    // A buffer larger than the next block's size gets a block of its size.
    const size_t capacity = std::max(nextCapacity_, kPoolHeaderBytes + bytes);
    char* block = static_cast<char*>(ModelAllocate(capacity));
    if (!block) return nullptr;
    if (block_) DropHolder(block_);
    block_ = block;
    HoldersOf(block_) = 1;
    used_ = kPoolHeaderBytes;
    capacity_ = capacity;
    if (nextCapacity_ < kLargestPoolBlock) nextCapacity_ *= 2;
  }
  uint32_t* tag = reinterpret_cast<uint32_t*>(block_ + used_);
  *tag = uint32_t(used_ / kTagBytes);
  used_ += bytes;
  ++HoldersOf(block_);
  return reinterpret_cast<int32_t*>(tag + 1);
}

int32_t* NewIndexBuffer(int32_t n, CornerPool* pool) {
  if (n <= 0 || size_t(n) > (std::numeric_limits<size_t>::max() - kTagBytes) / sizeof(int32_t)) {
    return nullptr;
  }
  if (pool) return pool->Take(n);
  uint32_t* tag = static_cast<uint32_t*>(ModelAllocate(kTagBytes + sizeof(int32_t) * size_t(n)));
  if (!tag) return nullptr;
  *tag = 0;
  return reinterpret_cast<int32_t*>(tag + 1);
}

void FreeBuffer(int32_t*& slot) {
  if (!slot) return;
  uint32_t* tag = reinterpret_cast<uint32_t*>(slot) - 1;
  if (*tag == 0) {
    ModelRelease(tag);
  } else {
    DropHolder(reinterpret_cast<char*>(tag) - size_t(*tag) * kTagBytes);
  }
  slot = nullptr;
}

int AllocIndexBuffer(int32_t*& slot, int32_t n, CornerPool* pool) {
  if (n <= 0) return 0;
  FreeBuffer(slot);
  slot = NewIndexBuffer(n, pool);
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
