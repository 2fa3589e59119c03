/*
 * Reads or writes a whole file through the platform layer in one call. A read that fails or comes
 * up short leaves out empty, and a write succeeds only if both the write and the close do.
 */
#include "standin/files.h"

#include "platform/platform.h"

namespace standin {

bool ReadWholeFile(const std::u16string& path, std::string& out) {
  out.clear();
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!f) return false;
  const int64_t size = plat::FileSize(f);
  bool ok = size >= 0;
  if (ok && size > 0) {
    out.resize(size_t(size));
    ok = plat::ReadFile(f, out.data(), out.size()) == out.size();
  }
  plat::CloseFile(f);
  if (!ok) out.clear();
  return ok;
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Write);
  if (!f) return false;
  const bool written = plat::WriteFile(f, bytes.data(), bytes.size());
  return plat::CloseFile(f) && written;
}

}  // namespace standin
