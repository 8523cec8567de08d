/*
 * Measures how well estimated rows reproduce the coefficients they came from, in three stages.
 * Each band's row is reduced to five sums and its largest bin, which give the moment ratios, the
 * direction error and the peak count. A record then averages these by energy over its stronger
 * bands, and a run adds each record to fixed-size histograms and totals. The summary lines read
 * medians and percentiles back from those histograms, so they are accurate to about one bin step.
 */
#include "spectral/estimator_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/angles.h"
#include "spectral/vector_math.h"

#if defined(__x86_64__)
#include "spectral/expf_avx2.h"
#endif

namespace quellan {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The histograms: ratios 0 to 2 in steps of 0.0001, departures 0 to 180
// degrees in steps of 0.001; the last bin of each takes everything beyond.
constexpr float kRatioStep = 1e-4f;
// 2 / 0.0001 = 20000 regular bins and one more, index 20000, for values of 2 and above.
constexpr size_t kRatioBins = 20001;
constexpr float kDepartureStep = 1e-3f;
constexpr size_t kDepartureBins = 180001;

// A departure of 12.3456 gives 12345.6 and lands in bin 12345. Infinite and NaN values go to the
// last bin and negative ones to bin 0; both cases are settled before the cast, because converting
// an out-of-range float to an integer is undefined.
void Count(std::vector<std::uint32_t>& histogram, float value, float step) {
  const float at = value / step;
  const size_t last = histogram.size() - 1;
  const size_t bin = at >= static_cast<float>(last) || !std::isfinite(at) ? last : static_cast<size_t>(std::max(at, 0.0f));
  histogram[bin] += 1;
}

// The value below which `share` of the counted values lie, as the centre of its bin.
float Quantile(const std::vector<std::uint32_t>& histogram, float step, long total, float share) {
  if (total == 0) return 0.0f;
  // With 200 values and a share of 0.5 this is 100: the scan stops at the first bin where the
  // running count reaches 100. `total` must be the number of values counted into this histogram.
  const double wanted = static_cast<double>(share) * static_cast<double>(total);
  double below = 0.0;
  for (size_t bin = 0; bin < histogram.size(); ++bin) {
    below += histogram[bin];
    if (below >= wanted) return (static_cast<float>(bin) + 0.5f) * step;
  }
  return static_cast<float>(histogram.size()) * step;
}

// A peak of a circular row: above the bin before it, not below the bin after,
// and at least `least`. Branch-free over the inner bins.
int PeaksOf(const DirectionRow& density, float least) {
  const size_t n = density.size();
  // The strict test on one side and the loose one on the other count a flat top once: in 1, 3, 3,
  // 1 only the first 3 passes. A constant row has no peak.
  const auto peak = [least](float before, float at, float after) {
    return static_cast<int>(at > before) & static_cast<int>(at >= after) & static_cast<int>(at >= least);
  };
  // The first and last bins are neighbours on the circle, so they are tested apart from the loop,
  // which would otherwise index outside the row.
  int peaks = peak(density[n - 1], density[0], density[1]) + peak(density[n - 2], density[n - 1], density[0]);
  for (size_t i = 1; i + 1 < n; ++i) peaks += peak(density[i - 1], density[i], density[i + 1]);
  return peaks;
}

// ∫ D cos θ, ∫ D sin θ, ∫ D cos 2θ, ∫ D sin 2θ and ∫ D (without the bin
// width) into totals, in eight interleaved partial sums added from the first;
// returns the largest bin.
constexpr size_t kLanes = 8;

// Bins are read eight at a time without a remainder loop, so the row length must be a multiple of
// kLanes; 144 bins make 18 rounds.
float ScalarSums(const MemTables& tables, const DirectionRow& density, float totals[5]) {
  float sums[5][kLanes] = {};
  float largest = 0.0f;
  for (size_t i = 0; i < density.size(); i += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) {
      const float v = density[i + l];
      largest = largest > v ? largest : v;  // as _mm256_max_ps, NaN included
      sums[0][l] += v * tables.cos1[i + l];
      sums[1][l] += v * tables.sin1[i + l];
      sums[2][l] += v * tables.cos2[i + l];
      sums[3][l] += v * tables.sin2[i + l];
      sums[4][l] += v;
    }
  }
  // Float addition depends on its order, so the lanes are joined from lane 0 upwards here and in
  // VectorSums alike.
  for (size_t k = 0; k < 5; ++k) {
    totals[k] = 0.0f;
    for (size_t l = 0; l < kLanes; ++l) totals[k] += sums[k][l];
  }
  return largest;
}

#if defined(__x86_64__)

