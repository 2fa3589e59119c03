// Names and node placements.
#include "model/record_types.h"

#include <cstring>

#include "maths/vector_math.h"
#include "platform/platform.h"

// Counts up to 259 units; when the text goes on past them and unit 258 is a high surrogate (0xD800
// to 0xDBFF), only 258 are kept, so no half pair ends the name.
void CopyWideName(char16_t (&destination)[kNameCapacity], const char16_t* text) {
  int n = 0;
  if (text) {
    while (n < kNameCapacity - 1 && text[n]) ++n;
    // A cut between the two halves of a surrogate pair drops the first half.
    if (n == kNameCapacity - 1 && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    // memmove, not memcpy: callers such as SetWide may pass the destination itself as text.
    std::memmove(destination, text, sizeof(char16_t) * size_t(n));
  }
  destination[n] = 0;
}

void NameString::SetWide(const char16_t* text) {
  CopyWideName(wide, text);
  plat::Utf16ToAnsiPrefix(wide, narrow, kNameCapacity);
}

void NameString::SetNarrow(const char* text) {
  size_t n = 0;
  if (text) {
    while (n < kNameCapacity - 1 && text[n]) ++n;
    std::memmove(narrow, text, n);
  }
  narrow[n] = 0;
  // A failed conversion (result 0) empties both halves so that they never disagree.
  if (plat::AnsiToUtf16(narrow, wide, kNameCapacity) == 0) {
    wide[0] = 0;
    narrow[0] = 0;
  }
}

void FormatIndexedName(char16_t (&destination)[kNameCapacity], const char16_t* prefix, int32_t n) {
  char16_t text[kNameCapacity];
  int length = 0;
  // The prefix is capped at 248 units, leaving 12 for a sign, up to 10 digits and the terminator.
  // The prefix must not be null.
  while (prefix[length] && length < kNameCapacity - 12) {
    text[length] = prefix[length];
    ++length;
  }
  // Widened to 64 bits so that negating -2147483648 cannot overflow.
  int64_t value = n;
  if (value < 0) {
    text[length++] = u'-';
    value = -value;
  }
  char16_t digits[12];
  int count = 0;
  // Digits are collected lowest first and reversed below; the do-while makes 0 give "0", and -305
  // yields "-305".
  do {
    digits[count++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) text[length++] = digits[--count];
  text[length] = 0;
  CopyWideName(destination, text);
}

void NodeTransform::Reset() {
  xAxis = {1, 0, 0};
  yAxis = {0, 1, 0};
  zAxis = {0, 0, 1};
  origin = {0, 0, 0};
  scale = {1, 1, 1};
  matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  rotation = {0, 0, 0, 1};
  extra[0] = extra[1] = extra[2] = 0;
}

namespace {

Vec3f Normalized(const Vec3f& v) {
  Vec3f out;
  Vec3Normalize(v, out);
  return out;
}

}  // namespace

void NodeTransform::AxesFromMatrixColumns() {
  const Mat4f m = matrix;
  xAxis = Normalized({m.m[0], m.m[4], m.m[8]});
  yAxis = Normalized({m.m[1], m.m[5], m.m[9]});
  zAxis = Normalized({m.m[2], m.m[6], m.m[10]});
}

void NodeTransform::AxesFromMatrixRows() {
  const float* e = matrix.m;
  xAxis = Normalized({e[0], e[1], e[2]});
  yAxis = Normalized({e[4], e[5], e[6]});
  zAxis = Normalized({e[8], e[9], e[10]});
}
