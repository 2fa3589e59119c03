// POSIX implementation of the platform layer. Narrow text is UTF-8; paths
// accept both '\' and '/' as separators and are handed to the system with '/'.
#include "platform.h"

#include "local_time.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <string>

namespace plat {
namespace {

// Given in place of malformed UTF-8 and of unpaired UTF-16 surrogates, so decoding never fails.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from UTF-8 at s; advances s. Malformed input gives
// U+FFFD and consumes one byte.
char32_t DecodeUtf8(const unsigned char*& s) {
  unsigned char c = *s++;
  if (c < 0x80) return c;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte gives the count of continuation bytes and the smallest code point that length
  // may encode, so overlong forms can be rejected; for example C0 80 decodes to 0, below 0x80, and
  // becomes U+FFFD.
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
    min = 0x10000;
  } else
    return kReplacement;
  // The continuation bytes are read through p, so on failure s stays just past the lead byte and
  // only that byte is consumed.
  const unsigned char* p = s;
  for (int i = 0; i < extra; ++i) {
    // A terminator fails this test, so a sequence cut short by the end of the text stops here
    // without reading past it.
    if ((p[i] & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and the surrogate range.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  s = p + extra;
  return cp;
}

// Decodes one code point from UTF-16 at s; advances s. An unpaired surrogate
// gives U+FFFD.
char32_t DecodeUtf16(const char16_t*& s) {
  char32_t u = *s++;
  if (u >= 0xD800 && u <= 0xDBFF) {
    // A high surrogate pairs only with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600. A high surrogate before the terminator gives U+FFFD and leaves the
    // terminator unread.
    if (*s >= 0xDC00 && *s <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (*s++ - 0xDC00);
    return kReplacement;
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
  return u;
}

// out needs room for 4 bytes; cp is at most U+10FFFF, as both decoders return.
int EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

int EncodeUtf16(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = char16_t(cp);
    return 1;
  }
  // For example 0x1F600 less 0x10000 is 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
  cp -= 0x10000;
  out[0] = char16_t(0xD800 + (cp >> 10));
  out[1] = char16_t(0xDC00 + (cp & 0x3FF));
  return 2;
}

std::string ToUtf8(const char16_t* text) {
  std::string s;
  // A null text gives an empty string.
  if (!text) return s;
  char buf[4];
  while (*text) {
    char32_t cp = DecodeUtf16(text);
    s.append(buf, size_t(EncodeUtf8(cp, buf)));
  }
  return s;
}

// A path as the system takes it: UTF-8 with '/' separators.
std::string NativePath(const char16_t* path) {
  std::string s = ToUtf8(path);
  // UTF-8 continuation and lead bytes are all 0x80 or above, so only real backslashes are changed.
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Copies UTF-8 text into a UTF-16 buffer; returns the length or -1 when it
// does not fit.
int CopyOut(const std::string& s, char16_t* out, int capacity) {
  // The whole text is converted first so that the fit check below is exact; the returned length
  // excludes the terminator.
  std::u16string w;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.c_str());
  char16_t buf[2];
  while (*p) {
    char32_t cp = DecodeUtf8(p);
    w.append(buf, size_t(EncodeUtf16(cp, buf)));
  }
  // A null out or too small a buffer gives -1 and writes nothing.
  if (!out || capacity < 1 || w.size() + 1 > size_t(capacity)) return -1;
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(char16_t));
  return int(w.size());
}

}  // namespace

// Wraps the C stream; OpenFile allocates it and CloseFile closes the stream and frees it.
struct File {
  std::FILE* f;
};

// ---- text -----------------------------------------------------------------

unsigned AnsiCodePage() { return 65001; }

int AnsiToUtf16(const char* text, char16_t* out, int capacity) {
  if (!text || !out || capacity < 1) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int n = 0;
  char16_t buf[2];
  while (*p) {
    // Malformed UTF-8 becomes U+FFFD rather than failing, so only a lack of room gives 0.
    int k = EncodeUtf16(DecodeUtf8(p), buf);
    // The + 1 keeps a unit free for the terminator; once out of room, nothing is terminated and 0
    // is returned.
    if (n + k + 1 > capacity) return 0;
    for (int i = 0; i < k; ++i) out[n++] = buf[i];
  }
  out[n++] = 0;
  return n;
}

namespace {

// Converts as many whole characters as fit; with whole set, a text that does
// not fit entirely gives 0.
int Utf16ToUtf8(const char16_t* text, char* out, int capacity, bool whole) {
  if (!text || !out || capacity < 1) return 0;
  int n = 0;
  char buf[4];
  while (*text) {
    int k = EncodeUtf8(DecodeUtf16(text), buf);
    // The + 1 keeps a byte for the terminator; without whole the loop stops before the first
    // character that does not fit, leaving a prefix of whole characters.
    if (n + k + 1 > capacity) {
      if (whole) return 0;
      break;
    }
    std::memcpy(out + n, buf, size_t(k));
    n += k;
  }
  out[n++] = 0;
  return n;
}

}  // namespace

int Utf16ToAnsi(const char16_t* text, char* out, int capacity) { return Utf16ToUtf8(text, out, capacity, true); }

int Utf16ToAnsiPrefix(const char16_t* text, char* out, int capacity) { return Utf16ToUtf8(text, out, capacity, false); }

int CompareNoCase(const char16_t* a, const char16_t* b) {
  // A null text orders before any other text; two nulls compare equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (;; ++a, ++b) {
    // Each unit is upper-cased on its own by the C library, so the result follows the current
    // locale; surrogates are compared as plain units.
    wint_t x = std::towupper(wint_t(*a));
    wint_t y = std::towupper(wint_t(*b));
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so both texts end at this point.
    if (*a == 0) return 0;
  }
}

void DiscardPages(void* start, size_t bytes) {
  // The page size is read once, on the first call.
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // A range shorter than a page cannot hold a whole page.
  if (!start || page == 0 || bytes < page) return;
  // The start is rounded up and the end down to page boundaries: with 4096-byte pages, start
  // 0x1010 and 0x3000 bytes give first 0x2000 and end 0x4000, one page.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void AdviseLargePages(void* start, size_t bytes) {
#ifdef MADV_HUGEPAGE
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  if (!start || page == 0 || bytes < page) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

bool MemoryUse(int64_t& current, int64_t& peak) {
  // -1 marks a figure not found.
  current = peak = -1;
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    long long kib = 0;
    // Linux reports both in kB: VmRSS is the resident size now, VmHWM its peak; each line is tried
    // against both patterns.
    if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1) current = int64_t(kib) * 1024;
    if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) peak = int64_t(kib) * 1024;
  }
  std::fclose(status);
  // False where /proc is missing or either line was not found.
  return current >= 0 && peak >= 0;
}

