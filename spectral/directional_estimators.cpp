/*
 * Fills one density row for each band with the estimator the caller chose. The closed form handles
 * the whole batch in a single call, while the others solve band by band for a distribution that
 * integrates to 1 and is then scaled by the band's energy. Where such a solution fails, the band
 * takes the closed-form row and its outcome records the fallback.
 */
#include "spectral/directional_estimators.h"

namespace quellan {

std::string_view NameOf(DirectionalEstimator estimator) {
  for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
    if (entry.estimator == estimator) return entry.name;
  }
  return {};
}

int EstimateBandsWith(DirectionalEstimator estimator, const MemTables& tables, std::span<const MemBand> bands,
                      std::span<DirectionRow> densities, std::span<BandOutcome> outcomes) {
  // Cleared before the early return, so a reused span keeps no flags from an earlier record,
  // whichever estimator runs.
  for (BandOutcome& outcome : outcomes) outcome = {};
  if (estimator == DirectionalEstimator::kClosedForm) return EstimateBands(tables, bands, densities);
  int renormalised = 0;
  DirectionRow distribution{};
  for (size_t k = 0; k < bands.size(); ++k) {
    const MemBand& b = bands[k];
    // A band without energy is zero whatever its distribution: nothing to solve.
    if (b.E == 0.0f) {
      densities[k].fill(0.0f);
      continue;
    }
    bool found = false;
    switch (estimator) {
      case DirectionalEstimator::kLygreKrogstad:
        found = LygreKrogstadDistribution(tables, b.a1, b.b1, b.a2, b.b2, distribution);
        break;
      case DirectionalEstimator::kExactMem:
        found = ExactMemDistribution(tables, b.a1, b.b1, b.a2, b.b2, distribution);
        break;
      case DirectionalEstimator::kFourier:
        found = FourierDistribution(tables, b.a1, b.b1, b.a2, b.b2, 1.0f, 1.0f, distribution, outcomes[k].negative);
        break;
      case DirectionalEstimator::kFourierWeighted:
        found = FourierDistribution(tables, b.a1, b.b1, b.a2, b.b2, 2.0f / 3.0f, 1.0f / 6.0f, distribution,
                                    outcomes[k].negative);
        break;
      case DirectionalEstimator::kClosedForm:
        break;
    }
    if (found) {
      for (size_t i = 0; i < distribution.size(); ++i) densities[k][i] = b.E * distribution[i];
    } else {
      // Only a row with renormalised multipliers adds to the return value; a plain fallback shows
      // in the outcome alone.
      outcomes[k].fallback = true;
      renormalised += EstimateBand(tables, b.E, b.a1, b.b1, b.a2, b.b2, densities[k]) ? 1 : 0;
    }
  }
  return renormalised;
}

}  // namespace quellan
