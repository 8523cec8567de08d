#pragma once
// NDBC's text data files: historical files, one quantity per station and year
// (or month), `{station}{letter}{year}.txt[.gz]` with w density, d α1, i α2,
// j r1, k r2 and h standard meteorological; realtime files of the last 45 days,
// newest first, `{station}.data_spec`, `.swdir`, `.swdir2`, `.swr1`, `.swr2` and
// `.txt`. Columns are found by their labels in the header, whatever the year's
// header form (`YY MM DD hh`, `YYYY MM DD hh`, `YYYY MM DD hh mm`,
// `#YY MM DD hh mm` with a second `#` line of units in meteorological files).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "importers/ndbc_import_record.h"
#include "importers/ndbc_line_reader.h"

namespace quellan {

/// The most bands of a spectrum the archive's band count holds.
inline constexpr size_t kMostArchiveBands = 99;

/// The quantity a file holds.
enum class NdbcFileKind {
  kDensity,         // w, .data_spec: energy density, m^2/Hz
  kAlpha1,          // d, .swdir: mean direction, degrees
  kAlpha2,          // i, .swdir2: principal direction, degrees
  kR1,              // j, .swr1: r1, hundredths or fractions
  kR2,              // k, .swr2: r2, hundredths or fractions
  kMeteorological,  // h, .txt: standard meteorological data
  kNetcdf,          // .nc: NDBC's netCDF spectra
  kPassedOver,      // .spec: the realtime spectral summary, which the archive does not need
};

/// What a file's name says.
struct NdbcFileName {
  NdbcFileKind kind = NdbcFileKind::kDensity;  // quantity
  std::string station;                         // as written, five characters
  bool realtime = false;                       // a 45-day realtime file, newest first
  std::string period;                          // historical: what follows the letter ("2019", "201908qc"); empty otherwise
};

/// Recognises a file by its name (a `.gz` ending aside), or where the name says
/// nothing by its header: the labels of a realtime file, those of a
/// meteorological file, a historical spectral header above values with decimals
/// (densities), a netCDF signature. A file of no known kind ends the run with a
/// line listing the names the importer reads.
[[nodiscard]] NdbcFileName ClassifyNdbcFile(const std::string& path);

/// The 47 bands of NDBC's current grid, Hz (0.0200-0.4850, not uniform), to
/// which a realtime frequency printed with three decimals is snapped.
[[nodiscard]] float SnapToNdbcGrid(float printed);

/// One row of a spectral file.
struct NdbcSpectralRow {
  NdbcClock time;                   // as printed
  std::int64_t minutes = 0;         // MinutesOf(time)
  long line = 0;                    // line of the row in its file
  long frequency_line = 0;          // line that gave its frequencies: the header, or the row itself
  std::vector<float> f;             // band frequencies, Hz
  std::vector<float> values;        // per band, in the file's unit
  std::vector<unsigned char> missing;  // per band: 1 where the file holds a missing marker
  size_t source = 0;                // the importer's number of the file it came from
};

/// A spectral file being read.
struct NdbcSpectralFile {
  NdbcLineReader reader;
  NdbcFileName name;
  std::vector<float> header_frequencies;  // historical: from the header line
  long header_line = 1;                   // the line that gave them
  bool has_minute = false;                // the time has a minute column
  bool has_separation = false;            // realtime density: a Sep_Freq column
};

/// Opens a spectral file and reads its header; a web page, an unknown header
/// or one whose frequencies do not read ends the run naming the file and line.
[[nodiscard]] NdbcSpectralFile OpenSpectralFile(const std::string& path, const NdbcFileName& name);

/// Reads the next row; false at the end. A field that is not a number, a wrong
/// count of values or an impossible time ends the run naming the line.
[[nodiscard]] bool ReadSpectralRow(NdbcSpectralFile& file, NdbcSpectralRow& row);

/// One row of a meteorological file.
struct NdbcMetRow {
  NdbcClock time;            // as printed
  std::int64_t minutes = 0;  // MinutesOf(time)
  long line = 0;             // line of the row in its file
  NdbcMeteorology values;    // missing markers and MM left empty
};

/// A meteorological file being read.
struct NdbcMetFile {
  NdbcLineReader reader;
  NdbcFileName name;
  bool has_minute = false;
  std::vector<int> column_of;  // per quantity (see the .cpp), the token index or -1
  std::vector<std::string> labels;  // the header's column labels
};

/// Opens a meteorological file and reads its header (and its line of units).
[[nodiscard]] NdbcMetFile OpenMetFile(const std::string& path, const NdbcFileName& name);

/// Reads the next row; false at the end.
[[nodiscard]] bool ReadMetRow(NdbcMetFile& file, NdbcMetRow& row);

}  // namespace quellan