uint64_t UnforeseeableSeed() {
  uint64_t seed = 0;
  // The system's random source, when it answers, is used alone.
  if (getentropy(&seed, sizeof seed) == 0) return seed;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The fallback mixes both clocks, the process id and a stack address, each shifted so that they
  // fill different bits.
  seed = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
  clock_gettime(CLOCK_REALTIME, &now);
  seed ^= (uint64_t(now.tv_nsec) << 32) ^ uint64_t(now.tv_sec);
  seed ^= uint64_t(getpid()) << 17;
  seed ^= uint64_t(reinterpret_cast<uintptr_t>(&seed));
  return seed;
}

namespace detail {

bool ReadLocalTime(CalendarTime& out) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  if (!localtime_r(&now, &t)) return false;
  // tm_year counts years since 1900.
  out = {t.tm_wday, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900};
  return true;
}

}  // namespace detail

// ---- files ----------------------------------------------------------------

File* OpenFile(const char16_t* path, OpenMode mode) {
  // A null or empty path opens nothing.
  if (!path || !*path) return nullptr;
  std::string p = NativePath(path);
  std::FILE* f = nullptr;
  switch (mode) {
    case OpenMode::Read: {
      f = std::fopen(p.c_str(), "rb");
      struct stat st;
      // fopen may open a directory for reading, so Read fails for directories as for a missing
      // file.
      if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(f);
        f = nullptr;
      }
      break;
    }
    case OpenMode::Write:
      f = std::fopen(p.c_str(), "wb");
      break;
    case OpenMode::Append:
      f = std::fopen(p.c_str(), "ab");
      break;
    case OpenMode::CreateNew: {
      // O_EXCL makes the existence check and the creation one step; 0644 is further reduced by the
      // umask.
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        f = ::fdopen(fd, "wb");
        // Closes the descriptor when no stream could be made of it, so it does not leak.
        if (!f) ::close(fd);
      }
      break;
    }
  }
  if (!f) return nullptr;
  return new File{f};
}

