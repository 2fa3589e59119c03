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
// the distance from the start of the shared block (model/counted_array.h)
// to the tag in 4-byte units. The pool holds its current block while it
// hands out from it.
constexpr size_t kTagBytes = sizeof(uint32_t);
constexpr size_t kLargestPoolBlock = size_t(8) << 20;  // large pages (ModelAllocate)
constexpr size_t kLargestPooledPiece = size_t(256) << 10;

}  // namespace

CornerPool::~CornerPool() {
  if (block_) DropSharedBlockHolder(block_);
}

char* CornerPool::TakePiece(size_t bytes, size_t align, size_t& offset) {
  // Rounds used_ up to a multiple of align, which must be a power of two for the mask to work:
  // with used_ 20 and align 8, at becomes 24. Testing capacity_ < at first keeps the unsigned
  // capacity_ - at from wrapping.
  size_t at = (used_ + align - 1) & ~(align - 1);
  if (!block_ || capacity_ < at || capacity_ - at < bytes) {
    // A piece larger than the next block's size gets a block of its size.
    const size_t capacity = std::max(nextCapacity_, kSharedBlockHeaderBytes + bytes);
    char* block = static_cast<char*>(ModelAllocate(capacity));
    if (!block) return nullptr;
    // The old block loses only the pool's hold, so it stays alive until every piece taken from it
    // is released.
    if (block_) DropSharedBlockHolder(block_);
    block_ = block;
    // This 1 is the pool's own hold, dropped when the block is replaced or the pool is destroyed;
    // each piece handed out adds one more.
    SharedBlockHolders(block_) = 1;
    at = kSharedBlockHeaderBytes;
    capacity_ = capacity;
    // Sizes go 4096, 8192 and so on, and stop growing once 8 MiB is reached.
    if (nextCapacity_ < kLargestPoolBlock) nextCapacity_ *= 2;
  }
  used_ = at + bytes;
  ++SharedBlockHolders(block_);
  offset = at;
  return block_ + at;
}

int32_t* CornerPool::Take(int32_t n) {
  if (n <= 0) return nullptr;
  const size_t bytes = kTagBytes + sizeof(int32_t) * size_t(n);
  // A piece this large skips the pool and gets a tag-0 block of its own.
  if (bytes > kLargestPooledPiece) return NewIndexBuffer(n, nullptr);
  size_t offset = 0;
  uint32_t* tag = reinterpret_cast<uint32_t*>(TakePiece(bytes, kTagBytes, offset));
  if (!tag) return nullptr;
  *tag = uint32_t(offset / kTagBytes);
  return reinterpret_cast<int32_t*>(tag + 1);
}

void* CornerPool::TakeArray(int32_t n, size_t elementSize) {
  // The division form rejects sizes whose product would overflow before any multiplication is
  // done.
  if (n <= 0 || elementSize == 0 || size_t(n) > kLargestPooledPiece / elementSize) {
    return n > 0 ? ArrayBlockAllocateUnfilled(n, elementSize) : nullptr;
  }
  const size_t bytes = kArrayBlockHeaderBytes + elementSize * size_t(n);
  if (bytes > kLargestPooledPiece) return ArrayBlockAllocateUnfilled(n, elementSize);
  size_t offset = 0;
  char* at = TakePiece(bytes, 8, offset);
  if (!at) return nullptr;
  return ArrayBlockPlace(at, uint32_t(offset / 4), n);
}

int32_t* NewIndexBuffer(int32_t n, CornerPool* pool) {
  // Rejects n whose byte size, tag included, would overflow size_t.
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
    DropSharedBlockHolder(reinterpret_cast<char*>(tag) - size_t(*tag) * kTagBytes);
  }
  slot = nullptr;
}

int AllocIndexBuffer(int32_t*& slot, int32_t n, CornerPool* pool) {
  if (n <= 0) return 0;
  // The slot is emptied first, so a failed allocation leaves it null and never dangling.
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
  // bytes is uint8_t*, so this calls the template FreeBuffer, which releases directly, not the
  // tagged index overload.
  FreeBuffer(buffer.bytes);
  buffer.size = 0;
  return 0;
}
