/*
 * Checks two record types. NodeTransform derives its three axes by normalising either the first
 * three columns or the first three rows of its 4x4 matrix, and leaves every other field untouched.
 * NameString keeps a wide copy and a narrow copy of one name, each cut to at most 259 characters
 * or bytes. FormatIndexedName writes a prefix followed by a decimal index.
 */
#include "model/record_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/maths/math_test_support.h"

using namespace mathtest;

namespace {

// Widens each byte to one UTF-16 unit, so it only gives the right text for ASCII input.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

void ExpectName(const NameString& name, const char* ascii) {
  EXPECT_EQ(std::u16string(name.wide), Wide(ascii));
  EXPECT_STREQ(name.narrow, ascii);
}

// ---- placements -------------------------------------------------------------

TEST(NodeTransformAxes, NormalisedColumnsOrRowsOfItsOwnMatrix) {
  NodeTransform t;
  t.Reset();
  t.origin = {1, 2, 3};
  t.scale = {4, 5, 6};
  t.rotation = {0, 0, 1, 0};
  t.extra[0] = 9;
  // Rows (0, 3, 4), (5, 0, 0), (0, 0, 0); the translation column does not
  // count.
  t.matrix = {{0, 3, 4, 9, 5, 0, 0, 9, 0, 0, 0, 9, 9, 9, 9, 9}};
  const Mat4f matrix = t.matrix;
  // Columns read elements 0, 4 and 8, then 1, 5 and 9, and so on. Column one is (0, 5, 0) and
  // becomes (0, 1, 0); columns two and three are (3, 0, 0) and (4, 0, 0), and both become (1, 0,
  // 0).
  t.AxesFromMatrixColumns();
  EXPECT_TRUE(Same({0, 1, 0}, t.xAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.yAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.zAxis));
  // Rows read elements 0 to 2, 4 to 6 and 8 to 10. (0, 3, 4) has length 5 and becomes (0, 0.6,
  // 0.8), while the zero row stays zero instead of becoming NaN.
  t.AxesFromMatrixRows();
  EXPECT_TRUE(Same({0, 0.6f, 0.8f}, t.xAxis));
  EXPECT_TRUE(Same({1, 0, 0}, t.yAxis));
  EXPECT_TRUE(Same({0, 0, 0}, t.zAxis));
  // Nothing else changes.
  EXPECT_TRUE(Same(matrix, t.matrix));
  EXPECT_TRUE(Same({1, 2, 3}, t.origin));
  EXPECT_TRUE(Same({4, 5, 6}, t.scale));
  EXPECT_TRUE(Same({0, 0, 1, 0}, t.rotation));
  EXPECT_TRUE(Same(9.0f, t.extra[0]));
}

// ---- names ------------------------------------------------------------------

TEST(NameStrings, LongNamesAreCutAtTheLastWholeCharacter) {
  NameString name;
  std::u16string ascii(400, u'a');
  name.SetWide(ascii.c_str());
  EXPECT_EQ(std::u16string(name.wide), std::u16string(259, u'a'));
  EXPECT_EQ(std::strlen(name.narrow), 259u);

  // A surrogate pair that would straddle the cut is dropped whole.
  std::u16string pairs = std::u16string(258, u'b') + u"\U0001F600" + u"c";
  // The 258 units of 'b' leave room for one more unit, but the emoji needs two, so the emoji and
  // the 'c' after it are lost.
  name.SetWide(pairs.c_str());
  EXPECT_EQ(std::u16string(name.wide), std::u16string(258, u'b'));

  // The narrow half holds whole characters within 259 bytes, whatever the
  // narrow encoding, and reads back as the start of the wide half.
  std::u16string accents(259, u'\u00e9');
  name.SetWide(accents.c_str());
  EXPECT_EQ(std::u16string(name.wide), accents);
  size_t bytes = std::strlen(name.narrow);
  EXPECT_LE(bytes, 259u);
  char16_t back[kNameCapacity];
  ASSERT_GT(plat::AnsiToUtf16(name.narrow, back, kNameCapacity), 0);
  std::u16string round(back);
  // In a two-byte narrow encoding only 129 of the 259 accented letters fit in 259 bytes, hence the
  // lower bound of 129.
  EXPECT_GE(round.size(), 129u);
  EXPECT_EQ(accents.compare(0, round.size(), round), 0);

  name.SetNarrow(std::string(300, 'n').c_str());
  EXPECT_EQ(std::strlen(name.narrow), 259u);
  EXPECT_EQ(std::u16string(name.wide), std::u16string(259, u'n'));

  // A null source empties both halves rather than leaving the previous name in place.
  name.SetWide(nullptr);
  ExpectName(name, "");
  name.SetNarrow(nullptr);
  ExpectName(name, "");
}

TEST(NameStrings, IndexedNames) {
  char16_t text[kNameCapacity];
  struct Case {
    int32_t n;
    const char* expected;
  } cases[] = {{0, "TVXMesh0"}, {7, "TVXMesh7"}, {42, "TVXMesh42"}, {2147483647, "TVXMesh2147483647"}};
  for (const Case& c : cases) {
    FormatIndexedName(text, u"TVXMesh", c.n);
    EXPECT_EQ(std::u16string(text), Wide(c.expected));
  }
}

}  // namespace