size_t ReadFile(File* file, void* data, size_t n) {
  if (!file || !data) return 0;
  return std::fread(data, 1, n, file->f);
}

bool WriteFile(File* file, const void* data, size_t n) {
  if (!file) return false;
  // A zero-length write succeeds even with null data.
  if (n == 0) return true;
  if (!data) return false;
  return std::fwrite(data, 1, n, file->f) == n;
}

int64_t FileSize(File* file) {
  if (!file) return -1;
  struct stat st;
  // Buffered writes are flushed first so that they count in the size.
  if (std::fflush(file->f) != 0 || fstat(fileno(file->f), &st) != 0) return -1;
  return int64_t(st.st_size);
}

int64_t FilePosition(File* file) {
  if (!file) return -1;
  const off_t position = ftello(file->f);
  return position < 0 ? -1 : int64_t(position);
}

bool SeekFile(File* file, int64_t offset) {
  // Negative offsets are refused before the conversion to off_t.
  if (!file || offset < 0) return false;
  return fseeko(file->f, off_t(offset), SEEK_SET) == 0;
}

bool CloseFile(File* file) {
  if (!file) return false;
  // The wrapper is freed even when fclose fails, since the stream cannot be used after fclose in
  // either case.
  bool ok = std::fclose(file->f) == 0;
  delete file;
  return ok;
}

bool FileExists(const char16_t* path) {
  if (!path || !*path) return false;
  struct stat st;
  std::string p = NativePath(path);
  // stat follows symbolic links, so a link to a file counts as a file.
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(p.c_str(), F_OK) == 0;
}

bool PathExists(const char16_t* path) {
  if (!path || !*path) return false;
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char16_t* path) {
  if (!path || !*path) return false;
  return ::unlink(NativePath(path).c_str()) == 0;
}

namespace {

// Follows symbolic links from path to the file they finally name (relative
// links from their own directory). False for a loop or a link that cannot be
// read; a name that does not exist (yet) is where it ends.
bool FollowLinks(std::string& path) {
  // After 40 links the path is taken as a loop and ELOOP is reported.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A missing name ends the walk with success and path set to it, so a file can be created
    // there; any other lstat error fails.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    char link[4096];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    // A result filling the whole buffer may be cut short, so it fails like an unreadable link.
    if (n <= 0 || size_t(n) >= sizeof link) return false;
    const std::string target(link, size_t(n));
    const size_t slash = path.rfind('/');
    // A relative target is taken from the link's directory: link /a/b/l pointing to c gives
    // /a/b/c. A path without a slash takes the target as it is.
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  errno = ELOOP;
  return false;
}

// The permissions a newly created file gets: 0666 less the umask. The umask
// is read where the system reports it, so that it is not changed even for a
// moment; elsewhere it is set and set back.
mode_t NewFileMode() {
  unsigned mask = 0;
  bool known = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (!known && std::fgets(line, sizeof line, status)) known = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
  }
  if (!known) {
    // Reading the umask needs setting one; the old value is put back at once.
    const mode_t previous = ::umask(022);
    ::umask(previous);
    mask = unsigned(previous);
  }
  // For example a umask of 022 gives 0644.
  return mode_t(0666 & ~mask);
}

}  // namespace

bool MoveReplacing(const char16_t* from, const char16_t* to) {
  if (!from || !to || !*from || !*to) return false;
  const std::string source = NativePath(from);
  std::string target = NativePath(to);
  // The links are followed first so that rename replaces the final file and leaves the link itself
  // in place.
  if (!FollowLinks(target)) return false;
  struct stat st;
  mode_t mode = 0;
  if (::stat(target.c_str(), &st) == 0) {
    // A read-only file is not replaced, also not for a process whose
    // privileges would let it write there.
    if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      errno = EACCES;
      return false;
    }
    // Only the permission bits are kept; the set-id and sticky bits are dropped.
    mode = st.st_mode & 0777;
  } else {
    mode = NewFileMode();
  }
  // The source gets its mode before the rename, so the target has it from the moment it appears;
  // rename replaces the target in one step within one file system.
  return ::chmod(source.c_str(), mode) == 0 && std::rename(source.c_str(), target.c_str()) == 0;
}

bool MakeDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  return ::mkdir(NativePath(path).c_str(), 0755) == 0;
}

bool RemoveEmptyDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  return ::rmdir(NativePath(path).c_str()) == 0;
}

