// Packing a saved scene into its target: the capacity given to zlib, and
// that a save that fails anywhere leaves an existing target as it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "scenefile/scene_file.h"
#include "scenefile/scene_output.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/deny_new_files.h"
#include "tests/support/saved_scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tvx_bytes.h"

namespace {

const std::string kOldContent = "the target as it was before the save";

// Makes the n-th file write of a scope fail; switched off at its end.
class FailWrite {
 public:
  explicit FailWrite(int n) { FailNthFileWrite(n); }
  ~FailWrite() { FailNthFileWrite(0); }
  FailWrite(const FailWrite&) = delete;
  FailWrite& operator=(const FailWrite&) = delete;
};

// A target with old content alone in a directory of its own, and the
// temporary file of the save beside that directory.
struct SaveSite {
  ScratchDir scratch;
  std::u16string directory = scratch.Dir(u"target");
  std::u16string target = scratch.File(u"target/scene.tvx");
  std::u16string temporary = scratch.File(u"inner.tmp");

  SaveSite() { EXPECT_TRUE(WriteBytes(target, kOldContent)); }

  // The target still holds its old content, the temporary file is gone and
  // nothing else was left beside the target.
  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(target), kOldContent);
    EXPECT_FALSE(plat::FileExists(temporary.c_str()));
    ExpectAloneInItsDirectory();
  }
  void ExpectAloneInItsDirectory() {
    ASSERT_TRUE(plat::RemoveFile(target.c_str()));
    EXPECT_TRUE(plat::RemoveEmptyDirectory(directory.c_str())) << "a file was left beside the target";
    plat::MakeDirectory(directory.c_str());
  }
};

// The inner file of the sample scene in the site's temporary file; the
// record the writer filled in header.
void WriteSample(ScopedSceneFile& saver, SaveSite& site, bool old, SceneFileHeader& header) {
  BuildSavedScene(saver.model);
  ASSERT_EQ(WriteSceneFile(saver, site.temporary, old, header), 1);
}

int Pack(SceneFileHeader& header, const SaveSite& site, bool old) {
  return old ? SceneFile::CompressOldVersion(header, site.temporary.c_str(), site.target.c_str())
             : SceneFile::CompressCurrentVersion(header, site.temporary.c_str(), site.target.c_str());
}

TEST(Packing, CapacityForTheStream) {
  struct Case {
    uint32_t inner, capacity;
  };
  // A tenth in single precision, truncated: 96 * 0.1f lies just above 9.6.
  for (const Case c : {Case{1000, 1112}, Case{1, 13}, Case{96, 117}, Case{10, 23}, Case{0, 12}}) {
    EXPECT_EQ(PackedCapacity(c.inner), c.capacity) << c.inner;
  }
}

TEST(Packing, ReplacesTheTargetAndLeavesNothingBeside) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SaveSite site;
    ScopedSceneFile saver;
    SceneFileHeader header;
    WriteSample(saver, site, old, header);
    const std::string inner = ReadBytes(site.temporary);
    ASSERT_EQ(Pack(header, site, old), 1);
    EXPECT_FALSE(plat::FileExists(site.temporary.c_str()));
    const std::string packed = ReadBytes(site.target);
    ASSERT_GT(packed.size(), old ? 96u : 128u);
    EXPECT_EQ(header.slots[3], inner.size());
    ScopedSceneFile reader;
    EXPECT_EQ(ParseSceneBytes(reader, packed), 1);
    site.ExpectAloneInItsDirectory();
  }
}

