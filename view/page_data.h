#pragma once
// The plain data a page is drawn from: reduced time series on one time axis and the
// polar grids of the chosen spectrum records. Built by GatherPage, drawn by RenderPage.

#include <optional>
#include <string>
#include <vector>

#include "formats/estimator_diagnostics_file.h"
#include "formats/kelmarin_spectrum_reader.h"

namespace quellan {

/// Which side of the boundary a series describes.
enum class Plane {
  kFull,  // full plane: the buoy's or the station's own record (offshore)
  kHalf,  // half plane: what the converter built for the model boundary
};

/// The quantities a series may hold, in the order of the page's panels.
enum class Quantity {
  kHeight,         // significant wave height, m
  kPeakPeriod,     // s
  kMeanPeriod,     // s
  kDirection,      // mean wave direction, degrees, nautical, coming from
  kGridAngle,      // degrees from the grid's x-axis, counterclockwise, going to
  kWindSpeed,      // m/s (or the source's units)
  kWindDirection,  // degrees, as the file gives it
};
inline constexpr int kQuantityCount = 7;

/// One pixel column of a reduced series.
struct SeriesPoint {
  double hours = 0.0;  // start of the column, hours since 1970-01-01 00:00
  float min = 0.0f;    // smallest value in the column; NaN: the column holds only missing values (a gap)
  float max = 0.0f;    // largest value in the column; NaN with min
  bool gap_before = false;  // hours are missing between the previous point's records and this one's
};

/// Hours with no record where the file's own interval called for one.
struct TimeGap {
  double from = 0.0;  // hours since 1970 of the record before the gap
  double to = 0.0;    // of the record after it
};

struct Series {
  std::string file;                  // the file the values come from, as named on the command line
  Quantity quantity = Quantity::kHeight;
  Plane plane = Plane::kFull;
  std::vector<SeriesPoint> points;   // in time order, one per column that has any record
  std::vector<TimeGap> gaps;         // in time order, at most one ending in each column
  double interval_hours = 0.0;       // the file's own interval: the shortest step between its records (0: one record)
  long values = 0;                   // records with a value
  long missing = 0;                  // records with a missing marker, a field of asterisks or no time
};

/// The shared time axis of every series.
struct TimeAxis {
  double start_hours = 0.0;   // first column's start, hours since 1970-01-01 00:00
  double end_hours = 0.0;     // end of the last column
  double column_hours = 1.0;  // width of one column (a power of two hours)
};

/// One chosen record of a spectrum file.
struct PolarRecord {
  int stamp = 0;                         // TimeStamp yymmddhh (-1: unreadable)
  long line = 0;                         // line of its header in the file
  std::string reason;                    // why it was chosen: "highest sea", "first", "spaced", "asked"
  float wind_speed = 0.0f;               // m/s, as in the header (NaN: missing or unreadable)
  float wind_direction = 0.0f;           // degrees, as in the header (NaN: missing or unreadable)
  float peak_frequency = 0.0f;           // Hz, as in the header
  float height = 0.0f;                   // 4 sqrt(m0) of the densities, m
  std::vector<float> densities;          // m^2/Hz/rad, frequency after frequency (NaN: asterisks)
  std::vector<float> frequency_spectrum; // m^2/Hz, densities summed over direction times the direction step
  std::optional<EstimatorDiagnosticsRow> diagnostics;  // its row of the boundary's estimator diagnostics file
  std::string estimator;                 // the estimator of that file
};

/// One column of a time-frequency picture.
struct PictureColumn {
  double hours = 0.0;            // start of the column, hours since 1970-01-01 00:00
  std::vector<float> densities;  // per frequency the largest frequency-spectrum density in the column,
                                 // m^2/Hz; NaN: no readable value there
};

/// The frequency spectrum of every record of a file, reduced per column of the page's
/// time axis: what a long record looks like at a glance.
struct TimeFrequencyPicture {
  double column_hours = 1.0;
  double interval_hours = 0.0;         // the file's own interval: a column is drawn as wide, up to the next
  std::vector<PictureColumn> columns;  // in time order, one per column that has any dated record
};

/// The chosen records of one spectrum file on its frequency and direction grid.
struct PolarGrid {
  std::string file;                 // as named on the command line
  SpectrumFrame frame = SpectrumFrame::kModel;
  std::vector<float> frequencies;   // Hz
  std::vector<float> directions;    // degrees in the frame, file order
  std::string wind_frame;           // the frame of the headers' wind direction, as the page states it
  std::vector<PolarRecord> records; // in file order
  long record_count = 0;            // records in the file
  TimeFrequencyPicture picture;     // on the page's time axis
};

/// One input file as the page lists it.
struct FileSummary {
  std::string name;    // as named on the command line
  std::string layout;  // "Kelmarin spectrum file", "wave parameter file", ...
  long records = 0;    // records read
  int first_stamp = 0; // TimeStamp of the first record read (0: none)
  int last_stamp = 0;  // of the last
};

/// The files of one boundary: a conversion writes its files under one name with their
/// own extensions (sw.eng, sw.txt, sw.dat, sw.out), and no file names its station, so
/// files of one name are one boundary.
struct BoundarySet {
  std::string name;                       // the files' shared name without folder and extension
  std::vector<size_t> files;              // indexes into PageData::files
  std::optional<float> reduction_factor;  // mean half-plane over mean full-plane height
};

/// An estimator diagnostics file: the run's figures over its records (each drawn
/// record of the spectrum file of the same name, its companion, also gets its own row).
struct EstimatorRun {
  std::string file;                // as named on the command line
  std::string estimator;           // as the file names it
  long records = 0;                // rows read
  float first_ratio = 0.0f;        // mean over the records of their m1/r1
  float second_ratio = 0.0f;       // mean of their m2/r2
  float mean_departure = 0.0f;     // mean of their energy-weighted mean departures, degrees
  float worst_departure = 0.0f;    // the largest departure of any band, degrees
  int worst_stamp = 0;             // the record that holds it
  long two_peaks = 0;              // bands with two peaks, summed over the records
  long fallbacks = 0;              // bands given the closed form's row
  long clipped = 0;                // bands with negative density clipped
};

struct PageData {
  std::vector<FileSummary> files;
  std::vector<EstimatorRun> estimators;   // of the estimator diagnostics files, in page order
  TimeAxis axis;
  std::vector<Series> series;
  std::vector<PolarGrid> spectra;
  std::vector<BoundarySet> sets;          // in the order of their first file
  std::vector<std::string> notes;         // located notices of the readers, shown on the page
};

/// The boundary a file belongs to: its name without folder and extension ("sw" of
/// "runs/sw.eng"); a conversion writes every file of one boundary under one name.
[[nodiscard]] std::string SetName(const std::string& name);

/// "height", "peak period", ... as the page labels the quantity.
[[nodiscard]] const char* QuantityName(Quantity quantity);

/// "m", "s", "deg" or "m/s".
[[nodiscard]] const char* QuantityUnit(Quantity quantity);

}  // namespace quellan