// The same eight bins to a vector: the same bits.
QUELLAN_AVX2_FMA float VectorSums(const MemTables& tables, const DirectionRow& density, float totals[5]) {
  const float* rows[4] = {tables.cos1.data(), tables.sin1.data(), tables.cos2.data(), tables.sin2.data()};
  __m256 sums[5];
  for (__m256& sum : sums) sum = _mm256_setzero_ps();
  __m256 largest = _mm256_setzero_ps();
  for (size_t i = 0; i < density.size(); i += kLanes) {
    const __m256 v = _mm256_loadu_ps(density.data() + i);
    largest = _mm256_max_ps(largest, v);
    // Multiply and add stay separate steps: a fused one rounds once instead of twice and could
    // differ from ScalarSums in the last bit.
    for (size_t k = 0; k < 4; ++k) sums[k] = _mm256_add_ps(sums[k], _mm256_mul_ps(v, _mm256_loadu_ps(rows[k] + i)));
    sums[4] = _mm256_add_ps(sums[4], v);
  }
  // _mm256_store_ps needs a 32-byte aligned address.
  alignas(32) float lanes[kLanes];
  for (size_t k = 0; k < 5; ++k) {
    _mm256_store_ps(lanes, sums[k]);
    totals[k] = 0.0f;
    for (size_t l = 0; l < kLanes; ++l) totals[k] += lanes[l];
  }
  _mm256_store_ps(lanes, largest);
  return *std::max_element(lanes, lanes + kLanes);
}

#else

// Lets DiagnoseBand call the same name on every platform.
float VectorSums(const MemTables& tables, const DirectionRow& density, float totals[5]) {
  return ScalarSums(tables, density, totals);
}

#endif

// Text beyond 199 characters is cut, not written past the buffer. The values pass through C
// varargs, so each must match its specifier: a long needs %ld.
std::string Format(const char* format, auto... values) {
  char line[200];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

}  // namespace

BandDiagnostics DiagnoseBand(const MemTables& tables, const MemBand& band, const DirectionRow& density) {
  float totals[5];
  float largest = 0.0f;
  // Checked at run time, since VectorSums holds AVX2 instructions that not every x86-64 CPU can
  // execute.
  if (VectorMathUsable()) {
    largest = VectorSums(tables, density, totals);
  } else {
    largest = ScalarSums(tables, density, totals);
  }
  const auto [c1, s1, c2, s2, total] = totals;
  BandDiagnostics d;
  // Written as a negation so that a NaN sum also leaves here, with the zero defaults.
  if (!(total > 0.0f)) return d;
  // Dividing by the row's own sum takes out E and the bin width at once.
  const float m1 = std::hypot(c1, s1) / total;
  const float m2 = std::hypot(c2, s2) / total;
  const float r1 = std::hypot(band.a1, band.b1);
  const float r2 = std::hypot(band.a2, band.b2);
  // Sums of 3 and 4 over a total of 10 give a moment of 0.5; against a1 = 0.3 and b1 = 0.4, whose
  // length is 0.5, the ratio is 1. A zero length gives 0 instead of a division by zero.
  d.first_ratio = r1 > 0.0f ? m1 / r1 : 0.0f;
  d.second_ratio = r2 > 0.0f ? m2 / r2 : 0.0f;
  // Both angles lie within -180 to 180 degrees, so their difference can reach 360. Directions of
  // 170 and -170 differ by 340, which the next step folds to 20.
  float departure = std::fabs(std::atan2(s1, c1) - std::atan2(band.b1, band.a1)) * kDegreesPerRadian;
  if (departure > 180.0f) departure = 360.0f - departure;
  d.departure = departure;
  // The threshold comes from the same unnormalised row, so E cancels out of the comparison.
  d.two_peaks = PeaksOf(density, kSecondPeakShare * largest) >= 2;
  return d;
}

RecordDiagnostics DiagnoseRecord(const MemTables& tables, std::span<const MemBand> bands,
                                 std::span<const DirectionRow> densities, std::span<const BandOutcome> outcomes) {
  RecordDiagnostics r;
  float peak = 0.0f;
  // The threshold below needs the record's peak before any band is judged. A NaN energy compares
  // false in std::max and leaves the peak as it was.
  for (const MemBand& b : bands) peak = std::max(peak, b.E);
  float weight = 0.0f;
  for (size_t k = 0; k < bands.size() && k < static_cast<size_t>(kMaxSourceBands); ++k) {
    const MemBand& b = bands[k];
    const BandOutcome& outcome = outcomes[k];
    // Counted ahead of the skip below, so these two totals include bands too weak to be diagnosed.
    r.fallbacks += outcome.fallback ? 1 : 0;
    r.clipped += outcome.negative > 0.0f ? 1 : 0;
    if (std::isfinite(b.E)) {
      r.energy += b.E;
      r.negative_energy += b.E * outcome.negative;
    }
    // The negated tests also drop NaN. With a peak of 50, bands under 0.5 are skipped; a band
    // whose a1 and b1 are both zero has no mean direction to compare.
    if (!(b.E > 0.0f) || b.E < kDiagnosedShare * peak || !(std::hypot(b.a1, b.b1) > 0.0f)) continue;
    const BandDiagnostics d = DiagnoseBand(tables, b, densities[k]);
    // `diagnosed` is both the count and the next free slot, so the stored bands are contiguous and
    // RunDiagnostics::Add can read just the first `diagnosed` entries.
    r.bands[static_cast<size_t>(r.diagnosed++)] = d;
    weight += b.E;
    r.first_ratio += b.E * d.first_ratio;
    r.second_ratio += b.E * d.second_ratio;
    r.mean_departure += b.E * d.departure;
    r.worst_departure = std::max(r.worst_departure, d.departure);
    r.two_peaks += d.two_peaks ? 1 : 0;
  }
  // Energies 3 and 1 with ratios 1 and 0.6 give 3.6 / 4 = 0.9. Without a diagnosed band the means
  // stay 0.
  if (weight > 0.0f) {
    r.first_ratio /= weight;
    r.second_ratio /= weight;
    r.mean_departure /= weight;
  }
  return r;
}

