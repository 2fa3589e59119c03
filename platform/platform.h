// The one door to the operating system and the C runtime.
//
// Everything that touches files, directories, text encodings of the system,
// the clock, the environment or shared libraries goes through here. There is
// a Windows implementation (wide "W" calls in the current-API build, narrow
// ANSI calls in the classic builds) and a POSIX one (UTF-8 as the narrow
// encoding; both '\' and '/' separate directories). No other code tests which
// system it runs on.
//
// All text is NUL-terminated. Wide text is UTF-16 held as char16_t; narrow
// text is in the system's ANSI code page (UTF-8 on POSIX).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---- text -----------------------------------------------------------------

// Code page of narrow text: the system's ANSI code page on Windows, 65001
// (UTF-8) elsewhere.
unsigned AnsiCodePage();

// Converts narrow text (up to and including its terminator) to UTF-16 into
// out[0..capacity). Returns the number of units written including the
// terminator, or 0 on failure (null argument, invalid input for a strict code
// page, or a result that does not fit).
int AnsiToUtf16(const char* text, char16_t* out, int capacity);

// Converts UTF-16 text (up to and including its terminator) to narrow text
// into out[0..capacity). Characters the code page cannot hold become the code
// page's default character. Returns the bytes written including the
// terminator, or 0 on failure (null argument or a result that does not fit).
int Utf16ToAnsi(const char16_t* text, char* out, int capacity);

// Like Utf16ToAnsi, but converts the longest prefix of whole characters that
// fits in capacity - 1 bytes and always terminates (when capacity >= 1).
// Returns the bytes written including the terminator; 0 only for a null
// argument or capacity < 1.
int Utf16ToAnsiPrefix(const char16_t* text, char* out, int capacity);

// Case-insensitive ordinal comparison of UTF-16 text (simple upper-case
// mapping per unit). Negative, zero or positive like strcmp.
int CompareNoCase(const char16_t* a, const char16_t* b);

// The current local time as the 24-character ctime text without its newline,
// e.g. "Mon Dec 14 00:16:21 2026". Returns the length written (24) or 0.
int LocalTimeText(char16_t* out, int capacity);

// ---- seeds ----------------------------------------------------------------

// 64 bits that whoever writes a file cannot foresee, for the hash tables that
// the contents of files fill. POSIX takes it from the system's random source;
// Windows, and POSIX when that source fails, mix the clocks, the process id
// and an address of the stack instead. Differs from process to process as a
// rule; not for secrets.
uint64_t UnforeseeableSeed();

// ---- files ----------------------------------------------------------------

struct File;  // an open file; opaque

enum class OpenMode {
  Read,       // binary read of an existing file
  Write,      // binary write; created or truncated
  Append,     // binary append; created when missing
  CreateNew,  // binary write; fails when the file already exists
};

File* OpenFile(const char16_t* path, OpenMode mode);
// Reads up to n bytes; returns the number read.
size_t ReadFile(File* file, void* data, size_t n);
// Writes n bytes; returns true when all of them were written.
bool WriteFile(File* file, const void* data, size_t n);
// Size of the open file in bytes, or -1.
int64_t FileSize(File* file);
// The read/write position, or -1.
int64_t FilePosition(File* file);
// Moves the read/write position to an absolute offset.
bool SeekFile(File* file, int64_t offset);
// Flushes and closes; returns false when the flush or close failed. A null
// file gives false.
bool CloseFile(File* file);

// True when path names an existing file that can be opened (not a directory).
bool FileExists(const char16_t* path);
// True when the system reports attributes for path (an existing file or
// directory).
bool PathExists(const char16_t* path);
// True when path names an existing directory.
bool IsDirectory(const char16_t* path);
bool RemoveFile(const char16_t* path);
// Moves the file from (a new file of this process, on the same volume as the
// file to finally names; the move fails otherwise) to the name to, replacing
// an existing file there in one step: at every moment to names either the old
// file or the new one, whole.
// The same on every system:
// - a file that did not exist gets the permissions of a newly created file
//   (POSIX: 0666 less the umask);
// - a replaced file keeps its permissions (POSIX: the permission bits;
//   Windows: the hidden, system, archive and not-indexed attributes), not
//   its owner;
// - a read-only file (Windows: the attribute; POSIX: no write permission for
//   anyone, or none for this process) is not replaced: false, both files
//   stay as they were;
// - when to is a symbolic link, the file the link finally names is replaced
//   (or created) and the link stays.
// False when the move fails; from then still exists.
bool MoveReplacing(const char16_t* from, const char16_t* to);
bool MakeDirectory(const char16_t* path);
bool RemoveEmptyDirectory(const char16_t* path);

// The system's temporary directory with a trailing separator. Follows the
// system call's rule: the length written (without terminator) when it fits
// in capacity, otherwise the capacity needed (with terminator) and nothing
// written; 0 on failure.
int TempDirectory(char16_t* out, int capacity);
// Creates a new empty file with a unique name "<prefix>XXXX.tmp" in dir and
// writes its path into out[0..capacity). Returns 1, or 0 on failure.
int TempFileName(const char16_t* dir, const char16_t* prefix, char16_t* out, int capacity);

bool ChangeDirectory(const char16_t* path);
// Writes the current directory; returns its length, or 0 on failure or when
// it does not fit.
int CurrentDirectory(char16_t* out, int capacity);

// ---- bitmaps ---------------------------------------------------------------

// An operating-system bitmap; opaque. On Windows it is the system's bitmap
// handle; elsewhere a stand-in that holds the same description.
struct Bitmap;

// What the system reports of a bitmap, as a device-independent bitmap
// section has it.
struct BitmapInfo {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  void* pixels;  // null when the pixels are not addressable
};

// Fills info from bitmap; false for a null bitmap or one the system cannot
// describe.
bool DescribeBitmap(Bitmap* bitmap, BitmapInfo& info);
// A new device-independent bitmap section of that size and bit depth for the
// screen, filled with black; null when it cannot be made. The caller owns it
// and releases it with DeleteBitmap.
Bitmap* CreateBlankBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
void DeleteBitmap(Bitmap* bitmap);

// ---- environment ----------------------------------------------------------

// Writes the value of an environment variable; returns its length, or -1 when
// the variable is not set or does not fit.
int GetEnvironment(const char* name, char16_t* out, int capacity);
// Sets an environment variable of this process, or removes it when value is
// null. Returns true on success.
bool SetEnvironment(const char* name, const char16_t* value);

// ---- memory of the process ------------------------------------------------

// Tells the system that the bytes [start, start + bytes) of a block this
// process holds will not be read again: the whole pages among them may go
// back to the system at once, their contents lost (a later read finds
// zeros or the old bytes; a write keeps what it writes). Pages only partly
// inside the range are kept as they are. For a large block read once from
// front to back.
void DiscardPages(void* start, size_t bytes);

// Asks the system to back the block [start, start + bytes) with large pages
// where it does so on request (Linux: transparent huge pages), so that the
// first touch of a large block costs one fault per large page rather than
// one per page; nothing where it does not. The block's contents and use do
// not change.
void AdviseLargePages(void* start, size_t bytes);

// ---- memory use of the process (for the benchmarks) ------------------------

// The process's resident memory now and its peak since it started, in
// bytes; false when the system does not say.
bool MemoryUse(int64_t& current, int64_t& peak);

// ---- shared libraries -----------------------------------------------------

void* OpenLibrary(const char16_t* path);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);
// Describes the last failure of OpenLibrary (narrow text; may be empty).
const char* LibraryError();

}  // namespace plat
