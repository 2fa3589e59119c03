// Sets the temporary directory the system reports, for as long as the object
// lives.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::u16string& dir) {
    for (const char* name : kNames) {
      char16_t value[4096];
      const int n = plat::GetEnvironment(name, value, 4096);
      saved_.push_back(n >= 0 ? std::u16string(value, size_t(n)) : std::u16string(1, u'\0'));
      plat::SetEnvironment(name, dir.c_str());
    }
  }
  ~TemporaryDirectory() {
    for (size_t i = 0; i < saved_.size(); ++i)
      plat::SetEnvironment(kNames[i], saved_[i] == std::u16string(1, u'\0') ? nullptr : saved_[i].c_str());
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

 private:
  // POSIX reads TMPDIR, Windows TMP and then TEMP.
  static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::u16string> saved_;
};
