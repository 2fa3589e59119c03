/*
 * Answers the file_modes questions on POSIX through stat, lstat, chmod, umask and symlink, each
 * given the path narrowed one UTF-16 unit to one char. Permissions are the low twelve mode bits,
 * so set-id and sticky bits are counted along with rwx.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/file_modes.h"

namespace file_modes {
namespace {

std::string Narrow(const std::u16string& path) {
  std::string s;
  for (char16_t c : path) s += char(c);  // the scratch paths are ASCII
  return s;
}

}  // namespace

int Permissions(const std::u16string& path) {
  struct stat st;
  return ::stat(Narrow(path).c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool SetPermissions(const std::u16string& path, int permissions) {
  return ::chmod(Narrow(path).c_str(), mode_t(permissions)) == 0;
}

int Unusual() { return 0640; }
int ReadOnly() { return 0444; }

int SetNewFileMask(int mask) { return int(::umask(mode_t(mask))); }
// A new file asks for 0666 and the mask clears bits from it: 022 gives 0644, 027 gives 0640, 077
// gives 0600.
int NewFilePermissions(int mask) { return 0666 & ~mask; }

bool MakeLink(const std::u16string& link, const std::u16string& target) {
  return ::symlink(Narrow(target).c_str(), Narrow(link).c_str()) == 0;
}

bool IsLink(const std::u16string& path) {
  struct stat st;
  // lstat looks at the name itself and not at what it points to.
  return ::lstat(Narrow(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace file_modes
