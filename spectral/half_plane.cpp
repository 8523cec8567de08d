#include "spectral/half_plane.h"

#include <cmath>

namespace quellan {
namespace {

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
  return setup;
}

HalfPlaneParameters Project(const HalfPlaneSetup& setup, std::span<const DirectionRow> rows, float Hs, float Dp,
                            HeightMatchOption option, HalfPlaneSpectrum& spectrum) {
  const int nf = setup.grid.nf;
  float A = 0.0f;   // before the depth factor
  float B = 0.0f;   // after it
  float Cc = 0.0f;  // cosine moment
  float Ss = 0.0f;  // sine moment
  float M1 = 0.0f;  // first frequency moment
  float peak_sum = 0.0f;
  float fp = 0.0f;
  static constexpr DirectionRow kNoEnergy{};
  for (int j = 0; j < nf; ++j) {
    const DirectionRow& row = j < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(j)] : kNoEnergy;
    float Rj = 0.0f;
    for (int k = 0; k < kHalfPlaneDirections; ++k) {
      const DirectionBracket& bracket = setup.brackets[k];
      const float Si = bracket.lower_weight * row[bracket.lower - 1] +
                       (1.0f - bracket.lower_weight) * row[bracket.upper - 1];
      const float S = Si * setup.depth_factor[k];
      spectrum.values[static_cast<size_t>(j * kHalfPlaneDirections + k)] = S;
      A += Si;
      B += S;
      Cc += S * setup.cos_theta[k];
      Ss += S * setup.sin_theta[k];
      Rj += S;
    }
    M1 += Rj * setup.grid.f[j];
    // Strictly greater: equal band sums leave the peak at the lower frequency.
    if (Rj > peak_sum) {
      peak_sum = Rj;
      fp = setup.grid.f[j];
    }
  }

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

void ScaledSpectrum(const HalfPlaneSetup& setup, const HalfPlaneSpectrum& spectrum, float scale,
                    HalfPlaneSpectrum& scaled) {
  const int count = setup.grid.nf * kHalfPlaneDirections;
  for (int i = 0; i < count; ++i) {
    scaled.values[static_cast<size_t>(i)] = scale * spectrum.values[static_cast<size_t>(i)];
  }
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
