// The directory's write permission is taken away; a process whose
// privileges override permissions gives up that override for the time.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/deny_new_files.h"

namespace {

// Raises or lowers the effective permission override of this thread.
bool SetOverride(bool on) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t bit = 1u << CAP_DAC_OVERRIDE;
  if (on) {
    data[0].effective |= bit & data[0].permitted;
  } else {
    data[0].effective &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

bool OverrideActive() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_DAC_OVERRIDE));
}

}  // namespace

DenyNewFiles::DenyNewFiles(const std::u16string& directory) {
  for (char16_t c : directory) directory_ += char(c);  // the scratch paths are ASCII
  if (chmod(directory_.c_str(), 0555) != 0) return;
  changedMode_ = true;
  if (OverrideActive()) droppedOverride_ = SetOverride(false);
  const std::string probe = directory_ + "/probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return;
  }
  active_ = true;
}

DenyNewFiles::~DenyNewFiles() {
  if (droppedOverride_) SetOverride(true);
  if (changedMode_) chmod(directory_.c_str(), 0755);
}
