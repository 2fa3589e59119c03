// Makes a directory refuse new files for as long as the guard lives, where
// the system lets a test do so (for a privileged test process too). active()
// tells whether it worked: a probe file could not be created there.
#pragma once

#include <string>

class DenyNewFiles {
 public:
  explicit DenyNewFiles(const std::u16string& directory);
  ~DenyNewFiles();
  DenyNewFiles(const DenyNewFiles&) = delete;
  DenyNewFiles& operator=(const DenyNewFiles&) = delete;

  bool active() const { return active_; }

 private:
  std::string directory_;
  bool changedMode_ = false;
  bool droppedOverride_ = false;
  bool active_ = false;
};
