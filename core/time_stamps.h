#pragma once
// The TimeStamp of every file: yy·1000000 + mm·10000 + dd·100 + hh, a two-digit
// year without century (a year 05 gives a seven-digit number).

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

}  // namespace quellan
