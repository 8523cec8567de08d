// The streaming parts of a page: time on the axis, series reduced per column, and the
// records kept while a spectrum file goes by.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "view/record_picker.h"
#include "view/time_series.h"

namespace quellan {
namespace {

TEST(TimeAxisTest, StampsToHours) {
  // Expected hours from `date -ud <date> +%s` / 3600.
  struct Case {
    int stamp;
    std::optional<double> hours;
  };
  const Case cases[] = {
      {95010100, 219144.0},     // 1995-01-01 00h
      {5123121, 315573.0},      // 2005-12-31 21h: a seven-digit stamp
      {8052702, 336626.0},      // 2008-05-27 02h: its leading zero lost as a number
      {49123123, 701279.0},     // 2049-12-31 23h: years below 50 are 20yy
      {50010100, -175320.0},    // 1950-01-01 00h, before 1970
      {1995010100, 219144.0},   // a four-digit year
      {96022912, 229332.0},     // 1996-02-29 12h, a leap day
      {95022912, std::nullopt}, // no 29 February in 1995
      {95130100, std::nullopt}, // month 13
      {95010124, std::nullopt}, // hour 24
      {-1, std::nullopt},       // a stamp that was asterisks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(StampHours(c.stamp), c.hours);
  }
  EXPECT_EQ(DateText(315573.0), "2005-12-31 21:00");
  EXPECT_EQ(DateText(336626.0), "2008-05-27 02:00");
}

TEST(SeriesReducerTest, TenYearsStayWithinTheColumnsAndKeepTheirExtremes) {
  SeriesReducer reducer;
  float smallest = 1e9f;
  float largest = -1e9f;
  const long hours = 87600;
  for (long h = 0; h < hours; ++h) {
    const float value = 2.0f + std::sin(static_cast<float>(h) * 0.01f) + static_cast<float>(h % 97) * 0.001f;
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
    AddToSeries(reducer, 219144.0 + static_cast<double>(h), h % 1000 == 500 ? std::nanf("") : value);
    ASSERT_LE(reducer.columns.size(), static_cast<size_t>(kReadingColumns));
  }
  EXPECT_EQ(reducer.values, hours - 88);
  EXPECT_EQ(reducer.missing, 88);

  const TimeAxis axis = CommonAxis({&reducer});
  EXPECT_LE((axis.end_hours - axis.start_hours) / axis.column_hours, kAxisColumns);
  EXPECT_LE(axis.start_hours, 219144.0);
  EXPECT_GE(axis.end_hours, 219144.0 + static_cast<double>(hours));
  const std::vector<SeriesPoint> points = SeriesPoints(reducer);
  float seen_min = 1e9f;
  float seen_max = -1e9f;
  for (const SeriesPoint& p : points) {
    ASSERT_FALSE(std::isnan(p.min));  // a lone missing hour no longer fills a whole column
    seen_min = std::min(seen_min, p.min);
    seen_max = std::max(seen_max, p.max);
  }
  EXPECT_EQ(seen_min, smallest);
  EXPECT_EQ(seen_max, largest);
}

TEST(SeriesReducerTest, MissingValuesAloneInAColumnAreAGap) {
  SeriesReducer a;
  SeriesReducer b;
  for (int h = 0; h < 6; ++h) AddToSeries(a, 100.0 + h, h == 2 || h == 3 ? std::nanf("") : static_cast<float>(h));
  AddToSeries(b, 90.0, 1.0f);
  const TimeAxis axis = CommonAxis({&a, &b});
  EXPECT_EQ(axis.start_hours, 90.0);
  EXPECT_EQ(axis.end_hours, 106.0);
  const std::vector<SeriesPoint> points = SeriesPoints(a);
  ASSERT_EQ(points.size(), 6u);
  EXPECT_TRUE(std::isnan(points[2].min));
  EXPECT_TRUE(std::isnan(points[3].max));
  EXPECT_EQ(points[4].min, 4.0f);
}

// Offers `count` records of height 1, 9 at `peak`, `first_height` first; each carries its
// height as its one density, which every picked record must still hold.
TEST(PictureReducerTest, TenYearsKeepEachFrequencysLargestPerColumn) {
  PictureReducer reducer;
  const long hours = 87600;
  for (long h = 0; h < hours; ++h) {
    const float v = static_cast<float>(h % 100);
    // The second frequency unreadable except in one record.
    AddToPicture(reducer, 219144.0 + static_cast<double>(h), {v, h == 40000 ? 7.0f : std::nanf("")});
    ASSERT_LE(reducer.columns.size(), static_cast<size_t>(kReadingColumns));
  }
  WidenPicture(reducer, 128.0);
  const TimeFrequencyPicture picture = PictureOf(reducer);
  EXPECT_EQ(picture.column_hours, 128.0);
  size_t readable = 0;
  for (const PictureColumn& column : picture.columns) {
    ASSERT_EQ(column.densities.size(), 2u);
    readable += std::isnan(column.densities[1]) ? 0 : 1;
  }
  EXPECT_EQ(readable, 1u);
  // Every column of 128 h, the partial first and last included, holds an h % 100 of 99.
  for (const PictureColumn& column : picture.columns) EXPECT_EQ(column.densities[0], 99.0f) << column.hours;
}

TEST(SeriesReducerTest, HoursMissingBeyondTheFilesIntervalAreGaps) {
  struct Case {
    const char* name;
    std::vector<double> hours;           // of the records, from 0
    std::vector<std::pair<double, double>> gaps;
  };
  const Case cases[] = {
      // 41010 on 8-9 Feb 2019: hourly at hh:40, then 7 hours without a record.
      {"hourly", {0.6667, 1.6667, 2.6667, 10.6667, 11.6667}, {{2.6667, 10.6667}}},
      {"three-hourly", {0, 3, 6, 9, 12}, {}},
      {"three-hourly with a day missing", {0, 3, 6, 30, 33}, {{6, 30}}},
      {"out of order", {0, 1, 2, 1, 3}, {}},
      {"one record", {5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesReducer reducer;
    for (double h : c.hours) AddToSeries(reducer, 1000.0 + h, 1.0f);
    const std::vector<TimeGap> gaps = SeriesGaps(reducer);
    ASSERT_EQ(gaps.size(), c.gaps.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_NEAR(gaps[i].from, 1000.0 + c.gaps[i].first, 1e-9);
      EXPECT_NEAR(gaps[i].to, 1000.0 + c.gaps[i].second, 1e-9);
    }
    // The line breaks before the first point after each gap, and only there.
    size_t breaks = 0;
    for (const SeriesPoint& point : SeriesPoints(reducer)) breaks += point.gap_before ? 1 : 0;
    EXPECT_EQ(breaks, c.gaps.size());
  }
  // Widened to columns of 16 h, the gap keeps its hours.
  SeriesReducer wide;
  for (double h : cases[0].hours) AddToSeries(wide, 1000.0 + h, 1.0f);
  WidenColumns(wide, 16.0);
  ASSERT_EQ(SeriesGaps(wide).size(), 1u);
  EXPECT_NEAR(SeriesGaps(wide)[0].to - SeriesGaps(wide)[0].from, 8.0, 1e-9);
}

std::vector<PolarRecord> Pick(RecordPicker picker, long count, long peak, float first_height = 1.0f) {
  for (long i = 0; i < count; ++i) {
    const float height = i == peak ? 9.0f : i == 0 ? first_height : 1.0f;
    const int stamp = static_cast<int>(i);
    if (!WantsNext(picker, stamp, height)) {
      PassRecord(picker, stamp);
      continue;
    }
    PolarRecord record;
    record.stamp = stamp;
    record.height = height;
    record.densities = {height};
    OfferRecord(picker, record);
  }
  std::vector<PolarRecord> picked = PickedRecords(picker);
  for (const PolarRecord& record : picked) EXPECT_EQ(record.densities.size(), 1u) << record.stamp;
  return picked;
}

TEST(RecordPickerTest, HighestSeaFirstAndEvenlySpaced) {
  struct Case {
    long count, peak;
    long values_per_record;
    size_t spaced;  // the evenly spaced records kept, the first included
    long stride;    // their spacing
  };
  const Case cases[] = {
      {1, 0, 1050, 1, 1},         // one record: first and highest at once
      {48, 47, 1050, 48, 1},      // every record fits
      {49, 10, 1050, 25, 2},      // one too many halves them (between half the limit and the limit)
      {87600, 51234, 1050, 43, 2048},
      {87600, 51234, 64 * 144, 11, 8192},  // the full 2-D grid keeps fewer, to stay a few MB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<PolarRecord> picked = Pick(MakeRecordPicker({}, c.values_per_record), c.count, c.peak);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.front().stamp, 0);
    size_t spaced = 0;
    size_t highest = 0;
    for (size_t i = 0; i < picked.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(picked[i - 1].stamp, picked[i].stamp);
      }
      if (picked[i].reason == "highest sea") {
        ++highest;
        EXPECT_EQ(picked[i].stamp, c.peak);
      }
      if (picked[i].stamp % c.stride == 0) ++spaced;
    }
    EXPECT_EQ(highest, 1u);
    EXPECT_EQ(spaced, c.spaced);
    EXPECT_LE(picked.size(), c.spaced + 1);
  }
}

TEST(RecordPickerTest, AnUnknownHeightIsNeverTheHighestSea) {
  // 49 records halve the spaced ones while the first, of no height, is kept: it stays
  // whole and the highest sea is the highest known one.
  const std::vector<PolarRecord> picked = Pick(MakeRecordPicker({}, 1050), 49, -1, std::nanf(""));
  EXPECT_EQ(picked.front().reason, "first");
  EXPECT_EQ(std::count_if(picked.begin(), picked.end(), [](const PolarRecord& r) { return r.reason == "highest sea"; }),
            1);
}

TEST(RecordPickerTest, AskedStampsOnly) {
  RecordPicker picker = MakeRecordPicker({7, 3, 99}, 1050);
  const std::vector<PolarRecord> picked = Pick(picker, 20, 5);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].stamp, 3);
  EXPECT_EQ(picked[1].stamp, 7);
  EXPECT_EQ(picked[0].reason, "asked");
  RecordPicker again = MakeRecordPicker({7, 99}, 1050);
  for (int i = 0; i < 10; ++i) {
    if (WantsNext(again, i, 1.0f)) {
      PolarRecord record;
      record.stamp = i;
      OfferRecord(again, std::move(record));
    } else {
      PassRecord(again, i);
    }
  }
  EXPECT_EQ(MissingAsked(again), std::vector<int>{99});
}

}  // namespace
}  // namespace quellan
