// Chunked files cut at every length and with single bytes changed at every
// offset: each gives a result code, never a crash (the sanitizers of the
// linux-dev build watch every read), a hang (the test's time limit) or model
// allocations out of proportion to the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "scenefile/scene_file.h"
#include "model/counted_array.h"
#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

namespace {

// The most a parse may allocate in all: this many bytes per byte of the data
// it reads (the model's records are larger than the bytes that store them; a
// layer record of 48 bytes, for one, makes a layer of some 4.7 KB), plus
// the unpacked buffer of a packed file, which the reader lets grow to 1032
// times the stream.
constexpr int64_t kBytesPerDataByte = 160;
constexpr int64_t kSlack = 64 * 1024;

struct Sweep {
  ScratchDir scratch;  // the scene's directory is never made: nothing is written
  std::u16string scenePath = scratch.path() + u"absent/scene.tvx";
  int failures = 0;

  // Parses bytes as a load does (the clean-up after a success included).
  void Check(const std::string& bytes, int64_t limit, const char* what, size_t where) {
    SceneFile file;
    CopyWideName(file.path, scenePath.c_str());
    SetSceneBytes(file, bytes);
    const uint64_t before = ModelAllocatedBytes();
    const int result = file.Parse();
    if (result == 1) file.model.CleanUpAfterRead();
    const int64_t allocated = int64_t(ModelAllocatedBytes() - before);
    file.ResetBuffer();
    file.model.Clear();
    const bool known = result == 1 || result == 0 || result == -5 || result == -6 || result == -7;
    if ((!known || allocated > limit) && ++failures <= 10) {
      ADD_FAILURE() << what << " at " << where << ": result " << result << ", " << allocated
                    << " bytes allocated, limit " << limit;
    }
  }

  // Every cut, and every byte changed to four other values.
  void Run(const std::string& bytes, size_t parsedBytes, bool packed) {
    const int64_t limit = kBytesPerDataByte * int64_t(std::max(parsedBytes, bytes.size())) +
                          (packed ? 1032 * int64_t(bytes.size()) : 0) + kSlack;
    for (size_t length = 0; length < bytes.size(); ++length) Check(bytes.substr(0, length), limit, "cut", length);
    for (size_t offset = 0; offset < bytes.size(); ++offset) {
      const uint8_t original = uint8_t(bytes[offset]);
      for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(original + 1), uint8_t(original ^ 0x80)}) {
        if (value == original) continue;
        std::string changed = bytes;
        changed[offset] = char(value);
        Check(changed, limit, "byte changed", offset);
      }
    }
  }
};

// The fixtures: the representative file with several vertex layouts, and
// packed once and twice.
struct SweptFile {
  const char* name;
  uint32_t flags;
  int packings;
};

void PrintTo(const SweptFile& f, std::ostream* os) { *os << f.name; }

class ChunkedSweep : public testing::TestWithParam<SweptFile> {};

TEST_P(ChunkedSweep, CutAndChanged) {
  const SweptFile& f = GetParam();
  const std::string inner = SampleChunkedFile(f.flags);
  std::string bytes = inner;
  for (int i = 0; i < f.packings; ++i) bytes = PackChunkedFile(bytes);
  Sweep sweep;
  sweep.Run(bytes, inner.size(), f.packings > 0);
  EXPECT_EQ(sweep.failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ChunkedSweep,
                         testing::Values(SweptFile{"plain", 0x00, 0}, SweptFile{"all_flags", 0x0F, 0},
                                         SweptFile{"colors_weights", 0x0A, 0}, SweptFile{"packed", 0x05, 1},
                                         SweptFile{"packed_twice", 0x05, 2}),
                         [](const testing::TestParamInfo<SweptFile>& info) { return info.param.name; });

}  // namespace