// The histograms get their full size, zero-filled, here; Count relies on them not being empty.
RunDiagnostics::RunDiagnostics(DirectionalEstimator estimator)
    : estimator_(estimator), first_ratio_(kRatioBins), second_ratio_(kRatioBins), departure_(kDepartureBins) {}

void RunDiagnostics::Add(int stamp, const RecordDiagnostics& record) {
  records_ += 1;
  fallbacks_ += record.fallbacks;
  clipped_ += record.clipped;
  two_peaks_ += record.two_peaks;
  diagnosed_ += record.diagnosed;
  energy_ += static_cast<double>(record.energy);
  negative_energy_ += static_cast<double>(record.negative_energy);
  // Each diagnosed band adds one count to all three histograms, which keeps diagnosed_ equal to
  // the total of each, as Quantile requires.
  for (int k = 0; k < record.diagnosed; ++k) {
    const BandDiagnostics& d = record.bands[static_cast<size_t>(k)];
    Count(first_ratio_, d.first_ratio, kRatioStep);
    Count(second_ratio_, d.second_ratio, kRatioStep);
    Count(departure_, d.departure, kDepartureStep);
  }
  // The strict comparison keeps the earliest stamp when a later record equals the worst departure.
  if (record.worst_departure > worst_departure_) {
    worst_departure_ = record.worst_departure;
    worst_stamp_ = stamp;
  }
}

std::vector<std::string> RunDiagnostics::SummaryLines() const {
  if (records_ == 0) return {"", "Directional estimator: " + std::string(NameOf(estimator_)) + " (no spectrum estimated)"};
  // Widened to double for %f. With no band diagnosed, Quantile returns 0 and the lines still
  // print.
  const auto q = [this](const std::vector<std::uint32_t>& h, float step, float share) {
    return static_cast<double>(Quantile(h, step, diagnosed_, share));
  };
  const std::string name(NameOf(estimator_));
  std::vector<std::string> lines = {
      "",
      "Directional estimator: " + name,
      Format("  bands diagnosed (at least %.0f %% of their record's peak density): %ld", 100.0 * static_cast<double>(kDiagnosedShare),
             diagnosed_),
      Format("  first moment / r1:  median %.3f, 5-95 %%: %.3f-%.3f", q(first_ratio_, kRatioStep, 0.5f),
             q(first_ratio_, kRatioStep, 0.05f), q(first_ratio_, kRatioStep, 0.95f)),
      Format("  second moment / r2: median %.3f, 5-95 %%: %.3f-%.3f", q(second_ratio_, kRatioStep, 0.5f),
             q(second_ratio_, kRatioStep, 0.05f), q(second_ratio_, kRatioStep, 0.95f)),
      Format("  mean direction - alpha1: median %.2f deg, 95 %%: %.2f deg, worst %.2f deg (at %d)",
             q(departure_, kDepartureStep, 0.5f), q(departure_, kDepartureStep, 0.95f),
             static_cast<double>(worst_departure_), worst_stamp_),
      Format("  two peaks: %ld bands", two_peaks_),
  };
  const bool fourier =
      estimator_ == DirectionalEstimator::kFourier || estimator_ == DirectionalEstimator::kFourierWeighted;
  if (fourier) {
    // The share is of the energy of all bands, diagnosed or not, and is 0 when the run holds no
    // energy.
    const double share = energy_ > 0.0 ? 100.0 * negative_energy_ / energy_ : 0.0;
    lines.push_back(Format("  negative density clipped: %ld bands, %.3f %% of the energy", clipped_, share));
  }
  // These two estimators report their fallbacks even when there are none; the others only when
  // some occurred.
  if (estimator_ == DirectionalEstimator::kLygreKrogstad || estimator_ == DirectionalEstimator::kExactMem ||
      fallbacks_ > 0) {
    lines.push_back(Format("  fallbacks to the closed form: %ld bands", fallbacks_));
  }
  return lines;
}

}  // namespace quellan
