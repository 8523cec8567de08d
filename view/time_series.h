#pragma once
// Time on the page's axis, and the streaming reduction of a series to the smallest and
// largest value per column: memory stays flat however long the file is.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "view/page_data.h"

namespace quellan {

/// Hours since 1970-01-01 00:00 of year, month, day and hour (a fraction allowed); a
/// two-digit year 50-99 is 19yy, 0-49 20yy. Empty when it is no date.
[[nodiscard]] std::optional<double> DateHours(int year, int month, int day, double hour);

/// The same for a TimeStamp yymmddhh, or yyyymmddhh when it has ten digits.
[[nodiscard]] std::optional<double> StampHours(int stamp);

/// "1995-01-31 06:00" for hours since 1970 (whole hours).
[[nodiscard]] std::string DateText(double hours);

/// The most columns a series keeps while it is read, and the most the axis draws.
inline constexpr int kReadingColumns = 1600;
inline constexpr int kAxisColumns = 800;

struct ColumnRange {
  float min = 0.0f;
  float max = 0.0f;
  bool any_value = false;  // false: only missing values fell here
  double step_from = 0.0;  // the longest step between records that ends in this column: its start,
  double step = 0.0;       // and its length in hours
};

/// A series being gathered: columns of `column_hours`, doubled whenever more than
/// kReadingColumns are in use, so that memory does not grow with the file.
struct SeriesReducer {
  double column_hours = 1.0;
  std::map<long long, ColumnRange> columns;  // by column index floor(hours / column_hours)
  long values = 0;
  long missing = 0;
  std::optional<double> first_hours;  // the time of the first timed record
  std::optional<double> last_hours;   // the latest time of a record so far
  double shortest_step = 0.0;         // between records in time, the file's own interval (0: none yet)
  bool in_time_order = true;          // no record came before the latest one so far
};

/// Adds one record: a value, or NaN for a missing one (it makes a gap unless its
/// column holds values too).
void AddToSeries(SeriesReducer& reducer, double hours, float value);

/// Adds the records of `later`, gathered apart from those of `into` and following them in
/// the file, as if they had been added to `into` one by one. Both must be in time order
/// (in_time_order, and `later` from the latest time of `into` on) for that to hold; the
/// result says whether they are.
void MergeSeries(SeriesReducer& into, SeriesReducer later);

/// Counts a record that has no time; it cannot be placed.
void AddUntimed(SeriesReducer& reducer);

/// Widens the columns (by doubling) until they are at least `column_hours` wide.
void WidenColumns(SeriesReducer& reducer, double column_hours);

/// The time-frequency picture of a spectrum file being gathered: the same columns as
/// a SeriesReducer, each holding per frequency the largest density that fell in it.
struct PictureReducer {
  double column_hours = 1.0;
  std::map<long long, std::vector<float>> columns;
};

/// Adds one record's frequency spectrum (NaN where unreadable).
void AddToPicture(PictureReducer& reducer, double hours, const std::vector<float>& frequency_spectrum);

/// Widens the columns (by doubling) until they are at least `column_hours` wide.
void WidenPicture(PictureReducer& reducer, double column_hours);

/// Adds the records of `later`, gathered apart and following those of `into`, as if
/// they had been added one by one.
void MergePicture(PictureReducer& into, PictureReducer later);

/// The picture on its present columns.
[[nodiscard]] TimeFrequencyPicture PictureOf(const PictureReducer& reducer);

/// The axis over every reducer: columns widened until the whole span fits kAxisColumns.
/// The reducers are widened to it.
[[nodiscard]] TimeAxis CommonAxis(std::vector<SeriesReducer*> reducers);

/// The points of a reducer on its present columns, each marked when hours are missing
/// before it: a step between records longer than the file's own interval.
[[nodiscard]] std::vector<SeriesPoint> SeriesPoints(const SeriesReducer& reducer);

/// The gaps of missing hours, one at most ending in each column (the longest).
[[nodiscard]] std::vector<TimeGap> SeriesGaps(const SeriesReducer& reducer);

}  // namespace quellan
