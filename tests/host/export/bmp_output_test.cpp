/*
 * Tests the bitmap output helpers byte for byte. WriteBmp24 and WriteBitmapHandle are checked by
 * comparing the file they write against headers built here field by field, followed by the pixel
 * bytes given. FlipRows and MirrorRows are checked as in-place reorderings of rows and pixels.
 * Every refusal must answer 0: the writers must also leave no file, and the row helpers must leave
 * the buffer unchanged. Pattern fills each buffer with distinct bytes, so any misplaced byte shows
 * up as a mismatch.
 */
#include "host/export/bmp_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/alloc_failure.h"
#include "tests/support/scratch_dir.h"

namespace {

// Little-endian fields appended to a byte string.
struct Le {
  std::string bytes;
  Le& U16(uint32_t v) {
    bytes += char(v & 0xFF);
    bytes += char((v >> 8) & 0xFF);
    return *this;
  }
  // Writes the low half and then the high half, so 0x00010203 becomes the bytes 03 02 01 00.
  Le& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
};

// The 54 header bytes of a bitmap file, field by field.
std::string Headers(uint32_t width, uint32_t height, uint32_t bits, uint32_t imageBytes, uint32_t resolution) {
  Le h;
  h.bytes = "BM";
  // File header: the two magic bytes, the total size (pixels plus the 54 header bytes), the two
  // reserved 16-bit fields written as one zero, and the offset 54 where the pixels start.
  h.U32(imageBytes + 54).U32(0).U32(54);
  // The 40-byte info header holds the width, a positive height, one plane, the bit depth,
  // compression 0 and the image size.
  h.U32(40).U32(width).U32(height).U16(1).U16(bits).U32(0).U32(imageBytes);
  // Equal horizontal and vertical resolution, then zero palette counts.
  h.U32(resolution).U32(resolution).U32(0).U32(0);
  return h.bytes;
}

// Distinct pixel bytes: byte i holds i + 1.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The bytes stay distinct only while n is below 256, which holds for every buffer built here.
  for (size_t i = 0; i < n; ++i) s[i] = char(i + 1);
  return s;
}

TEST(WriteBmp24, HeadersRowPaddingAndPixelsByteForByte) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    uint32_t width;
    int32_t height;
    uint32_t rowSize;
    uint32_t fileSize;
  };
  // A row is three bytes per pixel rounded up to a multiple of four, and the file is 54 plus row
  // times height. For example, 3 x 2 gives 9 bytes padded to 12, so 54 + 24 = 78.
  const Case cases[] = {
      {1, 1, 4, 58},    // one pixel: three bytes and one of padding
      {3, 2, 12, 78},   // nine bytes a row, padded to twelve
      {5, 3, 16, 102},  // fifteen bytes a row, padded to sixteen
      {4, 1, 12, 66},   // twelve bytes: no padding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(Bmp24RowSize(c.width), c.rowSize);
    const uint32_t imageBytes = c.rowSize * uint32_t(c.height);
    const std::string pixels = Pattern(imageBytes);
    const std::u16string path = dir.File(u"image.bmp");
    // The buffer already includes the row padding and is expected in the file exactly as given.
    ASSERT_EQ(WriteBmp24(path.c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), c.width, c.height), 1);
    const std::string file = ReadBytes(path);
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file, Headers(c.width, uint32_t(c.height), 24, imageBytes, 300) + pixels);
  }
}

