/*
 * Tests the path helpers from the shared path utilities. These cover splitting a path into
 * directory, name, extension and last component in both UTF-16 and narrow forms, along with
 * buffer-size and length limits, file and directory existence checks, narrow to UTF-16 conversion,
 * and copying and comparing wide strings. Each split function returns 1 and fills the caller's
 * buffer on success, and returns 0 on refusal without writing. Existence tests use a temporary
 * directory.
 */
#include "common/path_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/scratch_dir.h"

namespace {

// Widens one char to one char16_t, which is right only for ASCII input.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// One row of expected pieces. The table shows that both '/' and '\\' count as separators, that a
// directory gets a trailing backslash unless it already ends with one, that only the last dot
// starts the extension, and that a dot in a directory name is ignored.
struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
  const char* extension;
  const char* nameWithExt;
};

// Both the wide and the narrow forms must agree on every case.
const SplitCase kSplitCases[] = {
    {"C:\\scenes\\robot.tvx", "C:\\scenes\\", "robot", "tvx", "robot.tvx"},
    {"C:", "C:\\", "", "", ""},
    {"robot.tvx", "", "robot", "tvx", "robot.tvx"},
    {"textures/wood/oak.bmp", "textures/wood/\\", "oak", "bmp", "oak.bmp"},
    {"D:/a\\b/c.d.e", "D:/a\\b/\\", "c.d", "e", "c.d.e"},
    {"C:\\dir.v2\\noext", "C:\\dir.v2\\", "noext", "", "noext"},
    {"name.", "", "name", "", "name."},
    {"C:\\scenes\\", "C:\\scenes\\", "", "", ""},
    {"\\\\server\\share\\f.x", "\\\\server\\share\\", "f", "x", "f.x"},
    {"", "", "", "", ""},
};

TEST(PathSplit, WideAndNarrowFormsFollowTheSplitRules) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.path);
    const std::u16string path = Wide(c.path);
    char16_t w[300];
    char a[300];
    // Every row must be accepted, including the empty path, because each piece fits in 300 units.
    ASSERT_EQ(PathDirectoryW(path.c_str(), w, 300), 1);
    EXPECT_EQ(std::u16string(w), Wide(c.directory));
    ASSERT_EQ(PathDirectoryA(c.path, a, 300), 1);
    EXPECT_EQ(std::string(a), c.directory);

    ASSERT_EQ(PathFileNameW(path.c_str(), w, 300), 1);
    EXPECT_EQ(std::u16string(w), Wide(c.name));
    ASSERT_EQ(PathFileNameA(c.path, a, 300), 1);
    EXPECT_EQ(std::string(a), c.name);

    ASSERT_EQ(PathExtensionW(path.c_str(), w, 300), 1);
    EXPECT_EQ(std::u16string(w), Wide(c.extension));
    ASSERT_EQ(PathExtensionA(c.path, a, 300), 1);
    EXPECT_EQ(std::string(a), c.extension);

    ASSERT_EQ(PathFileNameWithExtW(path.c_str(), w, 300), 1);
    EXPECT_EQ(std::u16string(w), Wide(c.nameWithExt));
    ASSERT_EQ(PathFileNameWithExtA(c.path, a, 300), 1);
    EXPECT_EQ(std::string(a), c.nameWithExt);
    // The last component is the name with its extension as a view into the input, with nothing
    // copied.
    EXPECT_EQ(std::u16string(PathLastComponentW(path.c_str())), Wide(c.nameWithExt));
  }
  // A null path gives a null view.
  EXPECT_EQ(PathLastComponentW(nullptr), nullptr);
}

// Each refusal must leave the buffer's first unit '#' as it was, which shows that nothing was
// partly written.
TEST(PathSplit, NullArgumentsAndSmallBuffersWriteNothing) {
  char16_t w[16] = {u'#', 0};
  EXPECT_EQ(PathDirectoryW(nullptr, w, 8), 0);
  EXPECT_EQ(PathDirectoryW(u"C:\\a\\b.c", nullptr, 8), 0);
  EXPECT_EQ(PathFileNameWithExtW(u"C:\\a\\robot.tvx", w, 9), 0);  // needs 10 with the terminator
  EXPECT_EQ(w[0], u'#');
  // "robot.tv" is 8 units and fits 9 with its terminator.
  EXPECT_EQ(PathFileNameWithExtW(u"C:\\a\\robot.tv", w, 9), 1);
  EXPECT_EQ(std::u16string(w), u"robot.tv");
  char a[4] = {'#', 0};
  // "tvx" needs 4 bytes with the terminator, but only 3 are given.
  EXPECT_EQ(PathExtensionA("x.tvx", a, 3), 0);
  EXPECT_EQ(a[0], '#');
}

