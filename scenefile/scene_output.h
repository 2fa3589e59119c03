// Output of the scene file writers and the packing: every byte they write
// goes through WriteFileBytes, and the section writers put their
// little-endian fields through a SceneOutput, which gathers them into large
// writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maths/math_types.h"
#include "model/record_types.h"
#include "platform/platform.h"

struct SceneFileHeader;

// Writes n bytes at the file's position; false when the write fails.
bool WriteFileBytes(plat::File* file, const void* data, size_t n);

// The first slotCount slots of the record as they are stored: little-endian,
// 4 bytes each.
void StoreHeaderSlots(uint8_t* bytes, const SceneFileHeader& header, int slotCount);

// Bytes the packing gives zlib for the stream of an inner file of that
// length: the length, 12, and a tenth of it in single precision, truncated;
// the sum in 32 bits.
uint32_t PackedCapacity(uint32_t innerLength);

// Test seam: the n-th WriteFileBytes from this call on fails, once (n = 1:
// the next one), without writing. 0 or less switches the seam off.
void FailNthFileWrite(int n);

// Buffered little-endian output into an open file, from the file's position
// at Begin on. A failed write, and output that would take the file beyond
// what a 32-bit size describes, stick: nothing more is written and Failed
// answers true.
struct SceneOutput {
  static constexpr uint32_t kBufferBytes = 16384;

  plat::File* file;
  int64_t flushedEnd;  // file position of buffer[0]
  uint32_t used;       // bytes waiting in buffer
  bool failed;
  uint8_t buffer[kBufferBytes];

  // Starts at the file's current position; false (and failed) for a null
  // file or a position that cannot be had.
  bool Begin(plat::File* openFile);
  bool Failed() const { return failed; }
  // Makes the output fail: nothing more is written.
  void Fail() { failed = true; }
  // The file position of the next byte put.
  uint32_t Position() const { return uint32_t(flushedEnd + used); }

  void Bytes(const void* data, size_t n);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float v);
  void Vec3(const Vec3f& v);
  void Quat(const Quatf& q);
  void Color(const Rgba& c);
  // The 38 floats in their order.
  void Transform(const NodeTransform& t);
  // The first slotCount slots of the record.
  void Header(const SceneFileHeader& header, int slotCount);

  // Writes what waits in the buffer; false when that or an earlier write
  // failed.
  bool Flush();
  // Flushes, then writes the first slotCount slots of the record again at
  // the start of the file. false when anything failed.
  bool RewriteHeader(const SceneFileHeader& header, int slotCount);
};
