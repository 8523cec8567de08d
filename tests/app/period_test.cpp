/*
 * Checks how period texts are parsed, with one table of accepted forms and one of rejected texts.
 * Accepted texts must give their years and their first and last hour as yyyymmddhh numbers;
 * rejected ones must give an exact message.
 */
#include "app/period.h"

#include <gtest/gtest.h>

namespace quellan {
namespace {

TEST(PeriodTest, YearsDaysAndHoursGiveTheirFirstAndLastHour) {
  // A year or day opens at hour 00 and closes at hour 23, while an hour is taken as written:
  // 20200102 as an end gives 2020010223. Only the year forms count as whole years.
  const struct {
    const char* text;
    int first_year, last_year;
    long long start, end;
    bool whole_years;
  } cases[] = {
      {"2019", 2019, 2019, 2019010100, 2019123123, true},
      {"2017-2019", 2017, 2019, 2017010100, 2019123123, true},
      {"20191230-20200102", 2019, 2020, 2019123000, 2020010223, false},
      {"2020022900-2020030106", 2020, 2020, 2020022900, 2020030106, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::optional<Period> period = ParsePeriod(c.text, problem);
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(period) << problem;
    EXPECT_EQ(period->first_year, c.first_year);
    EXPECT_EQ(period->last_year, c.last_year);
    EXPECT_EQ(period->start, c.start);
    EXPECT_EQ(period->end, c.end);
    EXPECT_EQ(period->whole_years, c.whole_years);
  }
}

TEST(PeriodTest, WhatIsNoPeriodIsSaid) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"19", "\"19\" is not a year (yyyy), a day (yyyymmdd) or an hour (yyyymmddhh)"},
      {"2019-20", "\"2019-20\" mixes forms: write YYYY-YYYY, yyyymmdd-yyyymmdd or yyyymmddhh-yyyymmddhh"},
      {"2020-2019", "\"2020-2019\" ends before it begins"},
      {"20190229", "\"20190229\" has no such day in its month"},
      {"2019013124", "\"2019013124\" has no hour 00-23"},
      {"20191301", "\"20191301\" has no month 01-12"},
      {"1969", "\"1969\" is not a year from 1970 to 2100"},
      {"realtime", "\"realtime\" is not a year (yyyy), a day (yyyymmdd) or an hour (yyyymmddhh)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeriodProblem(c.text), c.problem);
  }
}

}  // namespace
}  // namespace quellan
