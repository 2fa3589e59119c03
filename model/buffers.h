// Plain index and byte buffers of the model (ModelAllocate blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "model/counted_array.h"
#include "model/mesh_records.h"
#include "model/record_types.h"

// A named run of bytes.
struct NamedByteBuffer {
  NameString name;
  uint32_t size;
  uint8_t* bytes;
};

// Frees the buffer a slot holds and empties the slot.
template <typename T>
void FreeBuffer(T*& slot) {
  ModelRelease(slot);
  slot = nullptr;
}

// ---- index buffers ----------------------------------------------------------
//
// An index buffer (a polygon's per-corner array, a channel's UV or UV-edge
// indices) is n int32 with a 4-byte tag in front: either a model block of
// its own, or a piece of a block that a CornerPool shares among many
// buffers. A shared block counts the buffers it holds and is released with
// the last of them, so every index buffer is released on its own, in any
// order, by FreeBuffer, and a polygon's pointers may move from record to
// record. Index buffers are made only by NewIndexBuffer (AllocIndexBuffer,
// ModelPolygon::AllocCorners) and released only by FreeBuffer; a pointer
// from anywhere else must never be stored in an index slot.

// Hands out index buffers from shared blocks (model allocations) so that a
// reader making millions of small arrays does not pay an allocation each:
// the first block holds 4 KiB and each next one twice as much, up to 8 MiB
// (which ModelAllocate asks for large pages); a buffer or array above
// 256 KiB gets a block of its own. The pool holds its current
// block until it is destroyed; memory of a shared block comes back when the
// pool and every buffer in the block are gone.
class CornerPool {
 public:
  CornerPool() = default;
  ~CornerPool();
  CornerPool(const CornerPool&) = delete;
  CornerPool& operator=(const CornerPool&) = delete;

  // n int32, not initialised (n > 0); null when memory cannot be had.
  int32_t* Take(int32_t n);
  // A counted-array block for exactly n elements (n > 0) of elementSize
  // bytes, not initialised; null when memory cannot be had. Released by
  // FreeArray like any counted array; growing it moves it to a block of its
  // own.
  void* TakeArray(int32_t n, size_t elementSize);

 private:
  // bytes from the current block (a new one when they do not fit), at an
  // offset that is a multiple of align (4 or 8), counted as a holder;
  // offset is then their distance from the block's start. Null when memory
  // cannot be had.
  char* TakePiece(size_t bytes, size_t align, size_t& offset);

  char* block_ = nullptr;  // the current shared block, or null
  size_t used_ = 0;        // bytes of it handed out, its header included
  size_t capacity_ = 0;
  size_t nextCapacity_ = 4096;
};

// n int32 (n > 0), not initialised, from pool or (pool null) in a block of
// their own; null for n of 0 or less or when memory cannot be had.
int32_t* NewIndexBuffer(int32_t n, CornerPool* pool);

// Frees an index buffer (see above) and empties the slot; nothing for null.
void FreeBuffer(int32_t*& slot);

// Frees both buffers of a channel and empties both pointers.
void FreeBufferPair(PolygonUvChannel& pair);
// Frees only the second buffer (the UV-edge indices) and empties it.
void FreeSecondBuffer(PolygonUvChannel& pair);

// AllocArray (model/counted_array.h) with the block from pool when one is
// given.
template <typename T, typename Release, typename Defaults>
int AllocArray(int32_t& count, T*& items, int32_t n, CornerPool* pool, Release release, Defaults defaults) {
  static_assert(kCountedElement<T>);
  if (!pool) return AllocArray(count, items, n, release, defaults);
  if (n <= 0) return 0;
  FreeArray(count, items, release);
  T* block = static_cast<T*>(pool->TakeArray(n, sizeof(T)));
  if (!block) return 0;
  std::memset(static_cast<void*>(block), 0, sizeof(T) * size_t(n));
  for (int32_t i = 0; i < n; ++i) std::invoke(defaults, block[i], i);
  items = block;
  count = n;
  return 1;
}

// 0 for n of 0 or less (the slot untouched). Otherwise frees the slot's old
// buffer and fills the slot with n int32 of -1 (from pool when one is
// given); 0 when that cannot be had (the slot is then empty), else 1. Works
// on any index slot of a record.
int AllocIndexBuffer(int32_t*& slot, int32_t n, CornerPool* pool = nullptr);

// 0 for n of 0 (nothing changes). Otherwise frees the old bytes, then makes
// n zero-filled bytes and sets size to n; 0 when they cannot be had (size 0,
// no bytes), else 1.
int AllocByteBuffer(NamedByteBuffer& buffer, uint32_t n);
// Frees the bytes and sets size to 0. Returns 0.
int FreeByteBuffer(NamedByteBuffer& buffer);
