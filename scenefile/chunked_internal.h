// What the files of the chunked reader share: the frame rule of both passes
// at every level, and the routines one file calls in another.
#pragma once

#include <cstdint>

#include "scenefile/chunked_reader.h"
#include "scenefile/scene_file.h"
#include "scenefile/section_pass.h"

// Walks the chunks of one level, from the cursor until the cursor reaches
// limit: the data's size at the scene level, the enclosing chunk's end
// below it (which may lie beyond the data). For each chunk the 8 bytes of
// its tag and payload length must lie within the data; handle(tag, end)
// then runs with the cursor at the payload, and afterwards the cursor moves
// to the chunk's end unless the handler read past it, so it never moves
// back. Returns 1 when the level ends; 0 when a head does not fit, a
// chunk's end lies beyond 2^32 - 1, or a handler answers 0 (each refused).
template <typename Handle>
int WalkChunks(SceneFile& file, uint32_t limit, Handle&& handle) {
  while (file.cursor < limit) {
    uint32_t tag = 0;
    uint32_t length = 0;
    if (!file.Fits(8) || !file.ReadU32(tag) || !file.ReadU32(length)) return Refuse(file, "chunk.head");
    const uint64_t end = uint64_t(file.cursor) + length;
    if (end > UINT32_MAX) return Refuse(file, "chunk.length");
    if (!handle(tag, uint32_t(end))) return Refuse(file, "chunk");
    if (file.cursor < end) file.cursor = uint32_t(end);
  }
  return 1;
}

// Pass 2 of a chunk of records that land in one model array: count n,
// then n records, record i read by read(&items[i]) while i is below count
// and by read(nullptr), which reads and drops it, beyond that (the records
// of an earlier chunk of the same kind with more records than the last one,
// which sized the array). Pass 1 is CountSection (scenefile/section_pass.h).
template <typename T, typename Read>
int RecordChunk(SceneFile& file, T* items, int32_t count, Read read) {
  int32_t n = 0;
  if (!file.ReadI32(n)) return Refuse(file, "chunk.count");
  for (int32_t i = 0; i < n; ++i) {
    if (!read(items && i < count ? &items[i] : nullptr)) return Refuse(file, "chunk.record");
  }
  return 1;
}

// Pass 1 of the embedded-files chunk: reads every record's name and length
// and steps over its bytes exactly as SceneFile::ExtractEmbeddedFiles does,
// so that both passes find the next chunk at the same place. Writes nothing.
int StepOverEmbeddedFiles(SceneFile& file);
