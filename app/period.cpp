/*
 * Turns a period's text into two inclusive yyyymmddhh numbers, or into a sentence saying why it is
 * not one. ParsePeriod splits at the first dash and hands each side to HourOf, which widens a year
 * or day to its first hour on the left and its last on the right. PeriodProblem runs the same
 * parse and keeps only the message, so both accept the same texts.
 */
#include "app/period.h"

#include <vector>

namespace quellan {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// yyyy, yyyymmdd or yyyymmddhh as yyyymmddhh: the first hour of it, or the last when `last`.
std::optional<long long> HourOf(const std::string& text, bool last, std::string& problem) {
  const auto refuse = [&](const std::string& why) -> std::optional<long long> {
    problem = "\"" + text + "\" " + why;
    return std::nullopt;
  };
  // Checking digits and length first keeps the std::stoi and std::stoll calls below from throwing:
  // they see only digits, ten at most.
  if (!AllDigits(text) || (text.size() != 4 && text.size() != 8 && text.size() != 10)) {
    return refuse("is not a year (yyyy), a day (yyyymmdd) or an hour (yyyymmddhh)");
  }
  const int year = std::stoi(text.substr(0, 4));
  if (year < 1970 || year > 2100) return refuse("is not a year from 1970 to 2100");
  // 2019 gives 2019010100, or 2019123123 when `last`. The LL matters, as these values do not fit a
  // 32-bit int.
  if (text.size() == 4) return year * 1000000LL + (last ? 123123 : 10100);
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return refuse("has no month 01-12");
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = month == 2 && !leap ? 28 : kDays[month - 1];
  if (day < 1 || day > days) return refuse("has no such day in its month");
  // `last` affects only the shorter forms; a typed hour replaces this default on either side.
  int hour = last ? 23 : 0;
  if (text.size() == 10) {
    hour = std::stoi(text.substr(8, 2));
    if (hour > 23) return refuse("has no hour 00-23");
  }
  return std::stoll(text.substr(0, 8)) * 100 + hour;
}

}  // namespace

std::optional<Period> ParsePeriod(const std::string& text, std::string& problem) {
  const std::size_t dash = text.find('-');
  const std::string from = text.substr(0, dash);
  // Without a dash the text is both ends, so 20190101 runs from 2019010100 to 2019010123. A second
  // dash stays in `to` and is refused by the length or digit check.
  const std::string to = dash == std::string::npos ? from : text.substr(dash + 1);
  if (from.size() != to.size()) {
    problem = "\"" + text + "\" mixes forms: write YYYY-YYYY, yyyymmdd-yyyymmdd or yyyymmddhh-yyyymmddhh";
    return std::nullopt;
  }
  const std::optional<long long> start = HourOf(from, false, problem);
  if (!start) return std::nullopt;
  const std::optional<long long> end = HourOf(to, true, problem);
  if (!end) return std::nullopt;
  // Equal ends pass, so a single hour is a valid period.
  if (*start > *end) {
    problem = "\"" + text + "\" ends before it begins";
    return std::nullopt;
  }
  Period period;
  period.first_year = static_cast<int>(*start / 1000000);
  period.last_year = static_cast<int>(*end / 1000000);
  period.start = *start;
  period.end = *end;
  period.whole_years = from.size() == 4;
  return period;
}

std::string PeriodProblem(const std::string& text) {
  std::string problem;
  return ParsePeriod(text, problem) ? "" : problem;
}

}  // namespace quellan
