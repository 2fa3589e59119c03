// Truncation and corruption sweep over section files: every fixture cut at
// every length and with single bytes changed at every offset loads with a
// result code, leaves no model after a failure, finishes quickly and
// allocates no more than a fixed multiple of the data it was given. Run
// under AddressSanitizer and UndefinedBehaviorSanitizer, a stray read or
// write fails the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "scenefile/scene_file.h"
#include "tests/support/section_file_builder.h"
#include "tests/support/tvx_bytes.h"

namespace {

// The model's records are large against their smallest stored form (a
// group of a file below version 30 is a 2-byte string and a 956-byte
// record), so the multiple is generous; what it rules out is allocation
// that a stored count or size alone decides.
constexpr uint64_t kBytesPerDataByte = 512;
constexpr uint64_t kFixedBytes = 64 * 1024;

struct Fixture {
  std::string name;
  std::string inner;      // the section file
  uint32_t outerVersion;  // 0: not packed

  std::string File(const std::string& sections) const {
    return outerVersion ? PackSectionFile(sections, outerVersion) : sections;
  }
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  for (uint32_t version : {6u, 8u, 9u, 10u, 11u, 29u, 30u, 31u, 32u, 33u}) {
    std::string name = "v";
    name += std::to_string(version);  // (no "v" + ...: a false warning of GCC 12)
    fixtures.push_back({name, BuildSectionFile(SampleScene(version)), 0});
  }
  fixtures.push_back({"v8_packed", BuildSectionFile(SampleScene(8)), 8});
  fixtures.push_back({"v31_packed", BuildSectionFile(SampleScene(31)), 31});
  return fixtures;
}

// Every single-byte change of bytes worth trying at each offset.
template <class Load>
void ForEachCorruption(const std::string& bytes, Load load) {
  for (size_t offset = 0; offset < bytes.size(); ++offset) {
    const uint8_t original = uint8_t(bytes[offset]);
    for (uint8_t value :
         {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F), uint8_t(original ^ 0x01), uint8_t(original ^ 0x80)}) {
      if (value == original) continue;
      std::string changed = bytes;
      changed[offset] = char(value);
      load(changed, " byte " + std::to_string(offset) + " = " + std::to_string(value));
    }
  }
}

// The most data a load of these bytes can parse: the bytes, and for a
// packed header what its stream may unpack to.
uint64_t DataBound(const std::string& bytes) {
  uint64_t bound = bytes.size();
  if (bytes.size() >= 96 && (HeaderSlot(bytes, 2) & 0x10)) {
    const uint64_t offset = HeaderSlot(bytes, 5);
    const uint64_t stream = offset < bytes.size() ? bytes.size() - offset : 0;
    bound += std::min<uint64_t>(HeaderSlot(bytes, 3), stream * 1032);
  }
  return bound;
}

class SectionSweep : public testing::TestWithParam<int> {
 protected:
  // Loads the bytes once and checks what every load must hold.
  void LoadOnce(const std::string& bytes, const std::string& what) {
    ScopedSceneFile f;
    const uint64_t before = ModelAllocatedBytes();
    const auto start = std::chrono::steady_clock::now();
    const int result = LoadSceneBytes(f, bytes);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const uint64_t allocated = ModelAllocatedBytes() - before;
    ++loads_;
    accepted_ += result == 1;
    const bool known = result == 1 || result == 0 || result == -5 || result == -6 || result == -7;
    if (!known) ADD_FAILURE() << what << ": result " << result;
    if (result != 1 && (f.model.lightCount || f.model.materialCount || f.model.groupCount || f.model.vertexCount ||
                        f.model.meshCount || f.model.uvSetCount || f.model.boneCount || f.model.animationCount)) {
      ADD_FAILURE() << what << ": a model is left after result " << result;
    }
    if (f.buffer) ADD_FAILURE() << what << ": the buffer is kept";
    const uint64_t limit = kBytesPerDataByte * DataBound(bytes) + kFixedBytes;
    if (allocated > limit) ADD_FAILURE() << what << ": " << allocated << " bytes allocated, limit " << limit;
    if (elapsed > std::chrono::seconds(2)) ADD_FAILURE() << what << ": took too long";
  }

  int loads_ = 0;
  int accepted_ = 0;
};

TEST_P(SectionSweep, CutAndCorrupted) {
  const Fixture fixture = Fixtures()[size_t(GetParam())];
  const std::string file = fixture.File(fixture.inner);
  {
    ScopedSceneFile f;
    ASSERT_EQ(LoadSceneBytes(f, file), 1) << fixture.name;
  }
  // The file cut anywhere: the header, the size test, the packed stream.
  for (size_t length = 0; length < file.size(); ++length) {
    LoadOnce(file.substr(0, length), fixture.name + " cut at " + std::to_string(length));
  }
  // The sections cut anywhere under a header that gives the cut length, so
  // that the reader meets the end of the data inside every record.
  const size_t headerBytes = HeaderSlot(fixture.inner, 1) >= 30 ? 128 : 96;
  for (size_t length = headerBytes; length < fixture.inner.size(); ++length) {
    std::string cut = fixture.inner.substr(0, length);
    SetHeaderSlot(cut, 3, uint32_t(length));
    LoadOnce(fixture.File(cut), fixture.name + " sections cut at " + std::to_string(length));
  }
  ForEachCorruption(file,
                    [&](const std::string& bytes, const std::string& what) { LoadOnce(bytes, fixture.name + what); });
  if (fixture.outerVersion) {
    ForEachCorruption(fixture.inner, [&](const std::string& bytes, const std::string& what) {
      LoadOnce(fixture.File(bytes), fixture.name + " inner" + what);
    });
  }
  // Some corruptions must still be read (a changed float, say): the sweep
  // reaches the sections, not only the header checks.
  EXPECT_GT(accepted_, 0) << fixture.name;
  RecordProperty("loads", loads_);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SectionSweep, testing::Range(0, int(Fixtures().size())),
                         [](const testing::TestParamInfo<int>& info) { return Fixtures()[size_t(info.param)].name; });

}  // namespace
