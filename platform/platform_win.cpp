// Windows implementation of the platform layer. The current-API build calls
// the wide ("W") functions; the classic builds call the narrow ANSI ("A")
// ones, with paths converted to the ANSI code page. A path with a character
// the code page cannot hold is refused rather than opened under a changed
// name.
#include "platform.h"

#include "build_config.h"
#include "local_time.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace plat {
namespace {

// Reinterprets UTF-16 text as wchar_t, which is also a 16-bit UTF-16 unit on Windows, so char16_t
// buffers can go straight to the wide calls without copying.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

// A UTF-16 path as the narrow calls take it; empty when it cannot be held
// exactly in the ANSI code page.
std::string AnsiPath(const char16_t* path) {
  // Counts units up to the terminator, so the string handed over carries no terminator and s holds
  // exactly the n converted bytes.
  int units = 0;
  while (path[units]) ++units;
  // An empty path comes back empty, exactly like a refused one, so every caller treats an empty
  // result as "cannot be opened".
  if (units == 0) return std::string();
  // WC_NO_BEST_FIT_CHARS stops a character from being swapped for a look-alike. Any character the
  // code page lacks then takes the default character and sets usedDefault, and the path is
  // refused.
  BOOL usedDefault = FALSE;
  // The first call only measures the output; the second converts into a string of that size.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, W(path), units, nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::string();
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, W(path), units, s.data(), n, nullptr, &usedDefault);
  // Checked again after the real conversion, so a substitution found only there still refuses the
  // path.
  if (usedDefault) return std::string();
  return s;
}

// Copies narrow system text out as UTF-16; the length, or -1 when it does not fit.
int AnsiOut(const char* text, char16_t* out, int capacity) {
  // With -1 the count n includes the terminator. For "C:\x", n is 5: the text needs capacity 5,
  // and 4 is returned.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0 || !out || n > capacity) return -1;
  MultiByteToWideChar(CP_ACP, 0, text, -1, W(out), capacity);
  return n - 1;
}

