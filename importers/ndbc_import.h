#pragma once
// The NDBC import: a station's data files (historical and realtime text files,
// gzipped or not, or NDBC's netCDF spectra) joined on their time stamps into
// observations and written as the archive layout that menu item 1 reads.
//
// Each spectrum needs the density and all four directional quantities of its
// stamp; a spectrum without them is dropped and counted. Of two spectra that
// fall in the same archive hour (minutes 30-59 count as the next hour) the
// later is kept. The meteorological values of a spectrum come from the row of
// the same stamp, else from the nearest row of its hour. Files of one kind are
// read as one time-ordered stream, so memory stays flat in the number of years.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/notices.h"
#include "importers/ndbc_import_record.h"

namespace quellan {

/// How far an import has come, for a progress line.
struct NdbcImportProgress {
  long records_written = 0;  // observations written so far
  std::string input;         // the density (or netCDF) file being read
};

/// One import run, filled by the command line.
struct NdbcImportJob {
  std::vector<std::string> inputs;          // data files of one station, in any order
  std::string output;                       // the archive file to write
  std::optional<float> anemometer_height;   // m above the sea; required with a meteorological file
  std::function<void(const NdbcImportProgress&)> progress;  // called every few thousand records (may be empty)
};

/// The unit a file of r1 or r2 was read in.
struct NdbcRUnit {
  std::string file;         // as given
  bool hundredths = false;  // true: integers 1-100 divided by 100; false: fractions
  long values = 0;          // non-zero values of the file, markers aside
  long above_one = 0;       // of them, those above 1: hundredths when they are most
};

/// What an import did, as data.
struct NdbcImportSummary {
  std::string output;                       // the archive written
  int station = 0;                          // five-digit station number
  long records_written = 0;                 // observations in the archive
  long dropped_missing_directions = 0;      // spectra without all four directional values of their stamp
  long dropped_duplicate_hour = 0;          // earlier spectra of an hour (or of a stamp) that also has a later one
  long repeated_directional_rows = 0;       // directional rows of a stamp given twice: the earlier passed over
  long overlapping_rows = 0;                // rows of overlapping files not later than the rows before them
  long joined_to_meteorology = 0;           // records given values by a meteorological row of their hour
  long dropped_missing_density = 0;         // whole density records of 999.00 (or MM)
  long heights_from_spectrum = 0;           // records whose Hs, Tm, Tp are 4·sqrt(m0), sqrt(m0/m2), 1/fp
  long bands_with_markers = 0;              // bands whose directional values were missing (written r = α = 0)
  long meteorological_rows = 0;             // rows read from meteorological files
  std::optional<NdbcClock> first;           // time of the first record written
  std::optional<NdbcClock> last;            // time of the last record written
  std::vector<std::vector<float>> grids;    // the distinct band grids written, Hz, in order of appearance
  std::vector<NdbcRUnit> r_units;           // per r1 and r2 file
};

/// True when the file's name makes it a meteorological file (h or realtime .txt),
/// which needs the anemometer height.
[[nodiscard]] bool IsNdbcMeteorologicalFile(const std::string& path);

/// Runs the import. Errors end the run with `file:line: what` (FatalError) and
/// leave no output file: a file of no known kind, files of several stations or
/// an alphanumeric station (the archive holds five digits), a missing density or
/// directional kind, a meteorological file without the anemometer height, a web
/// page, a cut gzip stream, a field that is not a number, frequencies that
/// disagree between files, a value beyond the archive's fields. Warnings (a
/// missing directional value beside a non-zero density) go to `notices`.
NdbcImportSummary ImportNdbc(const NdbcImportJob& job, NoticeSink& notices);

/// The summary as lines for standard output.
[[nodiscard]] std::vector<std::string> NdbcSummaryLines(const NdbcImportSummary& summary);

}  // namespace quellan
