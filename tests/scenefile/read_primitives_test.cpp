/*
 * Tests the byte-level readers of a scene file: little-endian 32-bit values, raw bytes, skips,
 * room checks, length-prefixed strings in narrow and UTF-16 forms, and headers of 32 or 24 slots.
 * Each test loads bytes into a ScopedSceneFile with SetSceneBytes and then calls readers in turn,
 * so each read starts where the cursor was left by the one before. The failed reads checked here
 * answer 0 and leave the cursor where it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "tests/support/tvx_bytes.h"

namespace {

TEST(ReadPrimitives, U32IsLittleEndianAndBounded) {
  ScopedSceneFile f;
  uint32_t value = 7;
  // With no bytes loaded, the read fails and still sets the output to zero (7 becomes 0).
  EXPECT_EQ(f.ReadU32(value), 0);  // no buffer
  EXPECT_EQ(value, 0u);

  // The first four bytes give 0x12345678 read low byte first; the three left over are too few for
  // a second value.
  SetSceneBytes(f, std::string("\x78\x56\x34\x12\xAA\xBB\xCC", 7));
  EXPECT_EQ(f.ReadU32(value), 1);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(f.cursor, 4u);
  value = 7;
  EXPECT_EQ(f.ReadU32(value), 0);  // 3 bytes left
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(f.cursor, 4u);

  float x;
  int32_t i;
  SetSceneBytes(f, TvxBytes().F32(-2.5f).I32(-3).data);
  EXPECT_EQ(f.ReadF32(x), 1);
  EXPECT_EQ(x, -2.5f);
  EXPECT_EQ(f.ReadI32(i), 1);
  EXPECT_EQ(i, -3);
}

// A cursor beyond the data (which no read can make) must not let size - cursor
// wrap into a huge remainder.
TEST(ReadPrimitives, CursorPastTheEndReadsNothing) {
  ScopedSceneFile f;
  SetSceneBytes(f, std::string(16, 'x'));
  // The cursor is placed past the 16 bytes by hand, so even Fits(0) must answer 0 and no reader
  // may move it.
  f.cursor = 20;
  uint32_t value;
  char bytes[4];
  EXPECT_EQ(f.Fits(0), 0);
  EXPECT_EQ(f.ReadU32(value), 0);
  EXPECT_EQ(f.ReadBytes(bytes, 1), 0);
  EXPECT_EQ(f.Skip(1), 0);
  EXPECT_EQ(f.cursor, 20u);
}

TEST(ReadPrimitives, BytesSkipAndCountChecks) {
  ScopedSceneFile f;
  char out[8] = {};
  // Even a zero-byte read fails while no buffer is loaded.
  EXPECT_EQ(f.ReadBytes(out, 0), 0);  // no buffer
  SetSceneBytes(f, "abcdefgh");
  EXPECT_EQ(f.ReadBytes(nullptr, 1), 0);
  EXPECT_EQ(f.ReadBytes(out, 9), 0);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(f.ReadBytes(out, 3), 1);
  EXPECT_EQ(std::string(out, 3), "abc");
  // From cursor 3, a skip of 1 << 32 would wrap a 32-bit sum back to 3 and seem to fit, so it must
  // be refused.
  EXPECT_EQ(f.Skip(uint64_t(1) << 32), 0);  // would wrap a 32-bit sum
  EXPECT_EQ(f.Skip(5), 1);
  EXPECT_EQ(f.cursor, 8u);
  EXPECT_EQ(f.Skip(0), 1);

  f.cursor = 0;
  // With 8 bytes left, 2 items of 4 bytes (8 bytes) fit and 3 (12 bytes) do not; a negative count
  // answers 1.
  EXPECT_EQ(f.RemainingCanHold(2, 4), 1);
  EXPECT_EQ(f.RemainingCanHold(3, 4), 0);
  EXPECT_EQ(f.RemainingCanHold(-5, 4), 1);
  // 0x7FFFFFFF items of 0xFFFFFFFF bytes overflow 32 bits and must be refused rather than wrap to
  // a small product.
  EXPECT_EQ(f.RemainingCanHold(0x7FFFFFFF, 0xFFFFFFFF), 0);  // no 32-bit wrap
}

// cursorAfter counts the 2-byte length prefix plus every stored byte, even those past the kept
// text.
struct StringCase {
  const char* what;
  int32_t version;
  std::string bytes;
  int result;
  std::u16string wide;
  uint32_t cursorAfter;
};

// Both helpers write a u16 byte count first; for UTF-16 it is twice the number of units.
std::string Ansi(const std::string& text) { return TvxBytes().U16(uint16_t(text.size())).Raw(text).data; }
std::string Utf16(const std::u16string& text) {
  TvxBytes b;
  b.U16(uint16_t(2 * text.size()));
  for (char16_t c : text) b.U16(c);
  return b.data;
}

TEST(ReadPrimitives, StringsInBothEncodings) {
  const std::u16string a259(259, u'a');
  const std::u16string omega = u"\u03A9m";
  // For example, "ANSI cut to 259" consumes 2 + 300 = 302 bytes but keeps 259 characters; the
  // split-pair case has 262 units (2 + 524 bytes) and keeps 258, dropping the lone half of the
  // pair.
  const StringCase cases[] = {
      {"ANSI, version 31", 31, Ansi(std::string("Key\0", 4)), 1, u"Key", 6},
      {"ANSI, version 11", 11, Ansi(std::string("Key\0", 4)), 1, u"Key", 6},
      {"ANSI, version 9", 9, Ansi("Key"), 1, u"Key", 5},
      {"empty", 31, Ansi(""), 1, u"", 2},
      {"ends at its first NUL", 31, Ansi(std::string("ab\0cd", 5)), 1, u"ab", 7},
      {"UTF-16, version 10", 10, Utf16(std::u16string(u"Key\0", 4)), 1, u"Key", 10},
      {"UTF-16, version 32", 32, Utf16(omega), 1, omega, 6},
      {"UTF-16, version 33", 33, Utf16(u"Key"), 1, u"Key", 8},
      {"UTF-16 odd length", 32, TvxBytes().U16(3).Raw(std::string("A\0B", 3)).data, 1, u"AB", 5},
      {"UTF-16 ends at its first NUL", 32, Utf16(std::u16string(u"ab\0c", 4)), 1, u"ab", 10},
      {"ANSI cut to 259", 31, Ansi(std::string(300, 'a')), 1, a259, 302},
      {"UTF-16 cut to 259", 32, Utf16(std::u16string(300, u'a')), 1, a259, 602},
      {"UTF-16 cut before a split pair", 32, Utf16(std::u16string(258, u'a') + u"\U0001F600zz"), 1,
       std::u16string(258, u'a'), 2 + 2 * 262},
      {"length cut off", 31, std::string("\x05", 1), 0, u"", 0},
      {"bytes cut off", 31, TvxBytes().U16(5).Raw("abcd").data, 0, u"", 0},
      {"UTF-16 bytes cut off", 32, TvxBytes().U16(600).Raw(std::string(599, 'a')).data, 0, u"", 0},
  };
  for (const StringCase& c : cases) {
    ScopedSceneFile f;
    f.model.version = c.version;
    SetSceneBytes(f, c.bytes);
    NameString name;
    name.SetNarrow("old");
    ASSERT_EQ(f.ReadString(name), c.result) << c.what;
    EXPECT_EQ(f.cursor, c.cursorAfter) << c.what;
    if (c.result != 1) continue;
    EXPECT_EQ(std::u16string(name.wide), c.wide) << c.what;
    // Both halves are set: the narrow one is the system's conversion.
    char narrow[kNameCapacity];
    // The expected narrow half is the platform's conversion of the expected wide text, limited to
    // kNameCapacity.
    plat::Utf16ToAnsiPrefix(c.wide.c_str(), narrow, kNameCapacity);
    EXPECT_STREQ(name.narrow, narrow) << c.what;
  }
}

TEST(ReadPrimitives, HeaderForms) {
  TvxBytes full;
  // Slot 1 holds the version: 31 makes the full 32-slot form of 128 bytes, and 29 makes the
  // 24-slot form of 96 bytes.
  for (uint32_t slot = 0; slot < 32; ++slot) full.U32(slot == 1 ? 31 : 100 + slot);
  TvxBytes old;
  for (uint32_t slot = 0; slot < 24; ++slot) old.U32(slot == 1 ? 29 : 100 + slot);

  ScopedSceneFile f;
  SceneFileHeader header = {};
  SetSceneBytes(f, full.data + "tail");
  ASSERT_EQ(f.ReadHeader(header), 1);
  EXPECT_EQ(f.cursor, 128u);
  for (uint32_t slot = 0; slot < 32; ++slot) {
    EXPECT_EQ(header.slots[slot], slot == 1 ? 31 : 100 + slot) << slot;
  }

  header = {};
  SetSceneBytes(f, old.data + "tail");
  ASSERT_EQ(f.ReadHeader(header), 1);
  EXPECT_EQ(f.cursor, 96u);
  for (uint32_t slot = 0; slot < 32; ++slot) {
    // The 24 old slots map in two runs: old 0–13 stay in place and old 14–23 move to 18–27, so
    // slot 18 expects 114; slots 14–17 and 28–31 stay zero.
    uint32_t expected = slot < 14 ? 100 + slot : slot >= 18 && slot < 28 ? 100 + slot - 4 : 0;
    if (slot == 1) expected = 29;
    EXPECT_EQ(header.slots[slot], expected) << slot;
  }

  // Cut anywhere within either form: 0.
  for (const std::string* bytes : {&full.data, &old.data}) {
    // Every strict prefix, the empty one included, must be refused.
    for (size_t length = 0; length < bytes->size(); ++length) {
      header = {};
      SetSceneBytes(f, bytes->substr(0, length));
      EXPECT_EQ(f.ReadHeader(header), 0) << length;
    }
  }
}

}  // namespace
