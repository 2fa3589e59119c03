// Plain index and byte buffers of the model (ModelAllocate blocks).
#pragma once

#include <cstdint>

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
// the first block holds 4 KiB and each next one twice as much, up to 1 MiB;
// a buffer above 256 KiB gets a block of its own. The pool holds its current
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

 private:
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
