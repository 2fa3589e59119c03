/*
 * Tests the debug log's life cycle. A null path turns logging off, and setting a path truncates
 * the existing file on the first write. Later writes append, and a single formatted line is cut at
 * a fixed length.
 */
#include "common/debug_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace {

TEST(DebugLog, OffByDefaultThenFirstWriteTruncatesAndLaterWritesAppend) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::u16string log = dir.File(u"debug.log");
  ASSERT_TRUE(WriteBytes(log, "from an earlier process\n"));

  // While off, writes leave the earlier contents untouched.
  DebugLogSetPath(nullptr);  // off
  DebugLogWrite(u"ignored\n");
  EXPECT_EQ(ReadBytes(log), "from an earlier process\n");

  DebugLogSetPath(log.c_str());
  DebugLogWrite(u"first\n");
  DebugLogPrintf("%s %d%%\n", "second", 50);
  // Text given to DebugLogWrite is written as is, so '%' is not treated as a format, and a null
  // pointer writes nothing.
  DebugLogWrite(u"100% literal, not a format\n");
  DebugLogWrite(nullptr);
  EXPECT_EQ(ReadBytes(log), "first\nsecond 50%\n100% literal, not a format\n");

  // Output longer than the line buffer is cut, never written past.
  const std::string longLine(5000, 'x');
  DebugLogPrintf("%s", longLine.c_str());
  // Of the 5000 formatted characters, exactly 2047 reach the file.
  EXPECT_EQ(ReadBytes(log).size(), std::string("first\nsecond 50%\n100% literal, not a format\n").size() + 2047);
  DebugLogSetPath(nullptr);
}

}  // namespace