// An unconvertible path reports INVALID_FILE_ATTRIBUTES, so to callers it looks the same as a
// missing path.
DWORD Attributes(const char16_t* path) {
  if (QB_WIDE_OS_CALLS) return GetFileAttributesW(W(path));
  std::string a = AnsiPath(path);
  if (a.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(a.c_str());
}

// Calls the wide or the narrow form of a system call that takes one path and
// answers nonzero on success.
template <class WideCall, class NarrowCall>
bool PathCall(const char16_t* path, WideCall wide, NarrowCall narrow) {
  // Null or empty paths fail before any system call, in both builds.
  if (!path || !*path) return false;
  if (QB_WIDE_OS_CALLS) return wide(W(path)) != 0;
  std::string a = AnsiPath(path);
  // A path refused by AnsiPath fails without calling the narrow function.
  return !a.empty() && narrow(a.c_str()) != 0;
}

// Shared by OpenFile and FileExists. Callers must pass a non-empty path; an unconvertible one
// yields INVALID_HANDLE_VALUE, as a failed open does.
HANDLE OpenHandle(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
  if (QB_WIDE_OS_CALLS)
    return CreateFileW(W(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string a = AnsiPath(path);
  if (a.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileA(a.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Owns the handle from OpenFile until CloseFile closes it and deletes the File.
struct File {
  HANDLE h;
};

// ---- text -----------------------------------------------------------------

unsigned AnsiCodePage() { return GetACP(); }

// Returns the UTF-16 count including the terminator, or 0 when the text fails to convert or does
// not fit.
int AnsiToUtf16(const char* text, char16_t* out, int capacity) {
  if (!text || !out || capacity < 1) return 0;
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, W(out), capacity);
}

// Unlike AnsiPath, this does not refuse characters missing from the code page; they are replaced
// by the default character.
int Utf16ToAnsi(const char16_t* text, char* out, int capacity) {
  if (!text || !out || capacity < 1) return 0;
  return WideCharToMultiByte(CP_ACP, 0, W(text), -1, out, capacity, nullptr, nullptr);
}

// Converts one character at a time and stops at the first one that fails or would leave no room
// for the terminator. The result is always terminated, and the return value counts the terminator.
int Utf16ToAnsiPrefix(const char16_t* text, char* out, int capacity) {
  if (!text || !out || capacity < 1) return 0;
  int n = 0;
  char buf[16];
  while (*text) {
    // A high surrogate followed by a low one is converted as one pair, so a character is never
    // split. A lone surrogate goes alone.
    int units = (text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) ? 2 : 1;
    int k = WideCharToMultiByte(CP_ACP, 0, W(text), units, buf, int(sizeof buf), nullptr, nullptr);
    // Example: "abcd" with capacity 4 keeps "abc" plus the terminator and returns 4.
    if (k <= 0 || n + k + 1 > capacity) break;
    std::memcpy(out + n, buf, size_t(k));
    n += k;
    text += units;
  }
  out[n++] = 0;
  return n;
}

// Null sorts before non-null and two nulls are equal. Otherwise the comparison is ordinal and
// ignores case, with no locale rules.
int CompareNoCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  int r = CompareStringOrdinal(W(a), -1, W(b), -1, TRUE);
  return r == CSTR_LESS_THAN ? -1 : (r == CSTR_GREATER_THAN ? 1 : 0);
}

// Only whole pages inside [start, start + bytes) are touched; partly covered pages at either end
// are left alone.
void DiscardPages(void* start, size_t bytes) {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  const uintptr_t page = info.dwPageSize;
  // A range shorter than one page cannot hold a whole page.
  if (!start || page == 0 || bytes < page) return;
  // Rounds start up to a page boundary and the end down. With 4096-byte pages, start 0x1010 and
  // 0x3000 bytes give first 0x2000 and end 0x4000, so two pages.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (end <= first) return;
  // The pages' contents are no longer of interest, and they leave the
  // working set (unlocking pages that are not locked removes them from it).
  void* range = reinterpret_cast<void*>(first);
  VirtualAlloc(range, end - first, MEM_RESET, PAGE_READWRITE);
  VirtualUnlock(range, end - first);
}

// Large pages need a privilege a plug-in's process does not have.
void AdviseLargePages(void*, size_t) {}

// Both outputs are set to -1 when the query fails.
bool MemoryUse(int64_t& current, int64_t& peak) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    current = peak = -1;
    return false;
  }
  current = int64_t(counters.WorkingSetSize);
  peak = int64_t(counters.PeakWorkingSetSize);
  return true;
}

// Mixes a high-resolution counter, the system time, the process and thread ids and a stack
// address, so runs started close together still differ.
uint64_t UnforeseeableSeed() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  uint64_t seed = uint64_t(counter.QuadPart);
  seed ^= (uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime) * 0x9E3779B97F4A7C15ULL;
  seed ^= uint64_t(GetCurrentProcessId()) << 32 ^ uint64_t(GetCurrentThreadId()) << 12;
  seed ^= uint64_t(reinterpret_cast<uintptr_t>(&seed));
  return seed;
}

namespace detail {

// Converts the system's 1-based month to 0-based: 1 becomes 0 and 12 becomes 11.
bool ReadLocalTime(CalendarTime& out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  out = {t.wDayOfWeek, (t.wMonth + 11) % 12, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear};
  return true;
}

}  // namespace detail

// ---- files ----------------------------------------------------------------

File* OpenFile(const char16_t* path, OpenMode mode) {
  // All modes share reading only. Read opens an existing file, Write truncates or creates, Append
  // opens or creates, and CreateNew fails if the file exists.
  if (!path || !*path) return nullptr;
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::Read:
      break;
    case OpenMode::Write:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::Append:
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::CreateNew:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  HANDLE h = OpenHandle(path, access, share, disposition);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Append moves to the end once, at open. INVALID_SET_FILE_POINTER can also be a valid low
  // position, so only a set error code marks failure.
  if (mode == OpenMode::Append && SetFilePointer(h, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    CloseHandle(h);
    return nullptr;
  }
  return new File{h};
}

// Returns the bytes actually read. A result below n means end of file or an error, with no way to
// tell which.
size_t ReadFile(File* file, void* data, size_t n) {
  if (!file || !data) return 0;
  size_t total = 0;
  auto* p = static_cast<unsigned char*>(data);
  while (total < n) {
    // Each call takes at most 2^30 bytes, since a single read's length is a DWORD.
    DWORD chunk = DWORD((n - total) > 0x40000000u ? 0x40000000u : (n - total));
    DWORD got = 0;
    // got == 0 means end of file; stopping there keeps the loop from spinning.
    if (!::ReadFile(file->h, p + total, chunk, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

// A zero-length write succeeds even with null data.
bool WriteFile(File* file, const void* data, size_t n) {
  if (!file) return false;
  if (n == 0) return true;
  if (!data) return false;
  size_t total = 0;
  auto* p = static_cast<const unsigned char*>(data);
  while (total < n) {
    DWORD chunk = DWORD((n - total) > 0x40000000u ? 0x40000000u : (n - total));
    DWORD put = 0;
    // A call that writes nothing counts as failure, which also keeps the loop from spinning.
    if (!::WriteFile(file->h, p + total, chunk, &put, nullptr) || put == 0) return false;
    total += put;
  }
  return true;
}

int64_t FileSize(File* file) {
  if (!file) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file->h, &size)) return -1;
  return int64_t(size.QuadPart);
}

// Moves by zero from the current position, only to learn where it is.
int64_t FilePosition(File* file) {
  if (!file) return -1;
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(file->h, zero, &position, FILE_CURRENT)) return -1;
  return int64_t(position.QuadPart);
}

// Negative offsets are refused; the offset is from the start of the file.
bool SeekFile(File* file, int64_t offset) {
  if (!file || offset < 0) return false;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return SetFilePointerEx(file->h, to, nullptr, FILE_BEGIN) != 0;
}

// The File is deleted even when CloseHandle fails, so the pointer is invalid after any call.
bool CloseFile(File* file) {
  if (!file) return false;
  bool ok = CloseHandle(file->h) != 0;
  delete file;
  return ok;
}

bool FileExists(const char16_t* path) {
  if (!path || !*path) return false;
  // No access requested: this asks only whether the system opens the name as
  // an existing file. Directories are not opened this way.
  HANDLE h = OpenHandle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// True for directories as well as files, unlike FileExists.
bool PathExists(const char16_t* path) {
  if (!path || !*path) return false;
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const char16_t* path) { return PathCall(path, DeleteFileW, DeleteFileA); }

namespace {

// The file an existing path finally names, symbolic links followed, as the
// system reports it for the open file; false when it cannot be opened or
// named.
bool FinalPath(const char16_t* path, std::u16string& out) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too, and full sharing lets the open
  // succeed while others hold the file.
  HANDLE h = QB_WIDE_OS_CALLS ? CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                              : INVALID_HANDLE_VALUE;
  if (!QB_WIDE_OS_CALLS) {
    std::string a = AnsiPath(path);
    if (!a.empty())
      h = CreateFileA(a.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring name(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  // n is the required size when the buffer is too small, so n >= size means the name did not fit.
  if (n == 0 || n >= name.size()) return false;
  name.resize(n);
  // "\\?\C:\..." and "\\?\UNC\server\..." as ordinary paths.
  if (name.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    // "\\?\UNC\srv\share" minus its first seven units is "\srv\share"; one more backslash gives
    // "\\srv\share".
    name = L"\\" + name.substr(7);
  } else if (name.compare(0, 4, L"\\\\?\\") == 0 && name.size() > 6 && name[5] == L':') {
    name = name.substr(4);
  }
  out.assign(reinterpret_cast<const char16_t*>(name.c_str()), name.size());
  return true;
}

}  // namespace

// When the target exists, the move goes to the file it finally names, so a link is not replaced by
// the file itself.
bool MoveReplacing(const char16_t* from, const char16_t* to) {
  if (!from || !to || !*from || !*to) return false;
  std::u16string target = to;
  DWORD attributes = Attributes(to);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!FinalPath(to, target)) return false;
    attributes = Attributes(target.c_str());
    // A read-only or directory target is refused with ERROR_ACCESS_DENIED rather than replaced.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // These target attributes are copied onto the source before the move, so the replacing file
    // keeps them. With none, FILE_ATTRIBUTE_NORMAL is set.
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    const bool set = PathCall(
        from, [kept](const wchar_t* p) { return SetFileAttributesW(p, kept ? kept : FILE_ATTRIBUTE_NORMAL); },
        [kept](const char* p) { return SetFileAttributesA(p, kept ? kept : FILE_ATTRIBUTE_NORMAL); });
    if (!set) return false;
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been written to disk.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (QB_WIDE_OS_CALLS) return MoveFileExW(W(from), W(target.c_str()), flags) != 0;
  std::string a = AnsiPath(from), b = AnsiPath(target.c_str());
  return !a.empty() && !b.empty() && MoveFileExA(a.c_str(), b.c_str(), flags) != 0;
}

bool MakeDirectory(const char16_t* path) {
  return PathCall(
      path, [](const wchar_t* p) { return CreateDirectoryW(p, nullptr); },
      [](const char* p) { return CreateDirectoryA(p, nullptr); });
}

bool RemoveEmptyDirectory(const char16_t* path) { return PathCall(path, RemoveDirectoryW, RemoveDirectoryA); }

// Returns the length without the terminator on success, the needed capacity with the terminator
// when out is null or too small, and 0 on failure.
int TempDirectory(char16_t* out, int capacity) {
  if (QB_WIDE_OS_CALLS) {
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) return 0;
    // Example: for "C:\Temp\" n is 8. Capacity 8 returns 9, and capacity 9 copies the text and
    // terminator and returns 8.
    if (!out || int(n) + 1 > capacity) return int(n) + 1;
    std::memcpy(out, dir, (n + 1) * sizeof(wchar_t));
    return int(n);
  }
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) return 0;
  int need = MultiByteToWideChar(CP_ACP, 0, dir, -1, nullptr, 0);
  if (need <= 0) return 0;
  if (!out || need > capacity) return need;
  MultiByteToWideChar(CP_ACP, 0, dir, -1, W(out), capacity);
  return need - 1;
}

// GetTempFileName with 0 creates the file as well as naming it, so a name that does not fit is
// deleted again and no stray file is left. Returns 1 on success.
int TempFileName(const char16_t* dir, const char16_t* prefix, char16_t* out, int capacity) {
  if (!dir || !prefix || !out || capacity < 1) return 0;
  if (QB_WIDE_OS_CALLS) {
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(W(dir), W(prefix), 0, name) == 0) return 0;
    size_t len = wcslen(name);
    if (len + 1 > size_t(capacity)) {
      DeleteFileW(name);
      return 0;
    }
    std::memcpy(out, name, (len + 1) * sizeof(wchar_t));
    return 1;
  }
  std::string d = AnsiPath(dir), p = AnsiPath(prefix);
  if (d.empty()) return 0;
  char name[MAX_PATH];
  if (GetTempFileNameA(d.c_str(), p.c_str(), 0, name) == 0) return 0;
  if (AnsiOut(name, out, capacity) < 0) {
    DeleteFileA(name);
    return 0;
  }
  return 1;
}

bool ChangeDirectory(const char16_t* path) { return PathCall(path, SetCurrentDirectoryW, SetCurrentDirectoryA); }

int CurrentDirectory(char16_t* out, int capacity) {
  if (!out || capacity < 1) return 0;
  if (QB_WIDE_OS_CALLS) {
    // When the buffer is too small the call returns the size it needs, terminator included, so n
    // >= capacity means failure.
    DWORD n = GetCurrentDirectoryW(DWORD(capacity), W(out));
    return (n == 0 || n >= DWORD(capacity)) ? 0 : int(n);
  }
  char dir[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) return 0;
  int len = AnsiOut(dir, out, capacity);
  return len < 0 ? 0 : len;
}

// ---- bitmaps ---------------------------------------------------------------
// A Bitmap* is the system's bitmap handle.

namespace {
HBITMAP Handle(Bitmap* bitmap) { return reinterpret_cast<HBITMAP>(bitmap); }
}  // namespace

// Copies the system's description out. bmBits is non-null only for bitmaps whose pixel memory is
// reachable, such as DIB sections.
bool DescribeBitmap(Bitmap* bitmap, BitmapInfo& info) {
  if (!bitmap) return false;
  BITMAP description;
  if (GetObjectW(Handle(bitmap), sizeof description, &description) != int(sizeof description)) return false;
  info.width = int32_t(description.bmWidth);
  info.height = int32_t(description.bmHeight);
  info.bitsPerPixel = int32_t(description.bmBitsPixel);
  info.pixels = description.bmBits;
  return true;
}

// Returns a DIB section handle cast to Bitmap*; the caller frees it with DeleteBitmap.
Bitmap* CreateBlankBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
  // Room for the largest colour table, left black: a depth of 8 bits or less
  // takes its colours from there.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } description;
  // Zeroing the whole struct also zeroes every colour-table entry.
  std::memset(&description, 0, sizeof description);
  description.header.biSize = sizeof(BITMAPINFOHEADER);
  description.header.biWidth = width;
  description.header.biHeight = height;
  description.header.biPlanes = 1;
  description.header.biBitCount = WORD(bitsPerPixel);
  description.header.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* pixels = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&description), DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (screen) ReleaseDC(nullptr, screen);
  if (!bitmap) return nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  if (memory) {
    // The bitmap must be selected into a device context to be painted and deselected before
    // DeleteDC, so previous is put back first.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAP size;
    if (GetObjectW(bitmap, sizeof size, &size) == int(sizeof size)) {
      // Fills all pixels with black, so the new bitmap starts out blank.
      PatBlt(memory, 0, 0, size.bmWidth, size.bmHeight, BLACKNESS);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  return reinterpret_cast<Bitmap*>(bitmap);
}

void DeleteBitmap(Bitmap* bitmap) {
  if (bitmap) DeleteObject(Handle(bitmap));
}

// ---- environment ----------------------------------------------------------

int GetEnvironment(const char* name, char16_t* out, int capacity) {
  if (!name) return -1;
  wchar_t wname[256];
  // Names longer than 255 characters fail to convert into wname and count as missing.
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wname, 256) <= 0) return -1;
  // Clearing the error first means a zero from the next call can be told apart: not found versus
  // empty.
  SetLastError(NO_ERROR);
  DWORD n = GetEnvironmentVariableW(wname, nullptr, 0);
  if (n == 0) {
    // Set but empty, or not set at all.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return -1;
    if (!out || capacity < 1) return -1;
    out[0] = 0;
    return 0;
  }
  // n includes the terminator: value "abc" gives 4, so capacity 4 suffices and 3 is returned.
  if (!out || n > DWORD(capacity)) return -1;
  DWORD got = GetEnvironmentVariableW(wname, W(out), DWORD(capacity));
  return (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) || got >= DWORD(capacity) ? -1 : int(got);
}

