// The local time's calendar fields: each system's source of the platform
// layer reads them, local_time.cpp writes them as text. Not for use outside
// platform/.
#pragma once

namespace plat::detail {

struct CalendarTime {
  int weekday;  // 0 Sunday to 6 Saturday
  int month;    // 0 January to 11 December
  int day;      // 1 to 31
  int hour, minute, second;
  int year;  // e.g. 2026
};

// The local time now; false when the system cannot tell it.
bool ReadLocalTime(CalendarTime& out);

}  // namespace plat::detail
