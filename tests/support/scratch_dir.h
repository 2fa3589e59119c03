// A fresh directory under the system's temporary directory for one test,
// removed with the files the test named through it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

class ScratchDir {
 public:
  ScratchDir() {
    char16_t temp[512];
    int n = plat::TempDirectory(temp, 512);
    if (n <= 0 || n >= 512) return;
    for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
      std::u16string candidate = std::u16string(temp) + u"qbtest" + Number(attempt);
      if (plat::MakeDirectory(candidate.c_str())) path_ = candidate + u"/";
    }
  }
  ~ScratchDir() {
    for (const auto& f : files_) plat::RemoveFile(f.c_str());
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) plat::RemoveEmptyDirectory(it->c_str());
    if (!path_.empty()) plat::RemoveEmptyDirectory(path_.substr(0, path_.size() - 1).c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  // The directory with a trailing separator.
  const std::u16string& path() const { return path_; }
  // A path inside the directory; the file there is removed at the end.
  std::u16string File(const std::u16string& name) {
    files_.push_back(path_ + name);
    return files_.back();
  }
  // Creates a subdirectory, removed at the end (after its files).
  std::u16string Dir(const std::u16string& name) {
    std::u16string d = path_ + name;
    plat::MakeDirectory(d.c_str());
    dirs_.push_back(d);
    return d;
  }

  static std::u16string Number(int n) {
    std::u16string s;
    do {
      s.insert(s.begin(), char16_t(u'0' + n % 10));
      n /= 10;
    } while (n > 0);
    return s;
  }

 private:
  std::u16string path_;
  std::vector<std::u16string> files_;
  std::vector<std::u16string> dirs_;
};

// Writes bytes to a file; true on success.
inline bool WriteBytes(const std::u16string& path, const std::string& bytes) {
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Write);
  if (!f) return false;
  bool ok = plat::WriteFile(f, bytes.data(), bytes.size());
  return plat::CloseFile(f) && ok;
}

// Reads a whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::u16string& path) {
  std::string s;
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!f) return s;
  int64_t size = plat::FileSize(f);
  if (size > 0) {
    s.resize(size_t(size));
    s.resize(plat::ReadFile(f, s.data(), s.size()));
  }
  plat::CloseFile(f);
  return s;
}
