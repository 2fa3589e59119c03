/*
 * Tests the plat layer's text conversions, case folding, time text, seeds, file calls, saves,
 * temporary files, working directory and environment, with gtest cases that each make what they
 * need in a ScratchDir. The save cases make a temporary sibling with TempFileName, move it over a
 * target with plat::MoveReplacing, and then use file_modes to check the target's bytes,
 * permissions and links. Some cases change process-wide state (the umask, the current directory,
 * an environment variable) and set it back as they go.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "build_config.h"
#include "tests/platform/file_modes.h"
#include "tests/support/scratch_dir.h"

namespace {

// "Grüße" in the narrow encoding of this system.
std::string GruesseNarrow() {
  // 65001 is the UTF-8 code page. Any other code page is taken to be a single-byte Latin one.
  if (plat::AnsiCodePage() == 65001)
    return "Gr\xC3\xBC\xC3\x9F"
           "e";
  return "Gr\xFC\xDF"
         "e";  // Windows-1252 and its Latin-1 relatives
}

TEST(PlatformText, NonAsciiRoundTripsThroughTheNarrowEncoding) {
  // The expected bytes are known only for these two code pages, so any other code page fails here
  // at once and not on bytes that were never expected.
  ASSERT_TRUE(plat::AnsiCodePage() == 65001 || plat::AnsiCodePage() == 1252)
      << "tests expect UTF-8 or Windows-1252 as the narrow encoding, got " << plat::AnsiCodePage();
  const std::u16string wide = u"Gr\u00FC\u00DFe";
  const std::string narrow = GruesseNarrow();

  char bytes[32];
  int n = plat::Utf16ToAnsi(wide.c_str(), bytes, sizeof bytes);
  // The count includes the terminator. The five characters give 6 bytes under Windows-1252 and 8
  // under UTF-8, where ü and ß take two bytes each.
  ASSERT_EQ(n, int(narrow.size()) + 1);
  EXPECT_EQ(std::string(bytes), narrow);

  char16_t back[32];
  n = plat::AnsiToUtf16(narrow.c_str(), back, 32);
  // This count also includes the terminator: 5 UTF-16 units plus one gives 6.
  ASSERT_EQ(n, int(wide.size()) + 1);
  EXPECT_EQ(std::u16string(back), wide);
}

TEST(PlatformText, ConversionsFailWhenTheResultDoesNotFit) {
  char16_t wide[4];
  // A capacity of 4 holds three characters and the terminator. With a fourth character the result
  // does not fit, and the call answers 0 instead of a shortened string.
  EXPECT_EQ(plat::AnsiToUtf16("abc", wide, 4), 4);
  EXPECT_EQ(plat::AnsiToUtf16("abcd", wide, 4), 0);
  char narrow[4];
  EXPECT_EQ(plat::Utf16ToAnsi(u"abc", narrow, 4), 4);
  EXPECT_EQ(plat::Utf16ToAnsi(u"abcd", narrow, 4), 0);
  // A null source also answers 0, in either direction.
  EXPECT_EQ(plat::Utf16ToAnsi(nullptr, narrow, 4), 0);
  EXPECT_EQ(plat::AnsiToUtf16(nullptr, wide, 4), 0);
}

TEST(PlatformText, PrefixConversionKeepsWholeCharactersAndTerminates) {
  const std::string narrow = GruesseNarrow();
  const int uBytes = plat::AnsiCodePage() == 65001 ? 2 : 1;  // bytes of "ü"
  // Room for "Gr" and half of "ü": the "ü" is left out entirely.
  char out[16];
  // Filling the buffer with 'x' first shows that a terminator really is written right after "Gr"
  // and that no stray byte of ü is left behind.
  std::memset(out, 'x', sizeof out);
  // Under UTF-8 the capacity is 4: "Gr" takes 2, ü takes 2 more and the terminator 1, so keeping ü
  // would need 5 and it is dropped whole. Under Windows-1252 the same happens with 3 against 4.
  int n = plat::Utf16ToAnsiPrefix(u"Gr\u00FC\u00DFe", out, 2 + uBytes);
  // 3 counts what was written, the terminator included: 'G', 'r', 0.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(out), "Gr");
  // Everything fits.
  n = plat::Utf16ToAnsiPrefix(u"Gr\u00FC\u00DFe", out, sizeof out);
  EXPECT_EQ(std::string(out), narrow);
  // A capacity of one leaves just the terminator.
  EXPECT_EQ(plat::Utf16ToAnsiPrefix(u"abc", out, 1), 1);
  EXPECT_EQ(out[0], 0);
  // A capacity of 0 has no room even for the terminator, so the call answers 0.
  EXPECT_EQ(plat::Utf16ToAnsiPrefix(u"abc", out, 0), 0);
}

TEST(PlatformText, CompareNoCaseFoldsAsciiLetters) {
  EXPECT_EQ(plat::CompareNoCase(u"Wood.BMP", u"wood.bmp"), 0);
  // Folded, 'c' against 'D' compares as 'c' < 'd', which gives a negative result. Compared as raw
  // code units, 'c' would be greater than 'D'.
  EXPECT_LT(plat::CompareNoCase(u"abc", u"ABD"), 0);
  // When the strings are equal over the shorter length, the longer one sorts after.
  EXPECT_GT(plat::CompareNoCase(u"abcd", u"ABC"), 0);
  EXPECT_EQ(plat::CompareNoCase(u"", u""), 0);
}

TEST(PlatformText, LocalTimeTextHasTheCtimeShape) {
  char16_t text[32];
  // 24 is the length of ctime text without its newline, in the shape "Www Mmm dd hh:mm:ss yyyy".
  ASSERT_EQ(plat::LocalTimeText(text, 32), 24);
  std::string s;
  // The text is ASCII, so each unit narrows to one char.
  for (int i = 0; text[i]; ++i) s += char(text[i]);
  ASSERT_EQ(s.size(), 24u);
  // The spaces and colons at 3, 7, 10, 13, 16 and 19 fit the shape "Www Mmm dd hh:mm:ss yyyy".
  EXPECT_EQ(s[3], ' ');
  EXPECT_EQ(s[7], ' ');
  EXPECT_EQ(s[10], ' ');
  EXPECT_EQ(s[13], ':');
  EXPECT_EQ(s[16], ':');
  EXPECT_EQ(s[19], ' ');
  EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(s.substr(0, 3)), std::string::npos);
  // A buffer of 24 leaves no room for the terminator after 24 characters, so the call answers 0.
  EXPECT_EQ(plat::LocalTimeText(text, 24), 0);
}

// A seed that came out the same every time would let a file crowd the hash
// tables of every process alike.
TEST(PlatformSeed, UnforeseeableSeedChangesFromCallToCall) {
  std::set<uint64_t> seeds;
  // Two distinct values in 200 calls are enough to pass. A seed that never changed would leave the
  // set at size 1.
  for (int i = 0; i < 200; ++i) seeds.insert(plat::UnforeseeableSeed());
  EXPECT_GT(seeds.size(), 1u);
}
TEST(PlatformFiles, WriteReadSeekAndSize) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string path = dir.File(u"data.bin");
  // The length argument keeps the leading zero byte, which a plain char pointer would stop at.
  ASSERT_TRUE(WriteBytes(path, std::string("\0\1\2\3\4\5", 6)));

  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(plat::FileSize(f), 6);
  // After seeking to 4 of the 6 bytes, two are left, so a read asking for 8 answers 2, the count
  // actually read.
  ASSERT_TRUE(plat::SeekFile(f, 4));
  char two[8];
  EXPECT_EQ(plat::ReadFile(f, two, 8), 2u);
  EXPECT_EQ(two[0], 4);
  EXPECT_EQ(two[1], 5);
  EXPECT_TRUE(plat::CloseFile(f));

  // Append writes after the six bytes already there, not over them from offset 0.
  f = plat::OpenFile(path.c_str(), plat::OpenMode::Append);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(plat::WriteFile(f, "xy", 2));
  EXPECT_TRUE(plat::CloseFile(f));
  EXPECT_EQ(ReadBytes(path), std::string("\0\1\2\3\4\5xy", 8));
}

TEST(PlatformFiles, CreateNewRefusesAnExistingFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string path = dir.File(u"once.bin");
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::CreateNew);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(plat::WriteFile(f, "a", 1));
  EXPECT_TRUE(plat::CloseFile(f));
  // A second CreateNew on the same name answers null and must leave the byte already written as it
  // was.
  EXPECT_EQ(plat::OpenFile(path.c_str(), plat::OpenMode::CreateNew), nullptr);
  EXPECT_EQ(ReadBytes(path), "a");
}

TEST(PlatformFiles, ExistenceTestsTellFilesFromDirectories) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string file = dir.File(u"f.txt");
  const std::u16string sub = dir.Dir(u"sub");
  ASSERT_TRUE(WriteBytes(file, "x"));

  EXPECT_TRUE(plat::FileExists(file.c_str()));
  // FileExists is false for a directory, while PathExists below is true for both kinds.
  EXPECT_FALSE(plat::FileExists(sub.c_str()));
  EXPECT_FALSE(plat::FileExists((dir.path() + u"missing").c_str()));
  EXPECT_FALSE(plat::FileExists(nullptr));
  EXPECT_TRUE(plat::PathExists(sub.c_str()));
  EXPECT_TRUE(plat::PathExists(file.c_str()));
  EXPECT_TRUE(plat::IsDirectory(sub.c_str()));
  EXPECT_FALSE(plat::IsDirectory(file.c_str()));
  // Opening a directory for reading answers null.
  EXPECT_EQ(plat::OpenFile(sub.c_str(), plat::OpenMode::Read), nullptr);
}

TEST(PlatformFiles, BothSeparatorsWork) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  dir.Dir(u"a");
  const std::u16string forward = dir.File(u"a/f.txt");
  ASSERT_TRUE(WriteBytes(forward, "x"));
  // The file was written under '/' and is found under '\\', so both separators have to name the
  // same file.
  EXPECT_TRUE(plat::FileExists((dir.path() + u"a\\f.txt").c_str()));
}

TEST(PlatformFiles, MoveReplacingAndRemove) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string a = dir.File(u"a.bin"), b = dir.File(u"b.bin");
  ASSERT_TRUE(WriteBytes(a, "new"));
  ASSERT_TRUE(WriteBytes(b, "old"));
  // MoveReplacing takes the source name away and puts its bytes under the target, in place of
  // "old".
  EXPECT_TRUE(plat::MoveReplacing(a.c_str(), b.c_str()));
  EXPECT_FALSE(plat::FileExists(a.c_str()));
  EXPECT_EQ(ReadBytes(b), "new");
  EXPECT_TRUE(plat::RemoveFile(b.c_str()));
  EXPECT_FALSE(plat::FileExists(b.c_str()));
  // Removing a name that is already gone answers false.
  EXPECT_FALSE(plat::RemoveFile(b.c_str()));
}

// The new file of a save: a temporary name in the directory, the new bytes.
std::u16string NewSibling(const ScratchDir& dir, const std::string& bytes) {
  char16_t name[600];
  // TempFileName answers 1 on success and creates the file under the generated name, and
  // WriteBytes then fills it. 600 units leave room for the directory, the prefix and the generated
  // part.
  if (plat::TempFileName(dir.path().c_str(), u"tvx", name, 600) != 1 || !WriteBytes(name, bytes)) return {};
  return name;
}

// An existing file with the bytes "old" and these permissions; empty when it
// cannot be made.
std::u16string OldFile(ScratchDir& dir, const std::u16string& name, int permissions) {
  const std::u16string path = dir.File(name);
  // The permissions are set after the bytes are written, so a read-only mode cannot block the
  // write.
  if (!WriteBytes(path, "old") || !file_modes::SetPermissions(path, permissions)) return {};
  return path;
}

TEST(PlatformSaves, ANewFileGetsThePermissionsOfANewFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string target = dir.File(u"new.tvx");
  // Each mask gives a different new-file mode (022 gives 0644, 027 gives 0640, 077 gives 0600, 002
  // gives 0664). The check can only pass if the saved file takes its permissions from the mask in
  // force when the sibling was made.
  for (int mask : {022, 027, 077, 002}) {
    const int before = file_modes::SetNewFileMask(mask);
    const std::u16string sibling = NewSibling(dir, "new");
    ASSERT_FALSE(sibling.empty());
    const bool moved = plat::MoveReplacing(sibling.c_str(), target.c_str());
    // The old mask goes back before the move is asserted, so a failed move does not leave the
    // process under the test's mask.
    if (before >= 0) file_modes::SetNewFileMask(before);
    ASSERT_TRUE(moved) << mask;
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(file_modes::Permissions(target), file_modes::NewFilePermissions(mask)) << mask;
    ASSERT_TRUE(plat::RemoveFile(target.c_str()));
    // Windows answers -1 for the mask, and NewFilePermissions answers 0 whatever the mask, so one
    // pass is all that system needs.
    if (before < 0) break;  // no mask on this system
  }
}

TEST(PlatformSaves, AReplacedFileKeepsItsPermissions) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // Unusual differs from what a new file gets, so the final check passes only if MoveReplacing
  // carries the old permissions over to the new bytes.
  const std::u16string target = OldFile(dir, u"kept.tvx", file_modes::Unusual());
  ASSERT_FALSE(target.empty());
  const std::u16string sibling = NewSibling(dir, "new");
  ASSERT_TRUE(plat::MoveReplacing(sibling.c_str(), target.c_str()));
  // The sibling name is gone: the bytes were moved, not copied.
  EXPECT_FALSE(plat::FileExists(sibling.c_str()));
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(file_modes::Permissions(target), file_modes::Unusual());
}

TEST(PlatformSaves, AReadOnlyFileIsNotReplaced) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string target = OldFile(dir, u"locked.tvx", file_modes::ReadOnly());
  ASSERT_FALSE(target.empty());
  const std::u16string sibling = NewSibling(dir, "new");
  // A read-only target makes MoveReplacing answer false and leaves both files as they were.
  EXPECT_FALSE(plat::MoveReplacing(sibling.c_str(), target.c_str()));
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(file_modes::Permissions(target), file_modes::ReadOnly());
  EXPECT_EQ(ReadBytes(sibling), "new");
  EXPECT_TRUE(plat::RemoveFile(sibling.c_str()));
  // The target is made writable again, with the permissions of a new file under mask 022.
  EXPECT_TRUE(file_modes::SetPermissions(target, file_modes::NewFilePermissions(022)));
}

TEST(PlatformSaves, ALinkStaysAndTheFileItNamesIsReplaced) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string real = OldFile(dir, u"real.tvx", file_modes::Unusual());
  const std::u16string link = dir.File(u"link.tvx"), outer = dir.File(u"outer.tvx");
  ASSERT_FALSE(real.empty());
  // The link texts are bare names, so they resolve within the directory that holds the link.
  if (!file_modes::MakeLink(link, u"real.tvx")) GTEST_SKIP() << "this system does not let the test make links";
  ASSERT_TRUE(file_modes::MakeLink(outer, u"link.tvx"));  // a link to the link

  // Saving through the link, and through the link to the link, must both leave the links in place
  // and write the file at the end of the chain, keeping its Unusual permissions.
  for (const std::u16string* name : {&link, &outer}) {
    const std::u16string sibling = NewSibling(dir, "new through a link");
    ASSERT_TRUE(plat::MoveReplacing(sibling.c_str(), name->c_str()));
    EXPECT_TRUE(file_modes::IsLink(link));
    EXPECT_TRUE(file_modes::IsLink(outer));
    EXPECT_EQ(ReadBytes(real), "new through a link");
    EXPECT_EQ(file_modes::Permissions(real), file_modes::Unusual());
    // Putting "old" back gives the next pass the same starting point.
    ASSERT_TRUE(WriteBytes(real, "old"));
  }

  // Links that name each other name no file: nothing is replaced.
  const std::u16string first = dir.File(u"first.tvx"), second = dir.File(u"second.tvx");
  ASSERT_TRUE(file_modes::MakeLink(first, u"second.tvx"));
  ASSERT_TRUE(file_modes::MakeLink(second, u"first.tvx"));
  const std::u16string sibling = NewSibling(dir, "new");
  EXPECT_FALSE(plat::MoveReplacing(sibling.c_str(), first.c_str()));
  EXPECT_TRUE(file_modes::IsLink(first));
  EXPECT_TRUE(file_modes::IsLink(second));
  // A refused save leaves its sibling behind for the caller to remove.
  EXPECT_TRUE(plat::RemoveFile(sibling.c_str()));
}

TEST(PlatformFiles, NonAsciiFileNames) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string latin = dir.File(u"caf\u00E9.tvx");
  ASSERT_TRUE(WriteBytes(latin, "x"));
  EXPECT_TRUE(plat::FileExists(latin.c_str()));

  // A name the narrow encoding cannot hold is refused by the narrow calls
  // instead of being opened under a changed name.
  const std::u16string han = dir.File(u"\u4E2D.tvx");
  // With wide system calls any name can be passed. With narrow calls, only the UTF-8 code page can
  // hold this character.
  const bool representable = QB_WIDE_OS_CALLS || plat::AnsiCodePage() == 65001;
  EXPECT_EQ(WriteBytes(han, "x"), representable);
  EXPECT_EQ(plat::FileExists(han.c_str()), representable);
}

TEST(PlatformFiles, TempDirectoryAndUniqueTempFiles) {
  char16_t temp[300];
  int n = plat::TempDirectory(temp, 300);
  ASSERT_GT(n, 0);
  ASSERT_LT(n, 300);
  // The directory comes back with a trailing separator, and n counts its characters without the
  // terminator.
  EXPECT_TRUE(temp[n - 1] == u'/' || temp[n - 1] == u'\\');
  // Too small a buffer: the capacity needed is returned and nothing written.
  char16_t small[2] = {u'q', u'q'};
  // For a short buffer the answer is the length plus the terminator, one more than the answer for
  // a large buffer.
  EXPECT_EQ(plat::TempDirectory(small, 2), n + 1);
  EXPECT_EQ(small[0], u'q');

  char16_t first[300], second[300];
  // Two calls in a row must give two different names, and each call creates its file on disk.
  ASSERT_EQ(plat::TempFileName(temp, u"tvx", first, 300), 1);
  ASSERT_EQ(plat::TempFileName(temp, u"tvx", second, 300), 1);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  EXPECT_TRUE(plat::FileExists(first));
  EXPECT_NE(std::u16string(first).find(u"tvx"), std::u16string::npos);
  EXPECT_TRUE(plat::RemoveFile(first));
  EXPECT_TRUE(plat::RemoveFile(second));
  // A result that does not fit creates nothing that stays behind.
  EXPECT_EQ(plat::TempFileName(temp, u"tvx", first, 4), 0);
}

TEST(PlatformFiles, ChangeDirectory) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  char16_t before[1024];
  // The starting directory is saved first so the test can go back to it.
  ASSERT_GT(plat::CurrentDirectory(before, 1024), 0);
  ASSERT_TRUE(plat::ChangeDirectory(dir.path().c_str()));
  const std::u16string here = dir.File(u"here.txt");
  // A relative name now lands in the scratch directory, as the check with the absolute path below
  // shows.
  ASSERT_TRUE(WriteBytes(u"here.txt", "x"));
  EXPECT_TRUE(plat::FileExists(here.c_str()));
  EXPECT_TRUE(plat::ChangeDirectory(before));
  // Changing into a missing directory answers false.
  EXPECT_FALSE(plat::ChangeDirectory((dir.path() + u"missing").c_str()));
}

TEST(PlatformEnvironment, MissingVariable) {
  char16_t value[16];
  // -1 marks a missing variable. A variable that is set answers its length, as with 6 for "on/off"
  // below.
  EXPECT_EQ(plat::GetEnvironment("QUILLBRIDGE_SURELY_NOT_SET_4711", value, 16), -1);
}

TEST(PlatformEnvironment, SetVariablesAreSeenAndRemovedOnesAreGone) {
  char16_t value[16];
  ASSERT_TRUE(plat::SetEnvironment("QUILLBRIDGE_TEST_VARIABLE", u"on/off"));
  EXPECT_EQ(plat::GetEnvironment("QUILLBRIDGE_TEST_VARIABLE", value, 16), 6);
  EXPECT_EQ(std::u16string(value), u"on/off");
  // A null value removes the variable.
  ASSERT_TRUE(plat::SetEnvironment("QUILLBRIDGE_TEST_VARIABLE", nullptr));
  EXPECT_EQ(plat::GetEnvironment("QUILLBRIDGE_TEST_VARIABLE", value, 16), -1);
  EXPECT_FALSE(plat::SetEnvironment(nullptr, u"x"));
  // A null name and an empty name are both refused.
  EXPECT_FALSE(plat::SetEnvironment("", u"x"));
}

}  // namespace
