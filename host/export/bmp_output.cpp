// Bitmap files and row rearrangements.
#include "host/export/bmp_output.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "common/byte_order.h"
#include "model/counted_array.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;

// The largest image: its file size must fit the 32-bit field, and the bytes
// must be addressable.
constexpr uint64_t kMaxImageBytes = std::min<uint64_t>(std::numeric_limits<uint32_t>::max() - kPixelOffset,
                                                       uint64_t(std::numeric_limits<ptrdiff_t>::max()));

// rowSize * rows, or 0 when either is 0, either would be negative as a signed
// 32-bit value, or the product exceeds kMaxImageBytes.
uint64_t ImageBytes(uint64_t rowSize, uint64_t rows) {
  constexpr uint64_t kMaxSigned = uint64_t(std::numeric_limits<int32_t>::max());
  if (rowSize == 0 || rows == 0 || rowSize > kMaxSigned || rows > kMaxSigned) return 0;
  const uint64_t bytes = rowSize * rows;
  return bytes <= kMaxImageBytes ? bytes : 0;
}

// Both headers of a bitmap file whose pixels follow them at kPixelOffset.
void FillHeaders(uint8_t (&headers)[kPixelOffset], int32_t width, int32_t height, uint16_t bits, uint32_t imageBytes,
                 uint32_t pixelsPerMetre) {
  std::memset(headers, 0, sizeof headers);
  headers[0] = 'B';
  headers[1] = 'M';
  StoreU32LE(headers + 2, imageBytes + kPixelOffset);
  StoreU32LE(headers + 10, kPixelOffset);
  uint8_t* info = headers + kFileHeaderBytes;
  StoreU32LE(info + 0, kInfoHeaderBytes);
  StoreU32LE(info + 4, uint32_t(width));
  StoreU32LE(info + 8, uint32_t(height));
  StoreU16LE(info + 12, 1);  // planes
  StoreU16LE(info + 14, bits);
  // compression at +16 stays 0: none
  StoreU32LE(info + 20, imageBytes);
  StoreU32LE(info + 24, pixelsPerMetre);
  StoreU32LE(info + 28, pixelsPerMetre);
  // colours used and important colours stay 0
}

// Creates the file and writes the file header, the information header and
// the pixels, each in one write. 1 when all three were written and the file
// closed; the file is closed on every path after it was created.
int32_t WriteBitmapFile(const char16_t* path, const uint8_t (&headers)[kPixelOffset], const void* pixels,
                        uint32_t imageBytes) {
  plat::File* file = plat::OpenFile(path, plat::OpenMode::Write);
  if (!file) return 0;
  const bool written = plat::WriteFile(file, headers, kFileHeaderBytes) &&
                       plat::WriteFile(file, headers + kFileHeaderBytes, kInfoHeaderBytes) &&
                       plat::WriteFile(file, pixels, imageBytes);
  const bool closed = plat::CloseFile(file);
  return written && closed ? 1 : 0;
}

}  // namespace

int32_t WriteBmp24(const char16_t* path, const uint8_t* pixels, uint32_t width, int32_t height) {
  if (!path || !pixels || width == 0 || height <= 0) return 0;
  if (width > uint32_t(std::numeric_limits<int32_t>::max())) return 0;
  const uint64_t imageBytes = ImageBytes(Bmp24RowSize(width), uint64_t(height));
  if (imageBytes == 0) return 0;
  uint8_t headers[kPixelOffset];
  FillHeaders(headers, int32_t(width), height, 24, uint32_t(imageBytes), 300);
  return WriteBitmapFile(path, headers, pixels, uint32_t(imageBytes));
}

int32_t WriteBitmapHandle(const char16_t* path, plat::Bitmap* bitmap) {
  if (!path) return 0;
  plat::BitmapInfo info;
  if (!plat::DescribeBitmap(bitmap, info)) return 0;
  if (info.bitsPerPixel != 24 && info.bitsPerPixel != 32) return 0;
  if (!info.pixels || info.width <= 0 || info.height <= 0) return 0;
  const uint64_t rowSize = (uint64_t(info.bitsPerPixel) * uint64_t(info.width) + 31) / 32 * 4;
  const uint64_t imageBytes = ImageBytes(rowSize, uint64_t(info.height));
  if (imageBytes == 0) return 0;
  uint8_t headers[kPixelOffset];
  FillHeaders(headers, info.width, info.height, uint16_t(info.bitsPerPixel), uint32_t(imageBytes), 0);
  return WriteBitmapFile(path, headers, info.pixels, uint32_t(imageBytes));
}

int32_t FlipRows(uint8_t* pixels, uint32_t rowSize, uint32_t rowCount) {
  if (!pixels || ImageBytes(rowSize, rowCount) == 0) return 0;
  uint8_t* spare = static_cast<uint8_t*>(ModelAllocate(rowSize));
  if (!spare) return 0;
  for (uint32_t top = 0, bottom = rowCount - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = pixels + size_t(top) * rowSize;
    uint8_t* b = pixels + size_t(bottom) * rowSize;
    std::memcpy(spare, a, rowSize);
    std::memcpy(a, b, rowSize);
    std::memcpy(b, spare, rowSize);
  }
  ModelRelease(spare);
  return 1;
}

int32_t MirrorRows(uint8_t* pixels, uint32_t rowSize, uint32_t rowCount) {
  if (!pixels || rowSize < 3 || ImageBytes(rowSize, rowCount) == 0) return 0;
  const uint32_t pixelsPerRow = rowSize / 3;
  for (uint32_t row = 0; row < rowCount; ++row) {
    uint8_t* p = pixels + size_t(row) * rowSize;
    for (uint32_t left = 0, right = pixelsPerRow - 1; left < right; ++left, --right) {
      uint8_t* a = p + 3 * size_t(left);
      uint8_t* b = p + 3 * size_t(right);
      for (int i = 0; i < 3; ++i) {
        const uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
      }
    }
  }
  return 1;
}

plat::Bitmap* CreateBlankDib(int32_t width, int32_t height, int32_t bitsPerPixel) {
  return plat::CreateBlankBitmap(width, height, bitsPerPixel);
}
