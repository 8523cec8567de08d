#pragma once
// The directional estimators a buoy run may choose: today's closed-form maximum
// entropy estimate (the default), Lygre and Krogstad's maximum-entropy closed
// form, the exact maximum-entropy solution and the Fourier series, plain and
// weighted. Each fills the same 144 bins, normalised on them (sum × bin width
// = 1) and times the band's energy, so every file downstream takes any of them.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "spectral/mem_estimator.h"

namespace quellan {

enum class DirectionalEstimator { kClosedForm, kLygreKrogstad, kExactMem, kFourier, kFourierWeighted };

struct DirectionalEstimatorName {
  std::string_view name;
  DirectionalEstimator estimator;
};

/// The names of the command line, the default first.
inline constexpr std::array<DirectionalEstimatorName, 5> kDirectionalEstimatorNames = {{
    {"closed-form", DirectionalEstimator::kClosedForm},
    {"lygre-krogstad", DirectionalEstimator::kLygreKrogstad},
    {"exact-mem", DirectionalEstimator::kExactMem},
    {"fourier", DirectionalEstimator::kFourier},
    {"fourier-weighted", DirectionalEstimator::kFourierWeighted},
}};

[[nodiscard]] std::string_view NameOf(DirectionalEstimator estimator);

/// The exact maximum-entropy solution stops when each of its four moments is
/// within this of the buoy's: a float sum over 144 bins cannot promise much
/// less than 1e-6, so the iteration aims at half of it.
inline constexpr float kExactMemTolerance = 1e-5f;

/// ... or after this many Newton steps, when the band takes the closed-form row.
inline constexpr int kExactMemMaxIterations = 50;

/// What an estimator did with one band.
struct BandOutcome {
  bool fallback = false;   // the estimator has no distribution here: the row is the closed form's
  float negative = 0.0f;   // Fourier forms: the integral of the negative part, clipped (share of the band's energy)
};

/// Lygre and Krogstad's distribution of a1, b1, a2, b2 into `distribution`
/// (integrating to 1 on the bins); false, and nothing written, where |c1| ≥ 1
/// or |φ2| ≥ 1 (or the closed form is not finite).
[[nodiscard]] bool LygreKrogstadDistribution(const MemTables& tables, float a1, float b1, float a2, float b2,
                                             DirectionRow& distribution);

/// The distribution of largest entropy whose four moments on the bins are a1,
/// b1, a2, b2 within kExactMemTolerance, into `distribution`; false, and
/// nothing meaningful written, where Newton's iteration does not get there.
[[nodiscard]] bool ExactMemDistribution(const MemTables& tables, float a1, float b1, float a2, float b2,
                                        DirectionRow& distribution);

/// The Fourier series of a1, b1, a2, b2 with the weights w1 and w2 on its first
/// and second harmonics, clipped at zero and rescaled to integrate to 1 on the
/// bins, into `distribution`, and the integral of the negative part clipped
/// into `negative_part`; false where the coefficients overflow the series.
[[nodiscard]] bool FourierDistribution(const MemTables& tables, float a1, float b1, float a2, float b2, float w1,
                                       float w2, DirectionRow& distribution, float& negative_part);

/// Estimates every bands[k] into densities[k] with `estimator` and tells what
/// it did in outcomes[k] (all three the same size). The closed form is
/// EstimateBands itself, bit for bit; the others take its row (and count as a
/// fallback) where they have no distribution. Returns how many rows are the
/// closed form's with renormalised multipliers.
[[nodiscard]] int EstimateBandsWith(DirectionalEstimator estimator, const MemTables& tables,
                                    std::span<const MemBand> bands, std::span<DirectionRow> densities,
                                    std::span<BandOutcome> outcomes);

}  // namespace quellan