TEST(WriteBmp24, RefusesMissingArgumentsAndSizesItCannotDescribe) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string path = dir.File(u"refused.bmp");
  const uint8_t pixels[64] = {};
  struct Case {
    const char* what;
    const char16_t* path;
    const uint8_t* pixels;
    uint32_t width;
    int32_t height;
  };
  // The last three sizes each overflow at a different step. 0xFFFFFFFF * 3 exceeds 32 bits for the
  // row. 0x20000000 gives a row of 0x60000000, and three rows reach 0x120000000. 0x15555554 gives
  // a row of 0x3FFFFFFC and four rows of 0xFFFFFFF0, which fits until the 54 header bytes are
  // added.
  const Case cases[] = {
      {"no path", nullptr, pixels, 1, 1},
      {"no pixels", path.c_str(), nullptr, 1, 1},
      {"width 0", path.c_str(), pixels, 0, 1},
      {"height 0", path.c_str(), pixels, 1, 0},
      {"negative height", path.c_str(), pixels, 1, -1},
      {"width negative as a signed value", path.c_str(), pixels, 0x80000000u, 1},
      {"row size beyond 32 bits", path.c_str(), pixels, 0xFFFFFFFFu, 1},
      {"image size beyond 32 bits", path.c_str(), pixels, 0x20000000u, 3},
      {"file size beyond 32 bits", path.c_str(), pixels, 0x15555554u, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteBmp24(c.path, c.pixels, c.width, c.height), 0);
    // Each case is checked against the one refused.bmp path, so even a partial file from any case
    // would fail this.
    EXPECT_FALSE(plat::FileExists(path.c_str()));
  }
}

TEST(WriteBmp24, FailsWhenTheFileCannotBeCreated) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const uint8_t pixels[4] = {};
  // The missing subdirectory is never created, so the file cannot be opened.
  const std::u16string path = dir.path() + u"missing/image.bmp";
  EXPECT_EQ(WriteBmp24(path.c_str(), pixels, 1, 1), 0);
}

TEST(FlipRows, ReversesTheRowOrder) {
  struct Case {
    uint32_t rowSize, rows;
  };
  // One row of five bytes gives a flip that changes nothing but still succeeds.
  for (const Case c : {Case{4, 3}, Case{3, 4}, Case{5, 1}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.rowSize);
    const std::string before = Pattern(c.rowSize * c.rows);
    std::string pixels = before;
    ASSERT_EQ(FlipRows(reinterpret_cast<uint8_t*>(pixels.data()), c.rowSize, c.rows), 1);
    for (uint32_t i = 0; i < c.rows; ++i) {
      // Row i must now hold what row rows-1-i held before.
      EXPECT_EQ(pixels.substr(i * c.rowSize, c.rowSize), before.substr((c.rows - 1 - i) * c.rowSize, c.rowSize));
    }
  }
}

TEST(RowHelpers, RefuseBadSizesAndLeaveThePixelsUnchanged) {
  struct Case {
    const char* what;
    uint32_t rowSize, rows;
  };
  // The buffer is far smaller than the refused sizes claim: a helper that
  // went ahead would run past it.
  const Case cases[] = {
      {"row size 0", 0, 2},
      {"no rows", 4, 0},
      {"row size negative as a signed value", 0x80000000u, 1},
      {"row count negative as a signed value", 4, 0xFFFFFFFFu},
      {"byte count beyond 32 bits", 0x10000, 0x10000},
  };
  // The 0x10000 x 0x10000 case multiplies to exactly 2^32.
  const std::string before = Pattern(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pixels = before;
    EXPECT_EQ(FlipRows(reinterpret_cast<uint8_t*>(pixels.data()), c.rowSize, c.rows), 0);
    EXPECT_EQ(MirrorRows(reinterpret_cast<uint8_t*>(pixels.data()), c.rowSize, c.rows), 0);
    EXPECT_EQ(pixels, before);
  }
  EXPECT_EQ(FlipRows(nullptr, 4, 1), 0);
  EXPECT_EQ(MirrorRows(nullptr, 6, 1), 0);
  std::string pixels = before;
  // A 2-byte row holds no whole 3-byte pixel, and MirrorRows refuses it.
  EXPECT_EQ(MirrorRows(reinterpret_cast<uint8_t*>(pixels.data()), 2, 6), 0);
  {
    // The first allocation FlipRows makes fails, so it must answer 0 without having touched the
    // pixels, as the comparison after the block checks.
    FailAllocation fail(1);
    EXPECT_EQ(FlipRows(reinterpret_cast<uint8_t*>(pixels.data()), 4, 3), 0);
  }
  EXPECT_EQ(pixels, before);
}

