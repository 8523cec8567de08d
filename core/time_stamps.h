#pragma once
// The TimeStamp of every file: yy·1000000 + mm·10000 + dd·100 + hh, a two-digit
// year without century (a year 05 gives a seven-digit number).

#include <optional>
#include <string>

namespace quellan {

/// The parts of a TimeStamp.
struct StampParts {
  int yy = 0;  // year, two digits
  int mm = 0;  // month
  int dd = 0;  // day
  int hh = 0;  // hour
};

[[nodiscard]] constexpr int MakeTimeStamp(int yy, int mm, int dd, int hh) {
  return yy * 1000000 + mm * 10000 + dd * 100 + hh;
}

/// The parts by integer division.
[[nodiscard]] constexpr StampParts SplitTimeStamp(int stamp) {
  return {stamp / 1000000, stamp % 1000000 / 10000, stamp % 10000 / 100, stamp % 100};
}

/// The year of a two-digit year: 50 to 99 are 19yy, 00 to 49 are 20yy.
[[nodiscard]] constexpr int FullYear(int yy) { return yy < 50 ? 2000 + yy : 1900 + yy; }

/// Days from 1970-01-01 to the date (proleptic Gregorian; H. Hinnant's
/// days_from_civil, http://howardhinnant.github.io/date_algorithms.html).
[[nodiscard]] constexpr long long DaysSince1970(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<long long>(era) * 146097 + doe - 719468;
}

/// Seconds from 1970-01-01 00:00 UTC to the hour of a TimeStamp.
[[nodiscard]] constexpr long long StampSeconds(int stamp) {
  const StampParts p = SplitTimeStamp(stamp);
  return (DaysSince1970(FullYear(p.yy), p.mm, p.dd) * 24 + p.hh) * 3600;
}

/// A time of day on a calendar date, from seconds since 1970 (the inverse of
/// DaysSince1970, from the same source).
struct CalendarTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

[[nodiscard]] constexpr CalendarTime CalendarOfSeconds(long long seconds) {
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const long long rest = seconds - days * 86400;
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  CalendarTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

/// The stamps of the first and the last record of a file, as read.
struct StampRange {
  int first = 0;
  int last = 0;
};

/// The line of a run that wrote no record: `what` (the file's own words for a
/// record: "record", "spectrum"), the window and, when known, what the file holds:
/// "no record of x.arc lies in 19020700-19020800; x.arc holds 19020100-19022823".
[[nodiscard]] inline std::string NoRecordInWindow(const std::string& input, const std::string& what, int start,
                                                  int end, const std::optional<StampRange>& held) {
  std::string line = "no " + what + " of " + input + " lies in " + std::to_string(start) + "-" + std::to_string(end);
  if (held) line += "; " + input + " holds " + std::to_string(held->first) + "-" + std::to_string(held->last);
  return line;
}

}  // namespace quellan
