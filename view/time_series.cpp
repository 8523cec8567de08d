/*
 * Reduces timed values and frequency spectra to columns of equal width in time, so that long files
 * stay small enough to draw. A column's index is its start divided by the width; when the columns
 * pass a limit the width doubles and neighbours merge, keeping the extremes. Reducers filled from
 * successive parts of a series can be merged in order. CommonAxis then brings several series to
 * one width, which has to happen before SeriesPoints is read if they are to line up.
 */
#include "view/time_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/time_stamps.h"

namespace quellan {
namespace {

// Rounds down, not toward zero, so that times before hour 0 get columns of their own: with a width
// of 1, -0.5 falls in column -1, not 0.
long long ColumnOf(double hours, double column_hours) {
  return static_cast<long long>(std::floor(hours / column_hours));
}

// A step is a gap when it exceeds the file's interval by more than rounding: records at
// hh:40 of an hourly file are an hour apart in float hours to a few microseconds.
bool IsGap(const ColumnRange& column, double interval) { return interval > 0.0 && column.step > interval + 1e-3; }

void Merge(ColumnRange& into, const ColumnRange& from) {
  // The step is merged before the test for values, because a column whose values are all NaN can
  // still hold the step that marks a gap.
  if (from.step > into.step) {
    into.step = from.step;
    into.step_from = from.step_from;
  }
  if (!from.any_value) return;
  // The first value replaces min and max outright, as they hold no reading until any_value is set.
  if (!into.any_value) {
    into.min = from.min;
    into.max = from.max;
    into.any_value = true;
    return;
  }
  into.min = std::min(into.min, from.min);
  into.max = std::max(into.max, from.max);
}

// Per frequency the larger; a NaN gives way to any value.
void MergeLargest(std::vector<float>& into, const std::vector<float>& from) {
  if (into.empty()) {
    into = from;
    return;
  }
  for (size_t f = 0; f < into.size() && f < from.size(); ++f) {
    // A comparison with NaN is false, so a NaN in from never replaces a number.
    if (std::isnan(into[f]) || from[f] > into[f]) into[f] = from[f];
  }
}

}  // namespace

std::optional<double> DateHours(int year, int month, int day, double hour) {
  // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950. Years from 100 to 999 are
  // refused below.
  long long full_year = year;
  if (year >= 0 && year < 50) full_year = 2000 + year;
  else if (year >= 50 && year < 100) full_year = 1900 + year;
  if (full_year < 1000 || month < 1 || month > 12) return std::nullopt;
  // The hour test is a negated range so that a NaN hour is refused too.
  if (day < 1 || day > DaysInMonth(full_year, month) || !(hour >= 0.0 && hour < 24.0)) return std::nullopt;
  return static_cast<double>(DaysSince1970(full_year, month, day)) * 24.0 + hour;
}

std::optional<double> StampHours(int stamp) {
  if (stamp < 0) return std::nullopt;
  // A ten-digit stamp keeps a four-digit year in its leading digits.
  const StampParts parts = SplitTimeStamp(stamp);
  if (stamp >= 100000000 && parts.yy < 1000) return std::nullopt;
  return DateHours(parts.yy, parts.mm, parts.dd, static_cast<double>(parts.hh));
}

std::string DateText(double hours) {
  const long long whole = static_cast<long long>(std::floor(hours));
  // Division rounds toward zero, so negative hours are shifted first to round down: hour -1 gives
  // day -1 and 23:00, and -24 gives day -1 and 00:00.
  const long long days = whole >= 0 ? whole / 24 : (whole - 23) / 24;
  const CivilDate date = DateOfDays(days);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:00", date.year, date.month, date.day, whole - days * 24);
  return text;
}

void AddToSeries(SeriesReducer& reducer, double hours, float value) {
  // Taken even for a NaN value, so its time still has a column and can end a step. The reference
  // is valid only until WidenColumns replaces the map, which is why that comes last.
  ColumnRange& column = reducer.columns[ColumnOf(hours, reducer.column_hours)];
  // Steps run from the latest record so far: one out of time order or at the same time makes none.
  if (!reducer.first_hours) reducer.first_hours = hours;
  if (reducer.last_hours && hours < *reducer.last_hours) reducer.in_time_order = false;
  if (reducer.last_hours && hours > *reducer.last_hours) {
    const double step = hours - *reducer.last_hours;
    // A shortest step of 0.0 means none has been seen yet; real steps are above 0 here.
    if (reducer.shortest_step == 0.0 || step < reducer.shortest_step) reducer.shortest_step = step;
    // The column where a step ends keeps only its longest one, together with the time it started
    // from.
    if (step > column.step) {
      column.step = step;
      column.step_from = *reducer.last_hours;
    }
  }
  if (!reducer.last_hours || hours > *reducer.last_hours) reducer.last_hours = hours;
  if (std::isnan(value)) {
    ++reducer.missing;
  } else {
    ++reducer.values;
    Merge(column, {value, value, true});
  }
  if (reducer.columns.size() > static_cast<size_t>(kReadingColumns)) {
    WidenColumns(reducer, reducer.column_hours * 2.0);
  }
}

void AddUntimed(SeriesReducer& reducer) { ++reducer.missing; }

void MergeSeries(SeriesReducer& into, SeriesReducer later) {
  // Both reducers must have started from the same width: doubling then brings them to equal
  // widths, and an index means the same time in both.
  const double width = std::max(into.column_hours, later.column_hours);
  WidenColumns(into, width);
  WidenColumns(later, width);
  for (const auto& [index, range] : later.columns) Merge(into.columns[index], range);
  // The step from the latest record before `later` to its first.
  if (into.last_hours && later.first_hours) {
    if (*later.first_hours < *into.last_hours) into.in_time_order = false;
    if (*later.first_hours > *into.last_hours) {
      // Neither reducer saw this step, as the first record of later had no predecessor there. If
      // into ends at hour 10 and later starts at 16, the column of hour 16 gets a step of 6 from
      // 10, as AddToSeries would have filed it.
      const double step = *later.first_hours - *into.last_hours;
      if (into.shortest_step == 0.0 || step < into.shortest_step) into.shortest_step = step;
      ColumnRange& column = into.columns[ColumnOf(*later.first_hours, width)];
      if (step > column.step) {
        column.step = step;
        column.step_from = *into.last_hours;
      }
    }
  }
  if (later.shortest_step > 0.0 && (into.shortest_step == 0.0 || later.shortest_step < into.shortest_step)) {
    into.shortest_step = later.shortest_step;
  }
  into.values += later.values;
  into.missing += later.missing;
  into.in_time_order = into.in_time_order && later.in_time_order;
  if (!into.first_hours) into.first_hours = later.first_hours;
  if (later.last_hours && (!into.last_hours || *later.last_hours > *into.last_hours)) into.last_hours = later.last_hours;
  // As one reducer would have widened on the way: records in time order only ever add columns.
  while (into.columns.size() > static_cast<size_t>(kReadingColumns)) WidenColumns(into, into.column_hours * 2.0);
}

void WidenColumns(SeriesReducer& reducer, double column_hours) {
  if (reducer.column_hours >= column_hours) return;
  double width = reducer.column_hours;
  while (width < column_hours) width *= 2.0;
  std::map<long long, ColumnRange> wider;
  for (const auto& [index, range] : reducer.columns) {
    const double start = static_cast<double>(index) * reducer.column_hours;
    // Doubling keeps the column bounds aligned, so an old column falls whole into one new column:
    // from width 1 to 2, columns 4 and 5 both go to 2, and -3 goes to -2.
    Merge(wider[ColumnOf(start, width)], range);
  }
  reducer.columns = std::move(wider);
  reducer.column_hours = width;
}

TimeAxis CommonAxis(std::vector<SeriesReducer*> reducers) {
  TimeAxis axis;
  bool any = false;
  double first = 0.0;
  double last = 0.0;
  for (const SeriesReducer* reducer : reducers) {
    axis.column_hours = std::max(axis.column_hours, reducer->column_hours);
    if (reducer->columns.empty()) continue;
    const double start = static_cast<double>(reducer->columns.begin()->first) * reducer->column_hours;
    // The end is exclusive, one column past the start of the last.
    const double end = static_cast<double>(reducer->columns.rbegin()->first + 1) * reducer->column_hours;
    first = any ? std::min(first, start) : start;
    last = any ? std::max(last, end) : end;
    any = true;
  }
  if (!any) return axis;
  auto span_columns = [&] {
    // The small subtraction keeps an end that lies on a column bound from counting one more: 0 to
    // 48 at width 1 is 48 columns, not 49.
    return static_cast<double>(ColumnOf(last - 1e-9, axis.column_hours) - ColumnOf(first, axis.column_hours) + 1);
  };
  while (span_columns() > kAxisColumns) axis.column_hours *= 2.0;
  for (SeriesReducer* reducer : reducers) WidenColumns(*reducer, axis.column_hours);
  // The axis is rounded outward to whole columns: 5 to 14 at width 4 becomes 4 to 16.
  axis.start_hours = static_cast<double>(ColumnOf(first, axis.column_hours)) * axis.column_hours;
  axis.end_hours = static_cast<double>(ColumnOf(last - 1e-9, axis.column_hours) + 1) * axis.column_hours;
  return axis;
}

std::vector<SeriesPoint> SeriesPoints(const SeriesReducer& reducer) {
  std::vector<SeriesPoint> points;
  points.reserve(reducer.columns.size());
  for (const auto& [index, range] : reducer.columns) {
    const double start = static_cast<double>(index) * reducer.column_hours;
    // Judged against the shortest step of the whole series, so the answer is final only once all
    // values are added and merged.
    const bool gap = IsGap(range, reducer.shortest_step);
    // A column without a value still yields a point, with NaN for both ends of its range.
    if (range.any_value) points.push_back({start, range.min, range.max, gap});
    else points.push_back({start, std::nanf(""), std::nanf(""), gap});
  }
  return points;
}

std::vector<TimeGap> SeriesGaps(const SeriesReducer& reducer) {
  std::vector<TimeGap> gaps;
  for (const auto& [index, range] : reducer.columns) {
    // At most one gap per column comes out, the longest ending there: a step of 6 from hour 10 in
    // an hourly file gives 10 to 16.
    if (IsGap(range, reducer.shortest_step)) gaps.push_back({range.step_from, range.step_from + range.step});
  }
  return gaps;
}

}  // namespace quellan

