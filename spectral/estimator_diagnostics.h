#pragma once
// How an estimated directional distribution honours the buoy's own
// coefficients: its first and second moments against r1 and r2, its mean
// direction against α1, a second peak; per band, per record and over a run.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spectral/directional_estimators.h"
#include "spectral/full_plane_spectrum.h"

namespace quellan {

/// A band is diagnosed when it holds at least this share of its record's
/// largest density: the coefficients of bands far below the peak are noise.
inline constexpr float kDiagnosedShare = 0.01f;

/// A second local maximum counts as a peak from this share of the largest.
inline constexpr float kSecondPeakShare = 0.1f;

struct BandDiagnostics {
  float first_ratio = 0.0f;   // |∫ D e^(iθ) dθ| / r1
  float second_ratio = 0.0f;  // |∫ D e^(2iθ) dθ| / r2 (0 when r2 is 0)
  float departure = 0.0f;     // |arg ∫ D e^(iθ) dθ - α1|, degrees, 0..180
  bool two_peaks = false;     // a second local maximum of at least kSecondPeakShare of the first
};

/// The diagnostics of `density`, E times a distribution, against the band's coefficients.
[[nodiscard]] BandDiagnostics DiagnoseBand(const MemTables& tables, const MemBand& band, const DirectionRow& density);

/// One record's diagnostics.
struct RecordDiagnostics {
  int diagnosed = 0;                                   // bands diagnosed, their values in `bands`
  std::array<BandDiagnostics, kMaxSourceBands> bands{};
  float first_ratio = 0.0f;      // energy-weighted mean over the diagnosed bands
  float second_ratio = 0.0f;     // likewise
  float mean_departure = 0.0f;   // likewise, degrees
  float worst_departure = 0.0f;  // degrees
  int two_peaks = 0;             // diagnosed bands with two peaks
  int fallbacks = 0;             // bands of the record given the closed-form row
  int clipped = 0;               // bands with a negative part set to zero
  float energy = 0.0f;           // sum of E over every band, m^2/Hz
  float negative_energy = 0.0f;  // sum of E times the negative part clipped, m^2/Hz
};

/// The diagnostics of a record's estimated bands (at most kMaxSourceBands).
[[nodiscard]] RecordDiagnostics DiagnoseRecord(const MemTables& tables, std::span<const MemBand> bands,
                                               std::span<const DirectionRow> densities,
                                               std::span<const BandOutcome> outcomes);

/// The diagnostics over a run, in the order the records are written; memory
/// does not grow with the run (medians and percentiles from fine histograms).
class RunDiagnostics {
 public:
  explicit RunDiagnostics(DirectionalEstimator estimator);
  void Add(int stamp, const RecordDiagnostics& record);
  /// The lines of the run's summary.
  [[nodiscard]] std::vector<std::string> SummaryLines() const;

 private:
  DirectionalEstimator estimator_;
  long records_ = 0;
  long diagnosed_ = 0;
  long two_peaks_ = 0;
  long fallbacks_ = 0;
  long clipped_ = 0;
  double energy_ = 0.0;       // in double: a run adds millions of records' sums
  double negative_energy_ = 0.0;
  float worst_departure_ = 0.0f;
  int worst_stamp_ = 0;
  std::vector<std::uint32_t> first_ratio_;   // histograms
  std::vector<std::uint32_t> second_ratio_;
  std::vector<std::uint32_t> departure_;
};

}  // namespace quellan
