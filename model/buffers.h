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

// Frees both buffers of a channel and empties both pointers.
void FreeBufferPair(PolygonUvChannel& pair);
// Frees only the second buffer (the UV-edge indices) and empties it.
void FreeSecondBuffer(PolygonUvChannel& pair);

// 0 for n of 0 or less (the slot untouched). Otherwise frees the slot's old
// buffer and fills the slot with n int32 of -1; 0 when that cannot be had
// (the slot is then empty), else 1. Works on any pointer field of a record.
int AllocIndexBuffer(int32_t*& slot, int32_t n);

// 0 for n of 0 (nothing changes). Otherwise frees the old bytes, then makes
// n zero-filled bytes and sets size to n; 0 when they cannot be had (size 0,
// no bytes), else 1.
int AllocByteBuffer(NamedByteBuffer& buffer, uint32_t n);
// Frees the bytes and sets size to 0. Returns 0.
int FreeByteBuffer(NamedByteBuffer& buffer);
