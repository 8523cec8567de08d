#pragma once
// Writes imported observations as the NDBC CD-ROM archive layout that menu item 1
// reads: for every observation an A line (time and band count), a B line
// (meteorological and wave parameters), I lines (coefficients, three bands a
// line) and K lines (densities with more digits, five bands a line). Every field
// is numeric: a missing value is written as the marker the reader treats as
// missing, never as a blank (a blank reads as 0).
//
// The archive is written under a temporary name and renamed when it is complete,
// so that a failed import never leaves a file that looks whole.

#include <optional>
#include <string>

#include "core/notices.h"
#include "core/text_files.h"
#include "importers/ndbc_import_record.h"

namespace quellan {

/// The largest energy density the I and K fields hold, m^2/Hz.
inline constexpr float kArchiveMaxDensity = 999.999f;

/// `x` rounded to the nearest whole number, halves away from zero: std::lround
/// for |x| below 1e9, inline (the archive's fields round every value this way).
[[nodiscard]] long ArchiveRound(double x);

/// The wave parameters a B line carries.
struct NdbcArchiveWaves {
  float Hs = 0.0f;                  // significant wave height, m
  float Tm = 0.0f;                  // mean period, s
  float Tp = 0.0f;                  // peak period, s
  std::optional<float> direction;   // mean wave direction, degrees, coming from (empty: missing)
  bool from_spectrum = false;       // Hs was computed from the spectrum
};

/// The B line's waves: the meteorological Hs, Tm, Tp and direction where given;
/// a missing Hs takes all three from the spectrum (Hs = 4·sqrt(m0), Tm =
/// sqrt(m0/m2), Tp = 1/fp at the band of largest density), so that no real
/// height stands beside missing periods; a missing direction takes α1 of that
/// band. An empty spectrum gives 0 for all three.
[[nodiscard]] NdbcArchiveWaves ArchiveWavesOf(const NdbcImportRecord& record);

/// The lines of one observation, each ended by a newline, appended to `out`.
/// `anemometer_height` in metres must lie in 2.1..19.9 (empty: the reader's
/// default 5 m is written, for records without wind). Fails naming the record's
/// file, line and time when a value does not fit its field: a station beyond
/// five digits, more than 99 bands, a density above 999.999 m^2/Hz, a frequency
/// of 1 Hz or more.
void AppendArchiveRecord(std::string& out, const NdbcImportRecord& record, std::optional<float> anemometer_height);

/// An archive being written under a temporary name beside the output name.
class NdbcArchiveWriter {
 public:
  /// Creates the temporary file beside `output` (removed again unless Finish
  /// succeeds); a refusal ends the run naming the file.
  explicit NdbcArchiveWriter(std::string output) : pending_(std::move(output)) {}

  /// Writes one observation (see AppendArchiveRecord).
  void Write(const NdbcImportRecord& record, std::optional<float> anemometer_height);
  /// Writes the lines of one observation formatted by AppendArchiveRecord (taken: `lines` comes back empty).
  void WriteFormatted(std::string& lines);
  /// Flushes, closes and renames the temporary file to the output name.
  void Finish();

  [[nodiscard]] const std::string& temporary_name() const { return pending_.temporary_name(); }

 private:
  PendingOutputFile pending_;
  std::string lines_;  // reused buffer of one record's lines
};

}  // namespace quellan