int TempDirectory(char16_t* out, int capacity) {
  const char* env = std::getenv("TMPDIR");
  // TMPDIR when set and not empty, otherwise /tmp.
  std::string dir = (env && *env) ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  std::u16string w;
  {
    // The directory is first converted into a buffer of its own; a name longer than 4096 units
    // gives 0.
    char16_t probe[4096];
    int n = CopyOut(dir, probe, 4096);
    if (n < 0) return 0;
    w.assign(probe, size_t(n));
  }
  // Too small a buffer, or none, gives the units needed including the terminator and writes
  // nothing.
  if (!out || capacity < 1 || w.size() + 1 > size_t(capacity)) return int(w.size() + 1);
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(char16_t));
  return int(w.size());
}

int TempFileName(const char16_t* dir, const char16_t* prefix, char16_t* out, int capacity) {
  if (!dir || !prefix || !out || capacity < 1) return 0;
  std::string d = NativePath(dir);
  if (!d.empty() && d.back() != '/') d += '/';
  // At most the first three bytes of the prefix are used; mkstemps replaces the six X's and keeps
  // the 4-byte suffix .tmp.
  std::string name = d + ToUtf8(prefix).substr(0, 3) + "XXXXXX.tmp";
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return 0;
  ::close(fd);
  // When the path does not fit in out, the file just created is removed again.
  if (CopyOut(name, out, capacity) < 0) {
    ::unlink(name.c_str());
    return 0;
  }
  return 1;
}

bool ChangeDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  return ::chdir(NativePath(path).c_str()) == 0;
}

int CurrentDirectory(char16_t* out, int capacity) {
  // With a null buffer and size 0, getcwd allocates a buffer of the needed size, freed below.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return 0;
  int n = CopyOut(cwd, out, capacity);
  std::free(cwd);
  return n < 0 ? 0 : n;
}

// ---- bitmaps ---------------------------------------------------------------

// The stand-in for a system bitmap: its description and its pixel memory,
// rows padded to 4 bytes as in a device-independent bitmap section.
struct Bitmap {
  BitmapInfo info;
};

bool DescribeBitmap(Bitmap* bitmap, BitmapInfo& info) {
  if (!bitmap) return false;
  info = bitmap->info;
  return true;
}

Bitmap* CreateBlankBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return nullptr;
  }
  if (width <= 0 || height <= 0) return nullptr;
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes per row.
  const uint64_t stride = (uint64_t(bitsPerPixel) * uint64_t(width) + 31) / 32 * 4;
  const uint64_t bytes = stride * uint64_t(height);
  // Larger blocks are refused, keeping the size within a 32-bit int.
  if (bytes > uint64_t(INT32_MAX)) return nullptr;
  void* pixels = std::calloc(size_t(bytes), 1);  // all zero: black
  if (!pixels) return nullptr;
  return new Bitmap{{width, height, bitsPerPixel, pixels}};
}

void DeleteBitmap(Bitmap* bitmap) {
  if (!bitmap) return;
  std::free(bitmap->info.pixels);
  delete bitmap;
}

// ---- environment ----------------------------------------------------------

int GetEnvironment(const char* name, char16_t* out, int capacity) {
  if (!name) return -1;
  const char* v = std::getenv(name);
  if (!v) return -1;
  // A value that does not fit in out gives -1.
  return CopyOut(v, out, capacity);
}

bool SetEnvironment(const char* name, const char16_t* value) {
  if (!name || !*name) return false;
  // A null value removes the variable.
  if (!value) return ::unsetenv(name) == 0;
  return ::setenv(name, ToUtf8(value).c_str(), 1) == 0;
}

// ---- shared libraries -----------------------------------------------------

namespace {
// The text of the last OpenLibrary failure; a later success does not clear it.
std::string g_libraryError;
}

void* OpenLibrary(const char16_t* path) {
  if (!path) return nullptr;
  // RTLD_NOW resolves every symbol at load, so missing symbols fail here rather than at a later
  // call; RTLD_LOCAL keeps the library's symbols from resolving those of libraries opened later.
  void* h = ::dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    // The text is copied because later dl calls may overwrite what dlerror returned.
    g_libraryError = e ? e : "";
  }
  return h;
}

void* FindSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return ::dlsym(library, name);
}

void CloseLibrary(void* library) {
  if (library) ::dlclose(library);
}

// The pointer stays valid until the next failing OpenLibrary.
const char* LibraryError() { return g_libraryError.c_str(); }

}  // namespace plat
