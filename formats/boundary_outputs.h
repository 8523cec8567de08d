#pragma once
// The model boundary files one run writes (SWAN, TPAR, WAVEWATCH III, CF netCDF),
// any combination: created together, each record handed to every writer in input
// order, finished together. The converters fill a BoundaryRecord per time on
// their workers (densities, parameters, the writers' bytes) and hand it over here.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/output_file.h"
#include "formats/boundary_spectra.h"
#include "formats/netcdf_spectrum_file.h"

namespace quellan {

/// What the command line asks of the model files.
struct BoundaryOutputOptions {
  std::string swan;    // SWAN 2-D spectral file; empty: none
  std::string tpar;    // SWAN TPAR file
  std::string ww3;     // WAVEWATCH III station file (needs the position)
  std::string netcdf;  // CF / wavespectra netCDF file
  int directions = 36;                   // output direction bins (36, 72 or 144)
  GeometricFrequencies ww3_frequencies;  // the WW3 grid; count 0: DefaultWw3Frequencies
  std::optional<float> latitude;         // degrees north, when given
  std::optional<float> longitude;        // degrees east, when given
};

/// The names `options` asks for, for the name checks before any file is created.
[[nodiscard]] std::vector<std::string> BoundaryOutputNames(const BoundaryOutputOptions& options);

/// Whether `options` asks for any model file.
[[nodiscard]] bool WantsBoundaryOutputs(const BoundaryOutputOptions& options);

/// Why a record was not handed to the writers.
enum class BoundaryWrite {
  kWritten,        // every writer has it
  kNotLater,       // its time is not after the last one written: left out and counted
  kOtherBands,     // its bands differ from the first record's: a model file holds one grid
};

class BoundaryOutputSet {
 public:
  BoundaryOutputSet() = default;
  /// Creates every file of `options` as outputs of `run` (a refusal ends the run
  /// naming it); `wind`: the records carry a wind, written where a format has room for it.
  BoundaryOutputSet(const BoundaryOutputOptions& options, bool wind, RunOutputs& run);

  [[nodiscard]] bool empty() const { return writers_.empty(); }
  /// The first file's name when the set wrote files and handed them no record (for
  /// the runs that refuse to end with an empty file); empty otherwise.
  [[nodiscard]] const std::string& EmptyFileName() const { return records_ == 0 ? first_name_ : no_name_; }
  /// Whether the set wrote files (it was made from options naming some).
  [[nodiscard]] bool Written() const { return !first_name_.empty(); }
  [[nodiscard]] int directions() const { return directions_; }

  /// Every writer's bytes of `record`, into `bytes` (one string a writer); any thread.
  void Format(const BoundaryRecord& record, std::vector<std::string>& bytes) const;

  /// Hands `record` to every writer in order, the headers of `grid` before the first.
  [[nodiscard]] BoundaryWrite Write(const BoundaryGrid& grid, const BoundaryRecord& record,
                                    std::vector<std::string>& bytes);

  /// Finishes every file (headers of `grid` first when no record came) and tells
  /// what was left out.
  void End(const BoundaryGrid& grid, NoticeSink& notices);

 private:
  std::vector<std::unique_ptr<BoundaryWriter>> writers_;
  int directions_ = 36;
  bool begun_ = false;
  std::vector<float> frequencies_;     // of the first record
  std::optional<long long> last_time_; // of the last record written
  long not_later_ = 0;                 // records left out for their time
  long records_ = 0;                   // records handed to the writers
  std::string first_name_;             // of the first file of the set
  std::string no_name_;
};

/// Fills `record` from a converter's going-to densities (m^2/Hz/rad, nf rows of
/// `from_bins`, bin k centred on (first_bin + sense k) 360 / from_bins degrees,
/// nautical): the coming-from densities on the set's directions into `density`,
/// their parameters, and the writers' bytes. Runs on any thread.
void FillBoundaryRecord(const BoundaryOutputSet& outputs, std::span<const float> frequencies,
                        std::span<const float> going_to, int from_bins, int first_bin, int sense,
                        std::vector<float>& density, BoundaryRecord& record, std::vector<std::string>& bytes);

}  // namespace quellan
