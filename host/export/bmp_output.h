// Windows bitmap files (a 14-byte file header, a 40-byte information header,
// uncompressed pixels) and the row rearrangements they need. Nothing here
// keeps state; every operation reports failure through its result only.
//
// Sizes are refused before anything is touched when they are 0, would be
// negative as signed 32-bit values, or when the bytes they describe do not
// fit in the 32-bit size fields of the file (or in memory).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Bytes of a 24-bit row of width pixels, padded to a multiple of 4.
inline constexpr uint64_t Bmp24RowSize(uint64_t width) { return (3 * width + 3) & ~uint64_t(3); }

// Writes a 24-bit bitmap file: the headers, then the caller's pixels
// unchanged (rows bottom-up, blue-green-red, each padded as Bmp24RowSize
// says; Bmp24RowSize(width) * height bytes). 300 pixels per metre both ways.
// 1 when the file was written whole; 0 for a null path or pixels, a refused
// size, a file that cannot be created, or a short write (the partial file
// stays).
int32_t WriteBmp24(const char16_t* path, const uint8_t* pixels, uint32_t width, int32_t height);

// Writes the pixels of a system bitmap of 24 or 32 bits per pixel as they
// lie in it, rows padded to 4 bytes, resolutions 0. 0 for a null path, a
// bitmap that cannot be described, another depth, pixels that are not
// addressable, a refused size or a failed write.
int32_t WriteBitmapHandle(const char16_t* path, plat::Bitmap* bitmap);

// Reverses the order of rowCount rows of rowSize bytes (a vertical flip).
// 1 when done; 0 for null pixels, a refused size or a failed allocation, and
// then the pixels are unchanged.
int32_t FlipRows(uint8_t* pixels, uint32_t rowSize, uint32_t rowCount);

// Mirrors every row of 24-bit pixels: the rowSize / 3 whole pixels at the
// start of each row in reverse order, each pixel's bytes unchanged; the
// rowSize % 3 bytes after them (padding) stay where they are. 1 when done; 0
// for null pixels, a row size below 3 or a refused size.
int32_t MirrorRows(uint8_t* pixels, uint32_t rowSize, uint32_t rowCount);

// A new device-independent bitmap of that size and depth filled with black;
// null when it cannot be made. The caller owns it (plat::DeleteBitmap).
plat::Bitmap* CreateBlankDib(int32_t width, int32_t height, int32_t bitsPerPixel);
