// Buffered little-endian output for the writers, with the one place where
// their bytes reach the file.
#include "scenefile/scene_output.h"

#include <cstring>
#include <limits>

#include "common/byte_order.h"
#include "scenefile/scene_file.h"

namespace {
// Countdown for the failure seam; 0 means the seam is off.
int g_failWriteCountdown = 0;
}  // namespace

bool WriteFileBytes(plat::File* file, const void* data, size_t n) {
  // Counts down only while armed, and the call that brings it to 0 fails without writing. For
  // example, after FailNthFileWrite(2) the first call writes and the second returns false; the
  // counter then stays 0, so later writes go through.
  if (g_failWriteCountdown > 0 && --g_failWriteCountdown == 0) return false;
  return plat::WriteFile(file, data, n);
}

// Any n of 0 or less disarms the seam.
void FailNthFileWrite(int n) { g_failWriteCountdown = n > 0 ? n : 0; }

void StoreHeaderSlots(uint8_t* bytes, const SceneFileHeader& header, int slotCount) {
  // Slot i lands in bytes 4*i to 4*i+3, so bytes must hold 4 * slotCount bytes.
  for (int i = 0; i < slotCount; ++i) StoreU32LE(bytes + 4 * i, header.slots[i]);
}

bool SceneOutput::Begin(plat::File* openFile) {
  file = openFile;
  used = 0;
  flushedEnd = file ? plat::FilePosition(file) : -1;
  // A start beyond the 32-bit range fails at once, because Position reports a uint32_t.
  failed = flushedEnd < 0 || flushedEnd > int64_t(std::numeric_limits<uint32_t>::max());
  return !failed;
}

void SceneOutput::Bytes(const void* data, size_t n) {
  if (failed) return;
  // The sum is taken in 64 bits so it cannot wrap. If it would pass the limit, none of these bytes
  // are buffered; for example, flushedEnd 0xFFFFFFF0 with 8 used and n = 8 reaches 2^32.
  if (uint64_t(flushedEnd) + used + n > std::numeric_limits<uint32_t>::max()) {
    failed = true;  // the header's size and offsets could not describe the file
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // Flushes only when full and more bytes remain, so a full buffer can wait for the next call or
    // Flush.
    if (used == kBufferBytes && !Flush()) return;
    const size_t take = n < size_t(kBufferBytes - used) ? n : size_t(kBufferBytes - used);
    std::memcpy(buffer + used, p, take);
    used += uint32_t(take);
    p += take;
    n -= take;
  }
}

void SceneOutput::U16(uint16_t v) {
  uint8_t b[2];
  StoreU16LE(b, v);
  Bytes(b, 2);
}

void SceneOutput::U32(uint32_t v) {
  uint8_t b[4];
  StoreU32LE(b, v);
  Bytes(b, 4);
}

void SceneOutput::F32(float v) {
  uint8_t b[4];
  StoreF32LE(b, v);
  Bytes(b, 4);
}

void SceneOutput::Vec3(const Vec3f& v) {
  F32(v.x);
  F32(v.y);
  F32(v.z);
}

void SceneOutput::Quat(const Quatf& q) {
  F32(q.x);
  F32(q.y);
  F32(q.z);
  F32(q.w);
}

void SceneOutput::Color(const Rgba& c) {
  F32(c.r);
  F32(c.g);
  F32(c.b);
  F32(c.a);
}

void SceneOutput::Transform(const NodeTransform& t) {
  Vec3(t.xAxis);
  Vec3(t.yAxis);
  Vec3(t.zAxis);
  Vec3(t.origin);
  Vec3(t.scale);
  for (float m : t.matrix.m) F32(m);
  Quat(t.rotation);
  for (float e : t.extra) F32(e);
}

void SceneOutput::Header(const SceneFileHeader& header, int slotCount) {
  for (int i = 0; i < slotCount; ++i) U32(header.slots[i]);
}

bool SceneOutput::Flush() {
  if (failed) return false;
  if (used > 0) {
    if (!WriteFileBytes(file, buffer, used)) {
      failed = true;
      return false;
    }
    // Advanced only after a successful write, keeping flushedEnd the position of buffer[0].
    flushedEnd += used;
    used = 0;
  }
  return true;
}

bool SceneOutput::RewriteHeader(const SceneFileHeader& header, int slotCount) {
  // Flushing first puts buffered bytes at their own positions before the seek to 0.
  if (!Flush()) return false;
  uint8_t bytes[sizeof header.slots];
  StoreHeaderSlots(bytes, header, slotCount);
  if (!plat::SeekFile(file, 0) || !WriteFileBytes(file, bytes, size_t(slotCount) * 4)) {
    failed = true;
    return false;
  }
  return true;
}
