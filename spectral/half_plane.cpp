#include "spectral/half_plane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/vector_paths.h"

namespace quellan {
namespace {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

Float4 Load4(const float* at) {
  Float4 value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The bin area of the half-plane spectrum: 0.01 Hz by 5 degrees.
constexpr float kBinArea = 0.01f * 5.0f * kRadiansPerDegree;

// The half angle of option 2 is converted with π/360.
constexpr float kHalfDegreesToRadians = 0.00872664f;

[[nodiscard]] float Height(float m0_sum) { return 4.0f * std::sqrt(m0_sum * kBinArea); }

// Option 2 folds the difference of directions into -180..180 with one step.
[[nodiscard]] float FoldedDifference(float Dp, float nautical_mean_direction) {
  float delta = Dp - nautical_mean_direction;
  if (delta > 180.0f) delta = 360.0f - delta;
  if (delta < -180.0f) delta = delta + 360.0f;
  return delta;
}

}  // namespace

HeightMatchOption HeightMatchOptionFromAnswer(int answer) {
  if (answer == 1) return HeightMatchOption::kHalfPlane;
  if (answer == 2) return HeightMatchOption::kFullPlane;
  return HeightMatchOption::kNone;
}

float OrientationInRange(float typed_degrees) {
  float x = typed_degrees;
  if (x < 0.0f) x += 360.0f;
  if (x >= 360.0f) x -= 360.0f;
  if (x >= 0.0f && x < 360.0f) return x;
  // Beyond one turn either way: the remainder of whole turns, exact in float, so
  // that -800 is the axis of 280 (one step alone left -440, outside every bracket).
  if (!std::isfinite(typed_degrees)) return typed_degrees;
  x = std::fmod(typed_degrees, 360.0f);
  if (x < 0.0f) x += 360.0f;
  if (x >= 360.0f) x -= 360.0f;
  return x;
}

DirectionBracket BracketOf(float a) {
  for (int i = 1; i <= kDirectionBins - 1; ++i) {
    const float centre = 2.5f * static_cast<float>(i);
    if (centre <= a && a < centre + 2.5f) {
      return {i, i + 1, (centre + 2.5f - a) / 2.5f};
    }
  }
  // Between bin 144 (0 degrees) and bin 1 (2.5 degrees); 360 takes bin 144 as 0 does.
  return {1, kDirectionBins, a < 2.5f ? a / 2.5f : 0.0f};
}

HalfPlaneSetup MakeHalfPlaneSetup(float typed_orientation, float depth_exponent, const FrequencyGrid& grid) {
  HalfPlaneSetup setup;
  setup.orientation = OrientationInRange(typed_orientation);
  setup.grid = grid;
  for (int k = 1; k <= kHalfPlaneDirections; ++k) {
    const int at = k - 1;
    const float theta = 5.0f * static_cast<float>(k) - 90.0f;
    setup.theta[at] = theta;
    setup.cos_theta[at] = std::cos(theta * kRadiansPerDegree);
    setup.sin_theta[at] = std::sin(theta * kRadiansPerDegree);
    // cos θ is at least cos 85 degrees, so the power is defined for every p.
    setup.depth_factor[at] = std::pow(setup.cos_theta[at], depth_exponent);
    float a = theta + setup.orientation;
    if (a < 0.0f) a += 360.0f;
    if (a > 360.0f) a -= 360.0f;
    setup.brackets[at] = BracketOf(a);
  }
  ProjectionTables& tables = setup.tables;
  for (size_t k = 0; k < kHalfPlaneDirections; ++k) {
    const DirectionBracket& bracket = setup.brackets[k];
    // Between bin 144 and bin 1 the bins go in the table the other way round, so
    // that the upper one follows the lower round the circle: the sum of the two
    // products is the same either way round.
    const bool round = bracket.lower == 1 && bracket.upper == kDirectionBins;
    tables.lower[k] = static_cast<std::uint8_t>((round ? bracket.upper : bracket.lower) - 1);
    tables.upper[k] = static_cast<std::uint8_t>((round ? bracket.lower : bracket.upper) - 1);
    tables.lower_weight[k] = round ? 1.0f - bracket.lower_weight : bracket.lower_weight;
    tables.upper_weight[k] = round ? bracket.lower_weight : 1.0f - bracket.lower_weight;
    tables.depth_factor[k] = setup.depth_factor[k];
    tables.cos_theta[k] = setup.cos_theta[k];
    tables.sin_theta[k] = setup.sin_theta[k];
  }
  for (size_t group = 0; group < kDirectionGroups; ++group) {
    const size_t first = 4 * group;
    const size_t count = std::min<size_t>(4, kHalfPlaneDirections - first);
    bool side_by_side = true;
    for (size_t q = 0; q < count; ++q) {
      side_by_side = side_by_side && tables.lower[first + q] == tables.lower[first] + 2 * q &&
                     tables.upper[first + q] == tables.lower[first + q] + 1;
    }
    // Eight bins from `at` on, all within the row.
    const int at = tables.lower[first] - (count < 4 ? 2 * static_cast<int>(4 - count) : 0);
    tables.pairs_at[group] = side_by_side && at >= 0 && at + 8 <= kDirectionBins ? at : -1;
  }
  return setup;
}

namespace {

// Per direction k of a group of four: {Si, S, S cos θk, S sin θk}, Si the
// bracket's interpolation of `row`, S = Si (cos θk)^p, into terms[k]; S also
// into out[k]. Where the group's bins stand side by side (lower, upper, lower,
// ...), two loads take its four directions, else one load a bin. The last
// group's loads end at its last upper bin; its padding repeats that direction.
[[gnu::always_inline]] inline void GroupTerms(const ProjectionTables& tables, const DirectionRow& row, size_t group,
                                              float* out, Float4* terms) {
  const size_t k = 4 * group;
  Float4 lower;
  Float4 upper;
  const int at = tables.pairs_at[group];
  if (at < 0) {
    lower = Float4{row[tables.lower[k]], row[tables.lower[k + 1]], row[tables.lower[k + 2]], row[tables.lower[k + 3]]};
    upper = Float4{row[tables.upper[k]], row[tables.upper[k + 1]], row[tables.upper[k + 2]], row[tables.upper[k + 3]]};
  } else {
    const Float4 first = Load4(row.data() + at);
    const Float4 second = Load4(row.data() + at + 4);
    if (group + 1 < kDirectionGroups) {
      lower = __builtin_shufflevector(first, second, 0, 2, 4, 6);
      upper = __builtin_shufflevector(first, second, 1, 3, 5, 7);
    } else {
      lower = __builtin_shufflevector(first, second, 2, 4, 6, 6);
      upper = __builtin_shufflevector(first, second, 3, 5, 7, 7);
    }
  }
  const Float4 Si = Load4(&tables.lower_weight[k]) * lower + Load4(&tables.upper_weight[k]) * upper;
  const Float4 S = Si * Load4(&tables.depth_factor[k]);
  const Float4 C = S * Load4(&tables.cos_theta[k]);
  const Float4 N = S * Load4(&tables.sin_theta[k]);
  if (k + 4 <= kHalfPlaneDirections) {
    std::memcpy(out + k, &S, sizeof S);
  } else {
    for (size_t q = 0; k + q < kHalfPlaneDirections; ++q) out[k + q] = S[q];
  }
  // The 4 x 4 transpose: direction k + q's four terms in terms[k + q].
  const Float4 low_si_s = __builtin_shufflevector(Si, S, 0, 4, 1, 5);
  const Float4 high_si_s = __builtin_shufflevector(Si, S, 2, 6, 3, 7);
  const Float4 low_c_n = __builtin_shufflevector(C, N, 0, 4, 1, 5);
  const Float4 high_c_n = __builtin_shufflevector(C, N, 2, 6, 3, 7);
  terms[k] = __builtin_shufflevector(low_si_s, low_c_n, 0, 1, 4, 5);
  terms[k + 1] = __builtin_shufflevector(low_si_s, low_c_n, 2, 3, 6, 7);
  terms[k + 2] = __builtin_shufflevector(high_si_s, high_c_n, 0, 1, 4, 5);
  terms[k + 3] = __builtin_shufflevector(high_si_s, high_c_n, 2, 3, 6, 7);
}

// A record's sums A, B, Cc and Ss, its first moment M1 and its peak frequency
// fp, with its half plane before scaling into `spectrum`.
struct ProjectionSums {
  Float4 sums;  // A, B, Cc, Ss
  float M1 = 0.0f;
  float fp = 0.0f;
};

[[gnu::always_inline]] inline ProjectionSums SumProjection(const HalfPlaneSetup& setup,
                                                           std::span<const DirectionRow> rows,
                                                           HalfPlaneSpectrum& spectrum) {
  const int nf = setup.grid.nf;
  float M1 = 0.0f;  // first frequency moment
  float peak_sum = 0.0f;
  float fp = 0.0f;
  // The sums take their terms one by one in direction order, as the plain loop
  // would: A the values before the depth factor, B after it, Cc and Ss the
  // cosine and sine moments, as four lanes of one vector (each lane adds as a
  // float), and Rj, a frequency's sum. That is nearly all the loop has to do:
  // the terms of the next frequency are worked out four directions at a time
  // between the adds of this one's, which only wait for each other.
  const ProjectionTables& tables = setup.tables;
  Float4 sums{0.0f, 0.0f, 0.0f, 0.0f};  // A, B, Cc, Ss
  static constexpr DirectionRow kNoEnergy{};
  const auto row_of = [&](int j) -> const DirectionRow& {
    return j < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(j)] : kNoEnergy;
  };
  const auto out_of = [&](int j) { return &spectrum.values[static_cast<size_t>(j * kHalfPlaneDirections)]; };
  Float4 terms[2][kPaddedDirections];
  if (nf > 0) {
    for (size_t group = 0; group < kDirectionGroups; ++group) GroupTerms(tables, row_of(0), group, out_of(0), terms[0]);
  }
  for (int j = 0; j < nf; ++j) {
    const Float4* const these = terms[j % 2];
    Float4* const next = terms[1 - j % 2];
    const bool more = j + 1 < nf;
    float Rj = 0.0f;
#pragma GCC unroll 9
    for (size_t group = 0; group < kDirectionGroups; ++group) {
      if (more) GroupTerms(tables, row_of(j + 1), group, out_of(j + 1), next);
      for (size_t k = 4 * group; k < std::min(4 * group + 4, size_t{kHalfPlaneDirections}); ++k) {
        sums += these[k];
        Rj += these[k][1];
      }
    }
    M1 += Rj * setup.grid.f[j];
    // Strictly greater: equal band sums leave the peak at the lower frequency.
    if (Rj > peak_sum) {
      peak_sum = Rj;
      fp = setup.grid.f[j];
    }
  }

