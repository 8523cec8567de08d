#include "spectral/mem_estimator.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "spectral/mem_estimator_avx2.h"
#include "spectral/mem_estimator_avx512.h"
#include "spectral/vector_math.h"

namespace quellan {

MemTables MakeMemTables() {
  MemTables tables;
  for (int d = 1; d <= kDirectionBins; ++d) {
    const float theta = static_cast<float>(d) * kDirectionBinWidth;
    const float two_theta = theta + theta;
    tables.cos1[d - 1] = std::cos(theta);
    tables.sin1[d - 1] = std::sin(theta);
    tables.cos2[d - 1] = std::cos(two_theta);
    tables.sin2[d - 1] = std::sin(two_theta);
  }
  return tables;
}

DirectionArc ArcHolding(std::span<const std::uint8_t> bins) {
  std::array<bool, kDirectionBins> named{};
  for (const std::uint8_t bin : bins) named[bin] = true;
  // The longest gap between two named elements, counted from one to the next
  // (1 for neighbours), round the circle; the arc starts where it ends.
  int first_named = -1;
  int last_named = -1;
  int longest_gap = 0;
  int arc_first = 0;
  for (int i = 0; i < kDirectionBins; ++i) {
    if (!named[static_cast<size_t>(i)]) continue;
    if (last_named < 0) {
      first_named = i;
    } else if (i - last_named > longest_gap) {
      longest_gap = i - last_named;
      arc_first = i;
    }
    last_named = i;
  }
  if (last_named < 0) return {0, 0};
  if (first_named + kDirectionBins - last_named > longest_gap) {
    longest_gap = first_named + kDirectionBins - last_named;
    arc_first = first_named;
  }
  return {arc_first, kDirectionBins - longest_gap + 1};
}

MemMultipliers ClosedFormMultipliers(float a1, float b1, float a2, float b2) {
  // Damping of the coefficients: g runs from 0.75 (sum of squares 1) to 1
  // (sum of squares 0 or 2), which keeps the closed form away from its poles.
  const float sum_of_squares = a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2;
  const float g = 0.875f - 0.125f * std::cos(kPi * (sum_of_squares - 1.0f));
  const float a1g = g * a1;
  const float b1g = g * b1;
  const float a2g = g * a2;
  const float b2g = g * b2;
  const float D = 1.0f + a1g * a1g + b1g * b1g + a2g * a2g + b2g * b2g;

  MemMultipliers m;
  m.lambda1 = 2.0f * a1g * (a2g - D) + 2.0f * b1g * b2g;
  m.lambda2 = -2.0f * b1g * (a2g + D) + 2.0f * a1g * b2g;
  m.lambda3 = a1g * a1g - b1g * b1g - 2.0f * a2g * D;
  m.lambda4 = 2.0f * a1g * b1g - 2.0f * b2g * D;

  const float n = std::sqrt(m.lambda1 * m.lambda1 + m.lambda2 * m.lambda2 + m.lambda3 * m.lambda3 +
                            m.lambda4 * m.lambda4);
  if (!std::isfinite(n)) {
    // Coefficients far outside [-1, 1] overflow the multipliers: nothing can be
    // said of the direction, so the band spreads evenly over the circle.
    m.lambda1 = m.lambda2 = m.lambda3 = m.lambda4 = 0.0f;
    m.renormalised = true;
  } else if (n > kRenormalisationLimit) {
    m.lambda1 /= n;
    m.lambda2 /= n;
    m.lambda3 /= n;
    m.lambda4 /= n;
    m.renormalised = true;
  }
  return m;
}

namespace {

// The exponential loops one band at a time, the second on the bins of `arc`
// alone (the others 0); mem_avx2::FillEightRows repeats them operation for operation.
void FillRow(const MemTables& tables, float E, const MemMultipliers& m, DirectionArc arc, DirectionRow& density) {
  const float lambda1 = m.lambda1;
  const float lambda2 = m.lambda2;
  const float lambda3 = m.lambda3;
  const float lambda4 = m.lambda4;
  float Z = 0.0f;
  for (int i = 0; i < kDirectionBins; ++i) {
    Z += std::exp(-(lambda1 * tables.cos1[i] + lambda2 * tables.sin1[i] + lambda3 * tables.cos2[i] +
                    lambda4 * tables.sin2[i]));
  }
  const float lambda0 = -std::log(Z * kDirectionBinWidth);
  for (int i = 0; i < kDirectionBins; ++i) {
    if (!arc.Holds(i)) {
      density[i] = 0.0f;
      continue;
    }
    const float spread = std::exp(lambda0 - lambda1 * tables.cos1[i] - lambda2 * tables.sin1[i] -
                                  lambda3 * tables.cos2[i] - lambda4 * tables.sin2[i]);
    density[i] = E * spread;
  }
}

// The bands `kLanes` at a time, one group a call of `set` (the lanes'
// multipliers) and of `fill` (their rows); lanes past the last band carry zero
// multipliers and no row. Returns how many bands were renormalised.
template <typename Lanes, size_t kLanes, typename Set, typename Fill>
int EstimateInGroups(std::span<const MemBand> bands, std::span<DirectionRow> densities, Set set, Fill fill) {
  int renormalised = 0;
  for (size_t first = 0; first < bands.size(); first += kLanes) {
    const int count = static_cast<int>(std::min(kLanes, bands.size() - first));
    Lanes lanes;
    renormalised += set(bands.data() + first, count, lanes);
    DirectionRow* rows[kLanes] = {};
    for (int lane = 0; lane < count; ++lane) rows[lane] = &densities[first + static_cast<size_t>(lane)];
    fill(lanes, rows);
  }
  return renormalised;
}

}  // namespace

bool EstimateBand(const MemTables& tables, float E, float a1, float b1, float a2, float b2,
                  DirectionRow& density) {
  const MemMultipliers m = ClosedFormMultipliers(a1, b1, a2, b2);
  FillRow(tables, E, m, DirectionArc{}, density);
  return m.renormalised;
}

int EstimateBands(const MemTables& tables, std::span<const MemBand> bands, std::span<DirectionRow> densities,
                  DirectionArc arc) {
  if (!VectorMathUsable()) {
    int renormalised = 0;
    for (size_t k = 0; k < bands.size(); ++k) {
      const MemBand& b = bands[k];
      const MemMultipliers m = ClosedFormMultipliers(b.a1, b.b1, b.a2, b.b2);
      FillRow(tables, b.E, m, arc, densities[k]);
      renormalised += m.renormalised ? 1 : 0;
    }
    return renormalised;
  }
  // Sixteen bands a group where AVX-512 serves, eight otherwise. A short last
  // group costs less at sixteen lanes than at eight even for one band: the
  // second loop runs per band, and there sixteen bins a vector take half the
  // eight-lane time; a group of eight bands or fewer has its first loop on
  // eight lanes.
  if (VectorMathAvx512Usable()) {
    return EstimateInGroups<mem_avx512::SixteenBands, 16>(
        bands, densities, mem_avx512::SetMultipliers,
        [&](const auto& lanes, DirectionRow* const* rows) { mem_avx512::FillSixteenRows(tables, lanes, rows, arc); });
  }
  return EstimateInGroups<mem_avx2::EightBands, 8>(
      bands, densities, mem_avx2::SetMultipliers,
      [&](const auto& lanes, DirectionRow* const* rows) { mem_avx2::FillEightRows(tables, lanes, rows, arc); });
}

}  // namespace quellan