TEST(MirrorRows, ReversesThePixelsOfEveryRow) {
  std::vector<uint8_t> one = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(MirrorRows(one.data(), 6, 1), 1);
  EXPECT_EQ(one, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));

  // Two rows of three pixels.
  std::vector<uint8_t> two = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  ASSERT_EQ(MirrorRows(two.data(), 9, 2), 1);
  EXPECT_EQ(two, (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3, 17, 18, 19, 14, 15, 16, 11, 12, 13}));

  // Padded rows of two pixels: the padding stays at the end of its row.
  std::vector<uint8_t> padded = {1, 2, 3, 4, 5, 6, 90, 91, 11, 12, 13, 14, 15, 16, 92, 93};
  // With 8-byte rows, the two 3-byte pixels trade places and the 2 padding bytes stay last.
  ASSERT_EQ(MirrorRows(padded.data(), 8, 2), 1);
  EXPECT_EQ(padded, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3, 90, 91, 14, 15, 16, 11, 12, 13, 92, 93}));
}

// A system bitmap released at the end of the scope.
struct ScopedBitmap {
  plat::Bitmap* bitmap;
  // Releasing in the destructor frees the bitmap even when an ASSERT ends the test early.
  ~ScopedBitmap() { plat::DeleteBitmap(bitmap); }
};

TEST(CreateBlankDib, MakesABlackBitmapOfTheGivenShape) {
  ScopedBitmap b{CreateBlankDib(3, 2, 24)};
  ASSERT_NE(b.bitmap, nullptr);
  plat::BitmapInfo info;
  ASSERT_TRUE(plat::DescribeBitmap(b.bitmap, info));
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bitsPerPixel, 24);
  ASSERT_NE(info.pixels, nullptr);
  // A 3 x 2 bitmap at 24 bits has rows of 9 bytes padded to 12, so 24 bytes in all.
  const std::string pixels(static_cast<const char*>(info.pixels), 24);
  EXPECT_EQ(pixels, std::string(24, '\0'));
}

TEST(WriteBitmapHandle, WritesBitmapsOf24And32BitsAsTheyLie) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    int32_t width, height, bits;
    uint32_t imageBytes;
  };
  // At 32 bits a 2 x 2 bitmap has 8-byte rows with no padding, so 16 bytes. These files carry
  // resolution 0, where WriteBmp24 writes 300.
  for (const Case c : {Case{3, 2, 24, 24}, Case{2, 2, 32, 16}}) {
    SCOPED_TRACE(c.bits);
    ScopedBitmap b{CreateBlankDib(c.width, c.height, c.bits)};
    ASSERT_NE(b.bitmap, nullptr);
    plat::BitmapInfo info;
    ASSERT_TRUE(plat::DescribeBitmap(b.bitmap, info));
    const std::string pixels = Pattern(c.imageBytes);
    std::memcpy(info.pixels, pixels.data(), pixels.size());
    const std::u16string path = dir.File(u"handle.bmp");
    ASSERT_EQ(WriteBitmapHandle(path.c_str(), b.bitmap), 1);
    EXPECT_EQ(ReadBytes(path),
              Headers(uint32_t(c.width), uint32_t(c.height), uint32_t(c.bits), c.imageBytes, 0) + pixels);
  }
}

TEST(WriteBitmapHandle, RefusesOtherDepthsAndMissingArguments) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string path = dir.File(u"refused.bmp");
  ScopedBitmap eight{CreateBlankDib(4, 4, 8)};
  ASSERT_NE(eight.bitmap, nullptr);
  // Only 24- and 32-bit depths are written, so 8 bits is refused.
  EXPECT_EQ(WriteBitmapHandle(path.c_str(), eight.bitmap), 0);
  EXPECT_EQ(WriteBitmapHandle(path.c_str(), nullptr), 0);
  ScopedBitmap rgb{CreateBlankDib(1, 1, 24)};
  EXPECT_EQ(WriteBitmapHandle(nullptr, rgb.bitmap), 0);
  // None of the three refused calls may create the file.
  EXPECT_FALSE(plat::FileExists(path.c_str()));
}

}  // namespace
