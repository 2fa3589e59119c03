/*
 * Maps the file_modes questions onto Windows file attributes. Permissions are only the read-only,
 * hidden and system bits that GetFileAttributesW reports. There is no creation mask, and any
 * reparse point counts as a link. Paths reach the wide calls by reading the char16_t buffer as
 * wchar_t, which is two bytes on Windows.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "tests/platform/file_modes.h"

namespace file_modes {
namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

int Permissions(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(W(path));
  return a == INVALID_FILE_ATTRIBUTES ? -1 : int(a & kShown);
}

bool SetPermissions(const std::u16string& path, int permissions) {
  // Zero would set no attribute at all, so FILE_ATTRIBUTE_NORMAL stands in for it, which leaves
  // none of the kShown bits set.
  return SetFileAttributesW(W(path), permissions ? DWORD(permissions) : FILE_ATTRIBUTE_NORMAL) != 0;
}

int Unusual() { return FILE_ATTRIBUTE_HIDDEN; }
int ReadOnly() { return FILE_ATTRIBUTE_READONLY; }

int SetNewFileMask(int) { return -1; }
// With no mask, a new file carries none of the kShown bits, so its permissions read 0.
int NewFilePermissions(int) { return 0; }

bool IsLink(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(W(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeLink(const std::u16string& link, const std::u16string& target) {
  // Some systems answer success without making a link.
  return CreateSymbolicLinkW(W(link), W(target), 0x2 /* unprivileged create */) != 0 && IsLink(link);
}

}  // namespace file_modes
