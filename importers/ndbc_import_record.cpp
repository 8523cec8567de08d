/*
 * Converts between UTC clock times and counts since 1970, rounding down so that times before 1970
 * also come out right.
 */
#include "importers/ndbc_import_record.h"

#include "core/time_stamps.h"

namespace quellan {
std::int64_t MinutesOf(const NdbcClock& c) {
  return (DaysSince1970(c.year, c.month, c.day) * 24 + c.hour) * 60 + c.minute;
}

NdbcClock ClockOf(std::int64_t minutes) {
  // Integer division cuts toward zero, hence the shift: minute -1 gives day -1 and 23:59.
  std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  const int of_day = static_cast<int>(minutes - days * 1440);
  const CivilDate date = DateOfDays(days);
  return {static_cast<int>(date.year), date.month, date.day, of_day / 60, of_day % 60};
}

std::int64_t RoundedHourOf(std::int64_t minutes) {
  const std::int64_t shifted = minutes + 30;
  return shifted >= 0 ? shifted / 60 : (shifted - 59) / 60;
}

}  // namespace quellan