TEST(Packing, MissingEmptyOrNullTemporaryFiles) {
  SceneFileHeader header = {};
  {
    SCOPED_TRACE("missing temporary file");
    SaveSite site;
    EXPECT_EQ(Pack(header, site, false), 0);
    site.ExpectUntouched();
  }
  {
    SCOPED_TRACE("empty temporary file");
    SaveSite site;
    ASSERT_TRUE(WriteBytes(site.temporary, ""));
    EXPECT_EQ(Pack(header, site, true), 0);
    site.ExpectUntouched();
  }
  {
    SCOPED_TRACE("null paths");
    SaveSite site;
    ASSERT_TRUE(WriteBytes(site.temporary, "inner"));
    EXPECT_EQ(SceneFile::CompressCurrentVersion(header, nullptr, site.target.c_str()), 0);
    EXPECT_TRUE(plat::FileExists(site.temporary.c_str()));
    EXPECT_EQ(SceneFile::CompressOldVersion(header, site.temporary.c_str(), nullptr), 0);
    site.ExpectUntouched();
  }
}

TEST(Packing, FailuresLeaveTheTargetAsItWas) {
  enum Fault { kOuterHeaderWrite, kStreamWrite, kInnerMemory, kStreamMemory, kRecordNotTheFile };
  const struct {
    const char* what;
    Fault fault;
  } cases[] = {
      {"the outer header cannot be written", kOuterHeaderWrite},
      {"the stream cannot be written", kStreamWrite},
      {"no memory for the inner file", kInnerMemory},
      {"no memory for the stream", kStreamMemory},
      {"the record does not describe the inner file", kRecordNotTheFile},
  };
  for (const bool old : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (old ? "version 9: " : "version 31: ") << c.what);
      SaveSite site;
      ScopedSceneFile saver;
      SceneFileHeader header;
      WriteSample(saver, site, old, header);
      int result = -1;
      switch (c.fault) {
        case kOuterHeaderWrite:
        case kStreamWrite: {
          FailWrite fail(c.fault == kOuterHeaderWrite ? 1 : 2);
          result = Pack(header, site, old);
          break;
        }
        case kInnerMemory:
        case kStreamMemory: {
          FailAllocation fail(c.fault == kInnerMemory ? 1 : 2);
          result = Pack(header, site, old);
          break;
        }
        case kRecordNotTheFile:
          header.slots[12] += 1;
          result = Pack(header, site, old);
          break;
      }
      EXPECT_EQ(result, 0);
      site.ExpectUntouched();
    }
  }
}

// A scene large enough that its inner file takes several writes.
void BuildLargeScene(SceneModel& model) {
  BuildSavedScene(model);
  model.AllocVertices(3000);  // the sample's vertices are replaced
  for (int32_t i = 0; i < model.vertexCount; ++i) {
    model.vertices[i].position = {float(i), 1, 2};
    model.vertices[i].AddWeight()->bone = 0;
  }
}

TEST(Packing, AWriterThatFailsPartWayReplacesNothing) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    int failures = 0;
    for (int n = 1; n < 100; ++n) {
      SCOPED_TRACE(testing::Message() << "write " << n << " fails");
      SaveSite site;
      ScopedSceneFile saver;
      BuildLargeScene(saver.model);
      SceneFileHeader header;
      int written;
      {
        FailWrite fail(n);
        written = WriteSceneFile(saver, site.temporary, old, header);
      }
      if (written == 1) break;  // n is past the writer's last write
      ++failures;
      EXPECT_EQ(written, 0);
      EXPECT_EQ(Pack(header, site, old), 0);
      site.ExpectUntouched();
    }
    // The first write, the later ones and the header's second write.
    EXPECT_GE(failures, 4);
  }
}

TEST(Packing, ATargetInADirectoryThatRefusesNewFilesStaysAsItWas) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "version 9" : "version 31");
    SaveSite site;
    ScopedSceneFile saver;
    SceneFileHeader header;
    WriteSample(saver, site, old, header);
    int result;
    {
      DenyNewFiles deny(site.directory);
      if (!deny.active()) GTEST_SKIP() << "this system does not let the test deny new files in a directory";
      result = Pack(header, site, old);
    }
    EXPECT_EQ(result, 0);
    site.ExpectUntouched();
  }
}

}  // namespace
