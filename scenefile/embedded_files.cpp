// Embedded files of chunked files: the files a scene carries (textures)
// written out beside the scene file while it is read.
//
// The file's content comes from anywhere, so an embedded file is written
// only into the scene file's directory, under the file name of its stored
// name (a directory in it is dropped), never over an existing file, and not
// at all when that name is one the system gives a special meaning. A write
// that fails part-way removes what it wrote.
#include <initializer_list>

#include "common/path_utils.h"
#include "platform/platform.h"
#include "scenefile/chunked_internal.h"

namespace {

// Names Windows reserves for devices, in any directory and with any
// extension; compared without case.
constexpr const char16_t* kDeviceNames[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
constexpr const char16_t* kNumberedDevices[] = {u"COM", u"LPT"};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// 1 when the first length units of text are word, without case.
bool IsWord(const char16_t* text, int length, const char16_t* word) {
  int i = 0;
  for (; i < length && word[i]; ++i) {
    if (Upper(text[i]) != word[i]) return false;
  }
  return i == length && !word[i];
}

bool IsDeviceName(const char16_t* name) {
  // The system looks at the name up to its first dot, trailing spaces
  // dropped.
  int length = 0;
  while (name[length] && name[length] != u'.') ++length;
  while (length > 0 && name[length - 1] == u' ') --length;
  for (const char16_t* device : kDeviceNames) {
    if (IsWord(name, length, device)) return true;
  }
  if (length != 4) return false;
  const char16_t digit = name[3];
  const bool isDigit =
      (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
  for (const char16_t* prefix : kNumberedDevices) {
    if (isDigit && IsWord(name, 3, prefix)) return true;
  }
  return false;
}

// Writes length bytes into a new file at path. Nothing happens when a file
// (or anything else) is there already; a write that fails removes the file.
void WriteNewFile(const char16_t* path, const uint8_t* bytes, uint32_t length) {
  plat::File* file = plat::OpenFile(path, plat::OpenMode::CreateNew);
  if (!file) return;
  const bool written = plat::WriteFile(file, bytes, length);
  if (!plat::CloseFile(file) || !written) plat::RemoveFile(path);
}

// Writes one embedded file of the stored name into directory.
void WriteEmbeddedFile(const char16_t* directory, const char16_t* storedName, const uint8_t* bytes, uint32_t length) {
  char16_t name[kMaxPath];
  char16_t target[kMaxPath];
  if (!PathFileNameWithExtW(storedName, name, kMaxPath) || !IsAllowedEmbeddedFileName(name)) return;
  int used = 0;
  for (const char16_t* piece : {directory, static_cast<const char16_t*>(name)}) {
    for (const char16_t* c = piece; *c; ++c) {
      if (used == kMaxPath - 1) return;  // the path would not fit: the file is passed over
      target[used++] = *c;
    }
  }
  target[used] = 0;
  WriteNewFile(target, bytes, length);
}

// Both passes over the embedded-files chunk: count n, then n records of a
// name, a u32 length L and L bytes. Pass 2 (extract) writes each file whose
// bytes lie wholly within the data. In both passes the cursor moves on by L
// even past the end of the data, where the next read then fails.
int EmbeddedFileRecords(SceneFile& file, bool extract) {
  int32_t n = 0;
  if (!file.ReadI32(n)) return Refuse(file, "embedded.count");
  char16_t directory[kMaxPath] = {};
  // A path whose directory cannot be taken gets no files. (A bare file name
  // has the empty directory: the files go to the current directory.)
  const bool write = extract && PathDirectoryW(file.path, directory, kMaxPath);
  NameString name;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t length = 0;
    if (!file.ReadString(name)) return Refuse(file, "embedded.name");
    if (!file.ReadU32(length)) return Refuse(file, "embedded.length");
    if (length == 0) continue;
    if (write && file.Fits(length)) WriteEmbeddedFile(directory, name.wide, file.buffer + file.cursor, length);
    const uint64_t next = uint64_t(file.cursor) + length;
    if (next > UINT32_MAX) return Refuse(file, "embedded.length");  // no offset of the format lies there
    file.cursor = uint32_t(next);
  }
  return 1;
}

}  // namespace

int IsAllowedEmbeddedFileName(const char16_t* name) {
  if (!name || !name[0]) return 0;
  bool dotsAndSpaces = true;
  for (const char16_t* c = name; *c; ++c) {
    if (*c < 0x20 || *c == 0x7F || *c == u':') return 0;
    dotsAndSpaces = dotsAndSpaces && (*c == u'.' || *c == u' ');
  }
  return dotsAndSpaces || IsDeviceName(name) ? 0 : 1;
}

int WriteBytesToFile(const char16_t* path, const uint8_t* bytes, uint32_t length) {
  if (!path || !bytes) return kSceneFileFailed;
  plat::File* file = plat::OpenFile(path, plat::OpenMode::Write);
  if (!file) return kSceneFileFailed;
  plat::WriteFile(file, bytes, length);
  plat::CloseFile(file);
  return 1;
}

int StepOverEmbeddedFiles(SceneFile& file) { return EmbeddedFileRecords(file, false); }

int SceneFile::ExtractEmbeddedFiles() { return EmbeddedFileRecords(*this, true); }
