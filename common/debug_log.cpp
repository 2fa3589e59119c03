// The debug log: off unless switched on; the first write of a process
// empties the file, later writes append. Failures are swallowed.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/debug_log.h"
#include "common/path_utils.h"
#include "platform/platform.h"

namespace {

constexpr int kLogBytes = 2048;
constexpr char16_t kDefaultLogPath[] = u"C:\\Cinema_R20\\sdk\\plugins\\quillbridge\\debug.log";

int g_firstWriteDone = 0;
bool g_pathSet = false;
char16_t g_path[kMaxPath];

// The log file's path, or null when the log is off.
const char16_t* LogPath(char16_t (&buffer)[kMaxPath]) {
  if (g_pathSet) return g_path[0] ? g_path : nullptr;
  int n = plat::GetEnvironment("QUILLBRIDGE_DEBUG_LOG", buffer, kMaxPath);
  if (n <= 0 || (n == 1 && buffer[0] == u'0')) return nullptr;
  if (n == 1 && buffer[0] == u'1') return kDefaultLogPath;
  return buffer;
}

// Opens the log (emptying it on the first write of the process) and writes
// the bytes exactly as given.
void AppendBytes(const char* bytes, size_t length) {
  char16_t buffer[kMaxPath];
  const char16_t* path = LogPath(buffer);
  if (!path) return;
  plat::File* file = plat::OpenFile(path, g_firstWriteDone ? plat::OpenMode::Append : plat::OpenMode::Write);
  if (!file) return;
  g_firstWriteDone = 1;
  plat::WriteFile(file, bytes, length);
  plat::CloseFile(file);
}

}  // namespace

void DebugLogSetPath(const char16_t* path) {
  g_pathSet = true;
  g_path[0] = 0;
  if (path && !CopyWideString(path, g_path, kMaxPath)) g_path[0] = 0;
}

void DebugLogWrite(const char16_t* text) {
  if (!text) return;
  char converted[kLogBytes];
  int n = plat::Utf16ToAnsiPrefix(text, converted, kLogBytes);
  if (n > 0) AppendBytes(converted, size_t(n - 1));
}

void DebugLogPrintf(const char* format, ...) {
  if (!format) return;
  char formatted[kLogBytes];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(formatted, sizeof formatted, format, args);
  va_end(args);
  if (n < 0) return;
  AppendBytes(formatted, std::strlen(formatted));
}
