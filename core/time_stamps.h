#pragma once
// The TimeStamp of every file: yy·1000000 + mm·10000 + dd·100 + hh, a two-digit
// year without century (a year 05 gives a seven-digit number); and the one home of
// the calendar: leap years, month lengths, days and seconds since 1970.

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

/// Whether a (four-digit) year is a leap year of the Gregorian calendar.
[[nodiscard]] constexpr bool IsLeapYear(long long year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/// Days in `month` (1..12) of `year`.
[[nodiscard]] constexpr int DaysInMonth(long long year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant,
/// "chrono-Compatible Low-Level Date Algorithms", days_from_civil).
[[nodiscard]] constexpr long long DaysSince1970(long long year, int month, int day) {
  const long long y = year - (month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

/// A date of the proleptic Gregorian calendar.
struct CivilDate {
  long long year = 1970;
  int month = 1;
  int day = 1;
};

/// The date `days` after 1970-01-01 (civil_from_days of the same paper).
[[nodiscard]] constexpr CivilDate DateOfDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

/// Rounds yy mm dd hh mn (a two-digit year) to the hour: minutes 30 to 59 count as the
/// next hour, rolling over the day, the month (yy below 50 being 20yy), the year and
/// the century (99 becomes 0). A month outside 1..12 is taken as 31 days long, so
/// that the rounding still ends in a stamp.
[[nodiscard]] constexpr StampParts RoundToHourRolling(int yy, int mm, int dd, int hh, int mn) {
  hh = hh + (mn + 30) / 60;
  if (hh > 23) {
    dd += 1;
    hh = 0;
    if (dd > (mm < 1 || mm > 12 ? 31 : DaysInMonth(FullYear(yy), mm))) {
      mm += 1;
      dd = 1;
      if (mm > 12) {
        yy += 1;
        mm = 1;
        if (yy > 99) yy = 0;
      }
    }
  }
  return {yy, mm, dd, hh};
}

/// Seconds from 1970-01-01 00:00 UTC to the hour of a TimeStamp.
[[nodiscard]] constexpr long long StampSeconds(int stamp) {
  const StampParts p = SplitTimeStamp(stamp);
  return (DaysSince1970(FullYear(p.yy), p.mm, p.dd) * 24 + p.hh) * 3600;
}

/// A time of day on a calendar date.
struct CalendarTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// The calendar time of seconds since 1970-01-01 00:00 UTC.
[[nodiscard]] constexpr CalendarTime CalendarOfSeconds(long long seconds) {
  const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const long long rest = seconds - days * 86400;
  const CivilDate date = DateOfDays(days);
  CalendarTime t;
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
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
