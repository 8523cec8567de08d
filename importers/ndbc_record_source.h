#pragma once
// Where the import's spectra come from: the join of the text files, or a netCDF file.

#include <string>

#include "importers/ndbc_import_record.h"

namespace quellan {

/// What a source passed over.
struct NdbcSourceCounts {
  long missing_density = 0;     // whole density records missing (999.00, MM or fill)
  long missing_directions = 0;  // spectra without all four directional values of their stamp
  long bands_with_markers = 0;  // bands written with r = α = 0 for missing directional values
};

/// A time-ordered sequence of spectra, oldest first.
class NdbcRecordSource {
 public:
  virtual ~NdbcRecordSource() = default;
  /// The next spectrum (its `met` empty); false when there is none.
  virtual bool Next(NdbcImportRecord& record) = 0;
  /// The file being read, for progress lines and errors.
  [[nodiscard]] virtual const std::string& current_file() const = 0;
  /// The station the source itself names (empty when only file names do).
  [[nodiscard]] virtual std::string station() const { return {}; }

  NdbcSourceCounts counts;  // what was passed over so far
};

}  // namespace quellan
