#pragma once
// A period as users write it on the command line and in batch tables: a year
// (2019), a run of years (2018-2020), or two hours or days (2019010100-2019033123,
// 20190101-20190331: yyyymmddhh or yyyymmdd, UTC, both included).

#include <optional>
#include <string>

namespace quellan {

struct Period {
  int first_year = 0;
  int last_year = 0;
  long long start = 0;            // yyyymmddhh of its first hour
  long long end = 9999123123;     // yyyymmddhh of its last hour
  bool whole_years = true;        // given as years: no window inside them
};

/// The period `text`, or nothing with `problem` set to why not.
[[nodiscard]] std::optional<Period> ParsePeriod(const std::string& text, std::string& problem);

/// "" when `text` is a period, else why not (for CLI11's checks).
[[nodiscard]] std::string PeriodProblem(const std::string& text);

}  // namespace quellan
