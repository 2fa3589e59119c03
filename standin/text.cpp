/*
 * Converts text between UTF-16, UTF-8 and the system's narrow encoding, and also renders control
 * bytes visibly and compares strings ignoring ASCII case. ToUtf8 and FromUtf8 read one code point
 * at a time through the two file-local decoders and then encode it in the other form. The decoders
 * advance a caller-owned index and return U+FFFD for malformed input, so the encoders never see a
 * surrogate. ToNarrow and FromNarrow pass the work to the platform layer through sized buffers.
 */
#include "standin/text.h"

#include <vector>

#include "platform/platform.h"

namespace standin {

namespace {

// Reads one code point at s[i] and moves i past the units it used. A valid pair such as D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
char32_t DecodeUtf16(const std::u16string& s, size_t& i) {
  char32_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF) {
    // A high surrogate with no low surrogate after it consumes only itself, so the unit that
    // follows is decoded on its own.
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
    return 0xFFFD;
  }
  // A low surrogate with no high surrogate before it cannot be part of a pair and also becomes
  // U+FFFD.
  if (u >= 0xDC00 && u <= 0xDFFF) return 0xFFFD;
  return u;
}

// On any error, i has moved only past the lead byte, so decoding picks up again at the next byte
// and each stray byte gives its own U+FFFD.
char32_t DecodeUtf8(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = 0;
  char32_t cp = 0, min = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
    min = 0x10000;
  } else
    return 0xFFFD;
  // A sequence cut off by the end of the string is rejected before any continuation byte is read.
  if (i + size_t(extra) > s.size()) return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    if ((byte(i + size_t(k)) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
  }
  // Rejects overlong forms (C0 80 gives 0, below the minimum of 0x80), values above U+10FFFF (F4
  // 90 80 80) and encoded surrogates (ED A0 80).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  // i moves past the continuation bytes only on success.
  i += size_t(extra);
  return cp;
}

}  // namespace

// U+00E9 becomes C3 A9, and U+FFFD from a lone surrogate becomes EF BF BD through the three-byte
// branch. The reserve is only a lower bound on the output size.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf16(text, i);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    if (cp < 0x10000) {
      out += char16_t(cp);
    } else {
      // Splits a supplementary code point back into a pair: U+1F600 minus 0x10000 is 0xF600,
      // giving D83D DE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

std::string ToNarrow(const std::u16string& text) {
  // At most four bytes per UTF-16 unit in any narrow encoding the systems use.
  std::vector<char> out(text.size() * 4 + 1);
  // A zero return from the platform call is treated as failure and gives an empty string. The
  // result is read up to the first NUL in the buffer.
  if (plat::Utf16ToAnsi(text.c_str(), out.data(), int(out.size())) == 0) return std::string();
  return std::string(out.data());
}

std::u16string FromNarrow(const std::string& text) {
  // Holds one UTF-16 unit per input byte plus the terminator.
  std::vector<char16_t> out(text.size() + 1);
  if (plat::AnsiToUtf16(text.c_str(), out.data(), int(out.size())) == 0) return std::u16string();
  return std::u16string(out.data());
}

std::string Printable(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += '^';
      // Adding 0x40 maps 0x01 to 'A' and 0x1B to '['. DEL is shown as "^?". Bytes from 0x80 up
      // pass through unchanged, so multi-byte UTF-8 stays intact.
      out += char(u == 0x7F ? '?' : u + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only a to z are folded, by subtracting 32 ('b' 0x62 becomes 'B' 0x42). All other units,
    // including non-ASCII letters, must match exactly.
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace standin
