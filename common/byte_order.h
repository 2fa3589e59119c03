// Little-endian stores into byte arrays, for the files the plug-in writes.
#pragma once

#include <cstdint>
#include <cstring>

inline void StoreU16LE(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void StoreU32LE(uint8_t* p, uint32_t v) {
  StoreU16LE(p, uint16_t(v));
  StoreU16LE(p + 2, uint16_t(v >> 16));
}

inline void StoreF32LE(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  StoreU32LE(p, bits);
}