// A null value removes the variable.
bool SetEnvironment(const char* name, const char16_t* value) {
  if (!name || !*name) return false;
  wchar_t wname[256];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wname, 256) <= 0) return false;
  if (QB_WIDE_OS_CALLS) return SetEnvironmentVariableW(wname, value ? W(value) : nullptr) != 0;
  if (!value) return SetEnvironmentVariableA(name, nullptr) != 0;
  std::string narrow = AnsiPath(value);
  // AnsiPath gives an empty string for an unconvertible value and for an empty one, so the empty
  // value is allowed through on its own test.
  return (!narrow.empty() || !*value) && SetEnvironmentVariableA(name, narrow.c_str()) != 0;
}

// ---- shared libraries -----------------------------------------------------

namespace {
// Holds the message from the most recent failed OpenLibrary. A success leaves it unchanged, and it
// is shared by all threads.
char g_libraryError[64];
}

void* OpenLibrary(const char16_t* path) {
  if (!path) return nullptr;
  // The wide call is used in every build, so library paths are not limited to the ANSI code page.
  HMODULE h = LoadLibraryW(W(path));
  if (!h)
    std::snprintf(g_libraryError, sizeof g_libraryError, "LoadLibrary failed with error %lu",
                  static_cast<unsigned long>(GetLastError()));
  return reinterpret_cast<void*>(h);
}

void* FindSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  // Symbol names are narrow, as GetProcAddress takes them.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

// Valid until the next failed OpenLibrary overwrites the buffer.
const char* LibraryError() { return g_libraryError; }

}  // namespace plat
