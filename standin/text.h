// Text helpers of the stand-in host: exact UTF-8 and UTF-16 conversion for
// JSON and the terminal, and the system's narrow encoding for the host's
// 8-bit strings.
#pragma once

#include <string>

namespace standin {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string FromUtf8(const std::string& text);

// The system's narrow encoding (UTF-8 on POSIX, the ANSI code page on
// Windows); characters it cannot hold become its default character.
std::string ToNarrow(const std::u16string& text);
std::u16string FromNarrow(const std::string& text);

// Shows control characters in caret notation (U+0001 as "^A"), for the
// terminal.
std::string Printable(const std::string& utf8);

// ASCII case-insensitive equality.
bool EqualNoCase(const std::u16string& a, const std::u16string& b);

}  // namespace standin
