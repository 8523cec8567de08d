/*
 * Converts between calendar clocks and a signed count of minutes since 1970, so that time stamps
 * can be compared and joined as plain integers. Both directions run through a day count, and the
 * hour rounding works on the minutes alone.
 */
#include "importers/ndbc_import_record.h"

namespace quellan {
namespace {

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar
// (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms", days_from_civil).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  // Months are counted from March, so a leap day falls at the end of the year: 1 March gives 0, 1
  // January 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t MinutesOf(const NdbcClock& c) {
  return (DaysFromCivil(c.year, c.month, c.day) * 24 + c.hour) * 60 + c.minute;
}

NdbcClock ClockOf(std::int64_t minutes) {
  // Division truncates toward zero, so negatives are shifted to round down: minute -1 gives day -1
  // and minute 1439 of it, 23:59.
  std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  const int of_day = static_cast<int>(minutes - days * 1440);
  // civil_from_days of the same paper.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int doe = static_cast<int>(days - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  const int y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
  return {y, m, d, of_day / 60, of_day % 60};
}

std::int64_t RoundedHourOf(std::int64_t minutes) {
  const std::int64_t shifted = minutes + 30;
  // Minute -31 (23:29) shifts to -1 and gives hour -1, where plain division would give 0.
  return shifted >= 0 ? shifted / 60 : (shifted - 59) / 60;
}

}  // namespace quellan