namespace quellan {

void AddToPicture(PictureReducer& reducer, double hours, const std::vector<float>& frequency_spectrum) {
  // Keeping the largest density per frequency lets a short peak survive however wide the columns
  // become.
  MergeLargest(reducer.columns[ColumnOf(hours, reducer.column_hours)], frequency_spectrum);
  if (reducer.columns.size() > static_cast<size_t>(kReadingColumns)) WidenPicture(reducer, reducer.column_hours * 2.0);
}

void WidenPicture(PictureReducer& reducer, double column_hours) {
  if (reducer.column_hours >= column_hours) return;
  double width = reducer.column_hours;
  while (width < column_hours) width *= 2.0;
  std::map<long long, std::vector<float>> wider;
  for (const auto& [index, densities] : reducer.columns) {
    // The start of the old column picks the new one, as in WidenColumns, so pictures and series of
    // equal width share their column bounds.
    MergeLargest(wider[ColumnOf(static_cast<double>(index) * reducer.column_hours, width)], densities);
  }
  reducer.columns = std::move(wider);
  reducer.column_hours = width;
}

void MergePicture(PictureReducer& into, PictureReducer later) {
  const double width = std::max(into.column_hours, later.column_hours);
  WidenPicture(into, width);
  WidenPicture(later, width);
  for (const auto& [index, densities] : later.columns) MergeLargest(into.columns[index], densities);
  while (into.columns.size() > static_cast<size_t>(kReadingColumns)) WidenPicture(into, into.column_hours * 2.0);
}

TimeFrequencyPicture PictureOf(const PictureReducer& reducer) {
  TimeFrequencyPicture picture;
  picture.column_hours = reducer.column_hours;
  for (const auto& [index, densities] : reducer.columns) {
    // Columns come out in time order from the map; times without a spectrum have no column, so
    // starts may jump by more than one width.
    picture.columns.push_back({static_cast<double>(index) * reducer.column_hours, densities});
  }
  return picture;
}

}  // namespace quellan