  return {sums, M1, fp};
}

ProjectionSums SumProjectionPlain(const HalfPlaneSetup& setup, std::span<const DirectionRow> rows,
                                  HalfPlaneSpectrum& spectrum) {
  return SumProjection(setup, rows, spectrum);
}

#if defined(__x86_64__)
// The same operations in the AVX encoding, whose three operands spare the
// copies of registers that two-operand SSE needs (no fused multiply-add: the
// target has none, so every product and sum is rounded as in the plain build).
[[gnu::target("avx2")]] ProjectionSums SumProjectionAvx2(const HalfPlaneSetup& setup,
                                                          std::span<const DirectionRow> rows,
                                                          HalfPlaneSpectrum& spectrum) {
  return SumProjection(setup, rows, spectrum);
}
#endif

}  // namespace

HalfPlaneParameters Project(const HalfPlaneSetup& setup, std::span<const DirectionRow> rows, float Hs, float Dp,
                            HeightMatchOption option, HalfPlaneSpectrum& spectrum) {
#if defined(__x86_64__)
  const ProjectionSums projected =
      VectorPathsEnabled() ? SumProjectionAvx2(setup, rows, spectrum) : SumProjectionPlain(setup, rows, spectrum);
#else
  const ProjectionSums projected = SumProjectionPlain(setup, rows, spectrum);
#endif
  const Float4 sums = projected.sums;
  const float M1 = projected.M1;
  const float fp = projected.fp;
  const float A = sums[0];
  const float B = sums[1];
  const float Cc = sums[2];
  const float Ss = sums[3];
  HalfPlaneParameters out;
  const bool sums_finite = std::isfinite(A) && std::isfinite(B) && std::isfinite(Cc) && std::isfinite(Ss) &&
                           std::isfinite(M1);
  if (!(B > 0.0f) || !(M1 > 0.0f) || !(fp > 0.0f) || !sums_finite) {
    // No energy travels into the grid: the height is 0 and there is no peak,
    // period or direction to report, so they take the missing markers rather
    // than 1/0 or the previous record's peak; nothing is rescaled. Densities
    // whose sums overflow float are no spectrum either and are reported alike.
    out.has_energy = false;
    out.Tp = kMissingValue;
    out.Tm = kMissingValue;
    out.grid_mean_direction = kMissingDirection;
    out.nautical_mean_direction = kMissingDirection;
    return out;
  }

  out.has_energy = true;
  out.half_height = Height(B);
  out.buoy_half_height = A > 0.0f ? Height(A) : 0.0f;
  out.fp = fp;
  out.Tp = 1.0f / fp;
  out.Tm = B / M1;
  out.grid_mean_direction = std::atan2(Ss, Cc) / kRadiansPerDegree;
  float nautical = 270.0f - setup.orientation - out.grid_mean_direction;
  if (nautical < 0.0f) nautical += 360.0f;
  if (nautical >= 360.0f) nautical -= 360.0f;
  out.nautical_mean_direction = nautical;

  out.scale = 1.0f;
  out.reported_height = out.half_height;
  if (option == HeightMatchOption::kHalfPlane) {
    const float ratio = out.buoy_half_height / out.half_height;
    out.scale = ratio * ratio;
    out.reported_height = out.buoy_half_height;
  } else if (option == HeightMatchOption::kFullPlane) {
    const float delta = FoldedDifference(Dp, out.nautical_mean_direction);
    const float g = 1.0f + (Hs / out.half_height - 1.0f) * std::cos(delta * kHalfDegreesToRadians);
    out.scale = g * g;
    out.reported_height = out.half_height * std::fabs(g);
  }
  if (!std::isfinite(out.scale) || !std::isfinite(out.reported_height)) {
    // A half-plane height so small that the match overflows float: the record
    // is written as it stands rather than with infinite densities.
    out.scale = 1.0f;
    out.reported_height = out.half_height;
  }
  return out;
}

namespace {

// scale · from[i] into to[i] for i < count; whether every product is finite.
// The finite check in the same pass, without an early exit so that it vectorises.
[[gnu::always_inline]] inline bool ScaleValues(const float* from, size_t count, float scale, float* to) {
  int misfits = 0;
  for (size_t i = 0; i < count; ++i) {
    const float value = scale * from[i];
    to[i] = value;
    misfits |= !(std::fabs(value) <= std::numeric_limits<float>::max());
  }
  return misfits == 0;
}

bool ScaleValuesPlain(const float* from, size_t count, float scale, float* to) {
  return ScaleValues(from, count, scale, to);
}

#if defined(__x86_64__)
// The same products, eight and sixteen a vector.
[[gnu::target("avx2")]] bool ScaleValuesAvx2(const float* from, size_t count, float scale, float* to) {
  return ScaleValues(from, count, scale, to);
}

[[gnu::target("avx512f")]] bool ScaleValuesAvx512(const float* from, size_t count, float scale, float* to) {
  return ScaleValues(from, count, scale, to);
}
#endif

}  // namespace

bool ScaledSpectrum(const HalfPlaneSetup& setup, const HalfPlaneSpectrum& spectrum, float scale,
                    HalfPlaneSpectrum& scaled) {
  const size_t count = static_cast<size_t>(setup.grid.nf * kHalfPlaneDirections);
  const float* from = spectrum.values.data();
  float* to = scaled.values.data();
#if defined(__x86_64__)
  if (Avx512PathsEnabled()) return ScaleValuesAvx512(from, count, scale, to);
  if (VectorPathsEnabled()) return ScaleValuesAvx2(from, count, scale, to);
#endif
  return ScaleValuesPlain(from, count, scale, to);
}

void CountRecord(HalfPlaneTotals& totals, const HalfPlaneParameters& parameters) {
  totals.count += 1;
  totals.height_sum += parameters.reported_height;
}

float AverageReportedHeight(const HalfPlaneTotals& totals) {
  if (totals.count == 0) return 0.0f;
  // Heights matched to absurd buoy heights can add up beyond float range:
  // the average is then shown as the missing height rather than "inf".
  const float average = totals.height_sum / static_cast<float>(totals.count);
  return std::isfinite(average) ? average : kMissingValue;
}

}  // namespace quellan
