// Path and text helpers: our own bounded path splitting over views of the
// caller's text, and the system's conversions through the platform layer.
#include "common/path_utils.h"

#include "platform/platform.h"

#include <initializer_list>
#include <utility>

namespace {

// The pieces of a path as views into it.
template <class Ch>
struct PathPieces {
  const Ch* drive = nullptr;
  int driveLength = 0;
  const Ch* directory = nullptr;
  int directoryLength = 0;
  const Ch* name = nullptr;
  int nameLength = 0;
  const Ch* extension = nullptr;
  int extensionLength = 0;
};

template <class Ch>
bool IsSeparator(Ch c) {
  return c == Ch('\\') || c == Ch('/');
}

// Splits path into its pieces. Returns false when a directory, file name or
// extension is longer than kMaxPathPiece characters (the pieces are set
// either way).
template <class Ch>
bool SplitPath(const Ch* path, PathPieces<Ch>& pieces) {
  const Ch* p = path;
  pieces.drive = p;
  if (p[0] != 0 && p[1] == Ch(':')) {
    pieces.driveLength = 2;
    p += 2;
  }
  // One forward scan finds the last separator and the last dot after it.
  const Ch* lastSeparator = nullptr;
  const Ch* lastDot = nullptr;
  const Ch* end = p;
  for (; *end; ++end) {
    if (IsSeparator(*end)) {
      lastSeparator = end;
      lastDot = nullptr;
    } else if (*end == Ch('.')) {
      lastDot = end;
    }
  }
  pieces.directory = p;
  pieces.directoryLength = lastSeparator ? int(lastSeparator + 1 - p) : 0;
  pieces.name = p + pieces.directoryLength;
  const Ch* nameEnd = lastDot ? lastDot : end;
  pieces.nameLength = int(nameEnd - pieces.name);
  pieces.extension = nameEnd;
  pieces.extensionLength = int(end - nameEnd);
  return pieces.directoryLength <= kMaxPathPiece && pieces.nameLength <= kMaxPathPiece &&
         pieces.extensionLength <= kMaxPathPiece;
}

// Writes the given views one after the other, then an optional trailing
// character, then the terminator. Nothing is written unless all of it fits.
template <class Ch>
int WritePieces(Ch* out, int capacity, std::initializer_list<std::pair<const Ch*, int>> views, Ch trailing = 0) {
  int total = 0;
  for (const auto& v : views) total += v.second;
  if (total + (trailing ? 1 : 0) + 1 > capacity) return 0;
  int n = 0;
  for (const auto& v : views)
    for (int i = 0; i < v.second; ++i) out[n++] = v.first[i];
  if (trailing) out[n++] = trailing;
  out[n] = 0;
  return 1;
}

template <class Ch>
int PathDirectory(const Ch* path, Ch* out, int capacity) {
  PathPieces<Ch> p;
  if (!path || !out || !SplitPath(path, p)) return 0;
  // The written text ends in the directory's last character, or the drive's
  // when there is no directory.
  Ch last = 0;
  if (p.directoryLength > 0)
    last = p.directory[p.directoryLength - 1];
  else if (p.driveLength > 0)
    last = p.drive[p.driveLength - 1];
  const Ch trailing = (last != 0 && last != Ch('\\')) ? Ch('\\') : Ch(0);
  return WritePieces<Ch>(out, capacity, {{p.drive, p.driveLength}, {p.directory, p.directoryLength}}, trailing);
}

template <class Ch>
int PathFileName(const Ch* path, Ch* out, int capacity) {
  PathPieces<Ch> p;
  if (!path || !out || !SplitPath(path, p)) return 0;
  return WritePieces<Ch>(out, capacity, {{p.name, p.nameLength}});
}

template <class Ch>
int PathExtension(const Ch* path, Ch* out, int capacity) {
  PathPieces<Ch> p;
  if (!path || !out || !SplitPath(path, p)) return 0;
  if (p.extensionLength > 0 && p.extension[0] == Ch('.'))
    return WritePieces<Ch>(out, capacity, {{p.extension + 1, p.extensionLength - 1}});
  return WritePieces<Ch>(out, capacity, {});
}

template <class Ch>
int PathFileNameWithExt(const Ch* path, Ch* out, int capacity) {
  PathPieces<Ch> p;
  if (!path || !out || !SplitPath(path, p)) return 0;
  return WritePieces<Ch>(out, capacity, {{p.name, p.nameLength}, {p.extension, p.extensionLength}});
}

}  // namespace

int FileExists(const char16_t* path) { return path && plat::FileExists(path) ? 1 : 0; }

int DirectoryExists(const char16_t* path) {
  if (!path) return 0;
  char16_t directory[kMaxPath];
  PathPieces<char16_t> p;
  if (!SplitPath(path, p)) return 0;
  if (p.driveLength + p.directoryLength == 0) return 1;
  if (!PathDirectoryW(path, directory, kMaxPath)) return 0;
  return plat::PathExists(directory) ? 1 : 0;
}

int PathDirectoryW(const char16_t* path, char16_t* out, int capacity) { return PathDirectory(path, out, capacity); }
int PathDirectoryA(const char* path, char* out, int capacity) { return PathDirectory(path, out, capacity); }
int PathFileNameW(const char16_t* path, char16_t* out, int capacity) { return PathFileName(path, out, capacity); }
int PathFileNameA(const char* path, char* out, int capacity) { return PathFileName(path, out, capacity); }
int PathExtensionW(const char16_t* path, char16_t* out, int capacity) { return PathExtension(path, out, capacity); }
int PathExtensionA(const char* path, char* out, int capacity) { return PathExtension(path, out, capacity); }
int PathFileNameWithExtW(const char16_t* path, char16_t* out, int capacity) {
  return PathFileNameWithExt(path, out, capacity);
}
int PathFileNameWithExtA(const char* path, char* out, int capacity) { return PathFileNameWithExt(path, out, capacity); }

const char16_t* PathLastComponentW(const char16_t* path) {
  if (!path) return nullptr;
  PathPieces<char16_t> p;
  SplitPath(path, p);
  return p.name;
}

int CopyWideString(const char16_t* source, char16_t* destination, int capacity) {
  if (!source || !destination) return 0;
  int length = 0;
  while (source[length]) {
    if (++length >= capacity) return 0;
  }
  if (capacity < 1) return 0;
  for (int i = 0; i <= length; ++i) destination[i] = source[i];
  return 1;
}

int AnsiToWide(const char* text, char16_t* out, int capacity) { return plat::AnsiToUtf16(text, out, capacity); }

int WideToAnsi(const char16_t* text, char* out, int capacity) { return plat::Utf16ToAnsi(text, out, capacity); }

int WideStringsEqual(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? 1 : 0;
}
