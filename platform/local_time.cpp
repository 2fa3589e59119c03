// The local time as text, alike on every system.
#include <cstdio>

#include "local_time.h"
#include "platform.h"

namespace plat {

int LocalTimeText(char16_t* out, int capacity) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // 25 units hold the 24 characters and the terminator.
  if (!out || capacity < 25) return 0;
  detail::CalendarTime t{};
  if (!detail::ReadLocalTime(t)) return 0;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[t.weekday % 7], kMonths[t.month % 12],
                        t.day, t.hour, t.minute, t.second, t.year);
  // Any other length, such as a year past 9999 giving 25 characters, returns 0 with out untouched.
  if (n != 24) return 0;
  // The loop copies the terminator too; every character is ASCII, so widening each byte gives the
  // UTF-16 text.
  for (int i = 0; i <= n; ++i) out[i] = char16_t(text[i]);
  return n;
}

}  // namespace plat
