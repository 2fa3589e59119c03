// Little-endian byte writing for the scene file fixtures, and a way to hand
// bytes to a SceneFile as if it had read them from a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "model/counted_array.h"
#include "scenefile/scene_file.h"

// Appends little-endian values to a byte string.
struct TvxBytes {
  std::string data;

  TvxBytes& U8(uint8_t v) {
    data.push_back(char(v));
    return *this;
  }
  TvxBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  TvxBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  TvxBytes& I32(int32_t v) { return U32(uint32_t(v)); }
  TvxBytes& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  TvxBytes& Floats(const float* v, int n) {
    for (int i = 0; i < n; ++i) F32(v[i]);
    return *this;
  }
  TvxBytes& Raw(const std::string& bytes) {
    data += bytes;
    return *this;
  }
  // A string as the writers store it: u16 length with the terminator, the
  // units or bytes, the terminator. Narrow text is written unit by unit as
  // bytes (the fixtures use ASCII there).
  TvxBytes& String(const std::u16string& text, bool utf16) {
    if (utf16) {
      U16(uint16_t(2 * (text.size() + 1)));
      for (char16_t c : text) U16(c);
      return U16(0);
    }
    U16(uint16_t(text.size() + 1));
    for (char16_t c : text) U8(uint8_t(c));
    return U8(0);
  }
  size_t size() const { return data.size(); }
};

// True for the versions whose strings are UTF-16.
inline bool TvxUtf16(uint32_t version) { return version == 10 || version >= 32; }

// Gives the file the bytes as its buffer (a model block, as Load makes it),
// the cursor at 0.
inline void SetSceneBytes(SceneFile& file, const std::string& bytes) {
  file.ResetBuffer();
  file.buffer = static_cast<uint8_t*>(ModelAllocate(bytes.size()));
  if (!bytes.empty()) std::memcpy(file.buffer, bytes.data(), bytes.size());
  file.size = uint32_t(bytes.size());
}

// SceneFile::Parse on the bytes; the buffer is released afterwards and the
// model left as the parse left it.
inline int ParseSceneBytes(SceneFile& file, const std::string& bytes) {
  SetSceneBytes(file, bytes);
  const int result = file.Parse();
  file.ResetBuffer();
  return result;
}

// What SceneFile::Load does once the file is read: parse, release the bytes,
// then clean the model after success or clear it after failure.
inline int LoadSceneBytes(SceneFile& file, const std::string& bytes) {
  file.model.Clear();
  SetSceneBytes(file, bytes);
  int result = file.Parse();
  file.ResetBuffer();
  if (result == 1) {
    file.model.CleanUpAfterRead();
  } else {
    file.model.Clear();
  }
  return result;
}

// A SceneFile that releases its buffer and model at the end of the scope.
struct ScopedSceneFile : SceneFile {
  ScopedSceneFile() = default;
  ScopedSceneFile(const ScopedSceneFile&) = delete;
  ScopedSceneFile& operator=(const ScopedSceneFile&) = delete;
  ~ScopedSceneFile() {
    ResetBuffer();
    model.Clear();
  }
};