// Each piece is limited to 255 characters. The cases sit one character on each side of that limit,
// and the buffers are large enough that only the limit decides.
TEST(PathSplit, OverLongPiecesAreRefused) {
  const std::string at255(255, 'n');
  const std::string at256(256, 'n');
  char16_t w[1024];
  char a[1024];
  struct Case {
    std::string path;
    int accepted;
  } cases[] = {
      {"C:\\dir\\" + at255 + ".tvx", 1},               // name at the limit
      {"C:\\dir\\" + at256 + ".tvx", 0},               // name one over
      {"C:\\" + at255.substr(0, 253) + "\\f.tvx", 1},  // directory of 255 with both separators
      {"C:\\" + at255.substr(0, 254) + "\\f.tvx", 0},  // directory of 256
      {"C:\\dir\\f." + at255.substr(0, 254), 1},       // extension of 255 with its dot
      {"C:\\dir\\f." + at255, 0},                      // extension of 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    const std::u16string path = Wide(c.path);
    EXPECT_EQ(PathFileNameW(path.c_str(), w, 1024), c.accepted);
    EXPECT_EQ(PathDirectoryW(path.c_str(), w, 1024), c.accepted);
    EXPECT_EQ(PathExtensionA(c.path.c_str(), a, 1024), c.accepted);
    EXPECT_EQ(PathFileNameWithExtA(c.path.c_str(), a, 1024), c.accepted);
    // The last component as a view is given whatever the lengths.
    const size_t separator = c.path.find_last_of('\\');
    // The expected view is whatever follows the last backslash, even when the split functions
    // refuse.
    EXPECT_EQ(std::u16string(PathLastComponentW(path.c_str())), Wide(c.path.substr(separator + 1)));
  }
}

// The expectations show that DirectoryExists judges the directory part of its argument. A bare
// name counts as present, and so does a file in an existing directory, while a missing parent
// directory does not.
TEST(PathExistence, FileAndDirectoryTests) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string file = dir.File(u"scene.tvx");
  ASSERT_TRUE(WriteBytes(file, "TVXH"));

  EXPECT_EQ(FileExists(nullptr), 0);
  EXPECT_EQ(FileExists((dir.path() + u"missing.tvx").c_str()), 0);
  // A directory is not a file.
  EXPECT_EQ(FileExists(dir.path().c_str()), 0);
  EXPECT_EQ(FileExists(file.c_str()), 1);

  EXPECT_EQ(DirectoryExists(nullptr), 0);
  EXPECT_EQ(DirectoryExists(u"bare-name.tvx"), 1);
  EXPECT_EQ(DirectoryExists(file.c_str()), 1);
  EXPECT_EQ(DirectoryExists((dir.path() + u"nope/scene.tvx").c_str()), 0);
}

TEST(TextConversion, AnsiToWideCapacityBoundary) {
  char16_t w[255];
  const std::string fits(254, 'a');
  const std::string over(255, 'a');
  // The returned count includes the terminator: 254 characters give 255, and 255 characters would
  // need 256 units.
  EXPECT_EQ(AnsiToWide(fits.c_str(), w, 255), 255);
  EXPECT_EQ(w[254], 0);
  EXPECT_EQ(AnsiToWide(over.c_str(), w, 255), 0);
  EXPECT_EQ(AnsiToWide(nullptr, w, 255), 0);
}

TEST(TextConversion, NonAsciiRoundTrip) {
  const std::u16string text = u"\u00C4rmel \u00E9t\u00E9";
  char narrow[64];
  const int bytes = WideToAnsi(text.c_str(), narrow, 64);
  ASSERT_GT(bytes, 0);
  // Code page 65001 is UTF-8. There, the three accented letters take two bytes each, giving 12
  // bytes plus the terminator, and a single-byte code page gives 9 plus 1.
  EXPECT_EQ(bytes, plat::AnsiCodePage() == 65001 ? 13 : 10);
  char16_t back[64];
  EXPECT_EQ(AnsiToWide(narrow, back, 64), int(text.size()) + 1);
  EXPECT_EQ(std::u16string(back), text);
  // A 5-byte buffer cannot hold the text, so the conversion is refused.
  EXPECT_EQ(WideToAnsi(text.c_str(), narrow, 5), 0);
}

TEST(WideStrings, CopyAndEquality) {
  char16_t buffer[6] = {u'#'};
  EXPECT_EQ(CopyWideString(u"abcde", buffer, 6), 1);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  buffer[0] = u'#';
  // Six characters plus the terminator need 7 units. The refused copy leaves the buffer untouched.
  EXPECT_EQ(CopyWideString(u"abcdef", buffer, 6), 0);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(CopyWideString(nullptr, buffer, 6), 0);

  struct Case {
    const char16_t* a;
    const char16_t* b;
    int equal;
  } cases[] = {
      {u"", u"", 1},          {u"", u"a", 0},         {u"a", u"", 0},        {u"bone", u"bone", 1},
      {u"bone", u"bones", 0}, {u"bones", u"bone", 0}, {u"Bone", u"bone", 0},
  };
  // WideStringsEqual compares exactly, so "Bone" and "bone" differ, and a prefix is never equal to
  // the longer string.
  for (const Case& c : cases) EXPECT_EQ(WideStringsEqual(c.a, c.b), c.equal);
}

}  // namespace
