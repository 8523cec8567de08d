#pragma once
// Imports a CDIP netCDF wave file as a gauge file of 74-line blocks, the input
// of the CDIP converter: the good records (waveFlagPrimary 1) whose sample
// start lies in the window, in the file's order.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/notices.h"

namespace quellan {

/// One import, filled by the command line.
struct CdipImportJob {
  std::string input;           // the CDIP netCDF file (classic, 64-bit offset or netCDF-4), or an OPeNDAP URL
  std::string source_name;     // the input as the gauge file's labels name it (empty: `input`)
  std::string output;          // the gauge file; written under a temporary name, renamed when complete
  long long start = 0;         // yyyymmddhh, UTC: sample starts from this hour on are kept (0: from the first)
  long long end = 9999123123;  // yyyymmddhh, UTC: sample starts up to the end of this hour are kept
  std::function<void(std::size_t done, std::size_t total)> progress;  // records looked at so far; may be empty
};

/// What an import did.
struct CdipImportSummary {
  std::string input;                      // as in the job
  std::string output;                     // as in the job
  int source_bands = 0;                   // 64: written band for band; 100: redistributed onto 64
  long records_in_file = 0;               // length of waveTime
  long records_written = 0;               // blocks in the gauge file
  long outside_window = 0;                // records whose sample start lies outside the window
  std::map<int, long> skipped_by_flag;    // records in the window not written, by their waveFlagPrimary
  long zeroed_bands = 0;                  // bands of written records set to 0 for a band flag or a fill
  long missing_parameters = 0;            // written records with a fill Hs, Tp, Ta or Dp (written as 99 or 999)
  std::optional<long long> first_sample;  // seconds since 1970-01-01 UTC: sample start of the first record written
  std::optional<long long> last_sample;   // likewise of the last record written
};

/// Runs the import. Notices (no depth or position in the file, energy outside
/// the gauge layout's 0.0225-0.585 Hz, records out of time order) go to
/// `notices`. Ends the run (FatalError) naming the file and the variable for a
/// file it cannot read or refuses, an output that is the input, a window whose
/// start is after its end, or an output it cannot write; the output file is
/// then left as it was and the temporary file removed.
[[nodiscard]] CdipImportSummary ImportCdip(const CdipImportJob& job, NoticeSink& notices);

/// The summary as lines for the user, without leading blanks or newlines.
[[nodiscard]] std::vector<std::string> CdipImportSummaryLines(const CdipImportSummary& summary);

/// yyyy-mm-dd hh:mm of a sample start in seconds since 1970-01-01 UTC, to the nearest minute.
[[nodiscard]] std::string CdipSampleTimeText(long long seconds);

}  // namespace quellan
