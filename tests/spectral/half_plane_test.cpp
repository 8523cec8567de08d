#include "spectral/half_plane.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "spectral/depth.h"

namespace quellan {
namespace {

// The index of the output direction θ = 0 (k = 18).
constexpr int kAlongAxis = 17;

std::vector<DirectionRow> UniformRows(int nf, float value) {
  DirectionRow row{};
  row.fill(value);
  return std::vector<DirectionRow>(static_cast<size_t>(nf), row);
}

bool AllFinite(const HalfPlaneParameters& p) {
  for (float v : {p.half_height, p.buoy_half_height, p.fp, p.Tp, p.Tm, p.grid_mean_direction,
                  p.nautical_mean_direction, p.scale, p.reported_height}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

TEST(HalfPlaneTest, OrientationIsBroughtIntoRangeByWholeTurns) {
  struct Case {
    float typed, expected;
  };
  const Case cases[] = {{0.0f, 0.0f},     {-30.0f, 330.0f},  {400.0f, 40.0f},   {360.0f, 0.0f},
                        {800.0f, 80.0f},  {-400.0f, 320.0f}, {359.5f, 359.5f},  {-800.0f, 280.0f},
                        {1000.0f, 280.0f}, {-1e-6f, 0.0f},   {-1e30f, std::fmod(-1e30f, 360.0f) + 360.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(OrientationInRange(c.typed), c.expected);
  }
}

TEST(HalfPlaneTest, BracketsFollowTheBinCentres) {
  struct Case {
    float a;
    int lower, upper;
    float weight;
  };
  const Case cases[] = {
      {0.0f, 1, 144, 0.0f},      // 0 degrees is bin 144 alone
      {1.25f, 1, 144, 0.5f},     // halfway between bin 144 (0) and bin 1 (2.5)
      {2.5f, 1, 2, 1.0f},        // a bin centre takes that bin alone
      {3.75f, 1, 2, 0.5f},
      {10.0f, 4, 5, 1.0f},
      {11.0f, 4, 5, 0.6f},
      {357.5f, 143, 144, 1.0f},
      {358.75f, 143, 144, 0.5f},
      {360.0f, 1, 144, 0.0f},    // 360 takes bin 144 as 0 does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const DirectionBracket b = BracketOf(c.a);
    EXPECT_EQ(b.lower, c.lower);
    EXPECT_EQ(b.upper, c.upper);
    EXPECT_NEAR(b.lower_weight, c.weight, 1e-6f);
  }
}

TEST(HalfPlaneTest, SetupRotatesTheDirectionsByTheOrientation) {
  const FrequencyGrid grid = FixedFrequencyGrid(1);
  // x = 0: θ = 0 lands on 0 degrees, bin 144; θ = -85 wraps to 275, bin 110.
  HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, 0.0f, grid);
  EXPECT_EQ(setup.brackets[kAlongAxis].upper, 144);
  EXPECT_EQ(setup.brackets[kAlongAxis].lower_weight, 0.0f);
  EXPECT_EQ(setup.brackets[0].lower, 110);
  EXPECT_EQ(setup.brackets[0].lower_weight, 1.0f);
  EXPECT_EQ(setup.theta[0], -85.0f);
  EXPECT_EQ(setup.theta[34], 85.0f);
  // x typed -30 is used as 330: θ = +30 lands on 360, bin 144 again.
  setup = MakeHalfPlaneSetup(-30.0f, 0.0f, grid);
  EXPECT_EQ(setup.orientation, 330.0f);
  EXPECT_EQ(setup.brackets[kAlongAxis + 6].lower, 1);
  EXPECT_EQ(setup.brackets[kAlongAxis + 6].upper, 144);
  EXPECT_EQ(setup.brackets[kAlongAxis + 6].lower_weight, 0.0f);
  // x typed 800 is two turns and 80 degrees: θ = 0 lands on 80 degrees, bin 32.
  setup = MakeHalfPlaneSetup(800.0f, 0.0f, grid);
  EXPECT_EQ(setup.orientation, 80.0f);
  EXPECT_EQ(setup.brackets[kAlongAxis].lower, 32);
  EXPECT_EQ(setup.brackets[kAlongAxis].lower_weight, 1.0f);
}

TEST(HalfPlaneTest, DepthFactorNarrowsTowardTheAxis) {
  // hb = 100 m, hd = 20 m: p = ln 5, factors 1 at 0, about 0.57 at 45 and 0.020 at 85 degrees.
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, DepthExponent(100.0f, 20.0f), FixedFrequencyGrid(1));
  EXPECT_EQ(setup.depth_factor[kAlongAxis], 1.0f);
  EXPECT_NEAR(setup.depth_factor[kAlongAxis - 9], 0.57247f, 1e-4f);
  EXPECT_NEAR(setup.depth_factor[34], 0.01974f, 1e-4f);
  EXPECT_EQ(setup.depth_factor[0], setup.depth_factor[34]);
}

TEST(HalfPlaneTest, InterpolatesWithinTheSourceRow) {
  // A ramp: bin d holds d. x = 11.25 puts θ = 0 halfway between bins 4 and 5.
  DirectionRow ramp{};
  for (int d = 1; d <= kDirectionBins; ++d) ramp[d - 1] = static_cast<float>(d);
  const FrequencyGrid grid = MakeFrequencyGrid(1, 0.1f, 0.01f);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(11.25f, 0.0f, grid);
  HalfPlaneSpectrum spectrum;
  const std::vector<DirectionRow> rows(1, ramp);
  (void)Project(setup, rows, 1.0f, 0.0f, HeightMatchOption::kNone, spectrum);
  EXPECT_FLOAT_EQ(spectrum.values[kAlongAxis], 4.5f);
  EXPECT_FLOAT_EQ(spectrum.values[kAlongAxis + 1], 6.5f);  // θ = 5: 16.25 degrees
  // θ = -85: 286.25 degrees, between bins 114 and 115.
  EXPECT_FLOAT_EQ(spectrum.values[0], 114.5f);
}

TEST(HalfPlaneTest, UniformSpectrumGivesTheHandComputedParameters) {
  // Density 1 everywhere on the 30-frequency grid, p = 0: B = 30 · 35 = 1050,
  // m0 = 1050 · 0.01 · 5 · 0.01745329 = 0.9162977, H = 4 sqrt(m0) = 3.828937 m.
  // Equal band sums: the peak is the first frequency, Tp = 25 s.
  // Tm = B / Σ(35 · fj) = 30 / 5.55 = 5.40541 s. Symmetric: grid direction 0,
  // nautical 270 - x - 0 with x = 20: 250.
  const FrequencyGrid grid = FixedFrequencyGrid(1);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(20.0f, 0.0f, grid);
  HalfPlaneSpectrum spectrum;
  const auto rows = UniformRows(grid.nf, 1.0f);
  const HalfPlaneParameters p = Project(setup, rows, 2.0f, 250.0f, HeightMatchOption::kNone, spectrum);
  EXPECT_TRUE(p.has_energy);
  EXPECT_NEAR(p.half_height, 3.828937f, 2e-5f);
  EXPECT_EQ(p.buoy_half_height, p.half_height);  // p = 0
  EXPECT_FLOAT_EQ(p.fp, 0.04f);
  EXPECT_FLOAT_EQ(p.Tp, 25.0f);
  EXPECT_NEAR(p.Tm, 5.40541f, 2e-4f);
  EXPECT_NEAR(p.grid_mean_direction, 0.0f, 1e-4f);
  EXPECT_NEAR(p.nautical_mean_direction, 250.0f, 1e-4f);
  EXPECT_EQ(p.scale, 1.0f);
  EXPECT_EQ(p.reported_height, p.half_height);
}

TEST(HalfPlaneTest, PeakTakesTheStrictlyLargestBandSumAndTiesGoLow) {
  const FrequencyGrid grid = FixedFrequencyGrid(1);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, 0.0f, grid);
  auto rows = UniformRows(grid.nf, 0.1f);
  rows[5].fill(2.0f);   // 0.09 Hz
  rows[12].fill(2.0f);  // 0.16 Hz, equal sum
  rows[3].fill(1.0f);
  HalfPlaneSpectrum spectrum;
  HalfPlaneParameters p = Project(setup, rows, 1.0f, 0.0f, HeightMatchOption::kNone, spectrum);
  EXPECT_FLOAT_EQ(p.fp, grid.f[5]);
  rows[12].fill(2.001f);
  p = Project(setup, rows, 1.0f, 0.0f, HeightMatchOption::kNone, spectrum);
  EXPECT_FLOAT_EQ(p.fp, grid.f[12]);
}

TEST(HalfPlaneTest, EnergyTravellingAwayGivesZerosAndMarkersNotNaN) {
  // x = 30: everything travels toward 210 degrees, bins 80..88 (200..220),
  // more than 87.5 degrees from the axis on both sides.
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  DirectionRow away{};
  for (int d = 80; d <= 88; ++d) away[d - 1] = 5.0f;
  const std::vector<DirectionRow> rows(static_cast<size_t>(grid.nf), away);
  for (int option = 0; option <= 2; ++option) {
    SCOPED_TRACE(option);
    const HalfPlaneSetup setup = MakeHalfPlaneSetup(30.0f, DepthExponent(50.0f, 10.0f), grid);
    HalfPlaneSpectrum spectrum;
    spectrum.values.fill(-1.0f);
    const HalfPlaneParameters p =
        Project(setup, rows, 1.5f, 200.0f, HeightMatchOptionFromAnswer(option), spectrum);
    for (int i = 0; i < grid.nf * kHalfPlaneDirections; ++i) ASSERT_EQ(spectrum.values[static_cast<size_t>(i)], 0.0f);
    EXPECT_FALSE(p.has_energy);
    EXPECT_TRUE(AllFinite(p));
    EXPECT_EQ(p.half_height, 0.0f);
    EXPECT_EQ(p.reported_height, 0.0f);
    EXPECT_EQ(p.fp, 0.0f);
    EXPECT_EQ(p.Tp, 99.0f);
    EXPECT_EQ(p.Tm, 99.0f);
    EXPECT_EQ(p.nautical_mean_direction, 999.0f);
    EXPECT_EQ(p.scale, 1.0f);
  }
}

TEST(HalfPlaneTest, SumsBeyondFloatRangeAreNoSpectrumEither) {
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, 0.0f, grid);
  const auto rows = UniformRows(grid.nf, 3.0e37f);
  HalfPlaneSpectrum spectrum;
  const HalfPlaneParameters p = Project(setup, rows, 1.0f, 0.0f, HeightMatchOption::kFullPlane, spectrum);
  EXPECT_FALSE(p.has_energy);
  EXPECT_TRUE(AllFinite(p));
}

TEST(HalfPlaneTest, HeightMatchingOptions) {
  // Uniform density 1, x = 0, p = ln 5: the depth factor lowers the oblique
  // directions, so HalfHeight < BuoyHalfHeight = 3.828937 m; the mean direction
  // stays along the axis, nautical 270.
  const FrequencyGrid grid = FixedFrequencyGrid(1);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, DepthExponent(100.0f, 20.0f), grid);
  const auto rows = UniformRows(grid.nf, 1.0f);
  HalfPlaneSpectrum spectrum;
  const float Hs = 5.0f;
  const HalfPlaneParameters none = Project(setup, rows, Hs, 0.0f, HeightMatchOption::kNone, spectrum);
  const float H = none.half_height;
  ASSERT_LT(H, none.buoy_half_height);
  ASSERT_NEAR(none.nautical_mean_direction, 270.0f, 1e-3f);

  const HalfPlaneParameters one = Project(setup, rows, Hs, 0.0f, HeightMatchOption::kHalfPlane, spectrum);
  EXPECT_EQ(one.reported_height, one.buoy_half_height);
  EXPECT_NEAR(one.scale, (one.buoy_half_height / H) * (one.buoy_half_height / H), 1e-5f);
  EXPECT_EQ(one.half_height, H);  // scaling moves no parameter
  EXPECT_EQ(one.Tp, none.Tp);

  struct Case {
    float Dp;
    float used_degrees;  // Δ after folding
  };
  const Case cases[] = {
      {270.0f, 0.0f},    // same direction: the buoy height itself
      {90.0f, 180.0f},   // opposite: no rescaling
      {100.0f, 170.0f},  // Δ = -170 as it stands
      {460.0f, 170.0f},  // Δ = 190 folds to 170
      {70.0f, 160.0f},   // Δ = -200 folds to 160
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dp);
    const HalfPlaneParameters two = Project(setup, rows, Hs, c.Dp, HeightMatchOption::kFullPlane, spectrum);
    const float g = 1.0f + (Hs / H - 1.0f) * std::cos(c.used_degrees * 0.00872664f);
    EXPECT_NEAR(two.reported_height, H * std::fabs(g), 1e-4f);
    EXPECT_NEAR(two.scale, g * g, 1e-4f);
  }
  EXPECT_NEAR(Project(setup, rows, Hs, 270.0f, HeightMatchOption::kFullPlane, spectrum).reported_height, Hs, 1e-4f);

  // Other answers behave as no matching.
  EXPECT_EQ(HeightMatchOptionFromAnswer(3), HeightMatchOption::kNone);
  EXPECT_EQ(HeightMatchOptionFromAnswer(-1), HeightMatchOption::kNone);
}

TEST(HalfPlaneTest, NoDepthChangeMeansOptionOneChangesNothing) {
  const FrequencyGrid grid = FixedFrequencyGrid(2);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(45.0f, DepthExponent(30.0f, 30.0f), grid);
  DirectionRow row{};
  for (int d = 1; d <= kDirectionBins; ++d) row[d - 1] = 0.01f * static_cast<float>(d % 37);
  const std::vector<DirectionRow> rows(static_cast<size_t>(grid.nf), row);
  HalfPlaneSpectrum spectrum;
  const HalfPlaneParameters p = Project(setup, rows, 1.0f, 0.0f, HeightMatchOption::kHalfPlane, spectrum);
  EXPECT_EQ(p.half_height, p.buoy_half_height);
  EXPECT_EQ(p.scale, 1.0f);
}

// The projection takes the same bits as its plain loop, one direction after
// another, for every orientation (those whose directions wrap past bin 144
// included), depth exponents and grids, fewer rows than frequencies and rows
// spread over many decades with zeros among them; in the AVX build of its loop
// and in the plain one.
TEST(HalfPlaneTest, ProjectionIsThePlainLoopBitForBit) {
  std::mt19937 random(24);
  std::uniform_real_distribution<float> decade(-9.0f, 2.0f);
  std::uniform_int_distribution<int> zero(0, 9);
  std::vector<DirectionRow> rows(kMaxGridFrequencies);
  for (DirectionRow& row : rows) {
    for (float& value : row) value = zero(random) == 0 ? 0.0f : std::pow(10.0f, decade(random));
  }
  constexpr float kBinArea = 0.01f * 5.0f * kRadiansPerDegree;
  const FrequencyGrid grids[] = {FixedFrequencyGrid(3), MakeFrequencyGrid(kMaxGridFrequencies, 0.02f, 0.005f),
                                 MakeFrequencyGrid(1, 0.1f, 0.01f)};
  for (const bool vector : {true, false}) {
    SetVectorPathsAllowed(vector);
    for (const FrequencyGrid& grid : grids) {
      for (const float orientation : {0.0f, 10.0f, 87.3f, 181.0f, 275.0f, 300.1f, 359.9f}) {
        for (const float p : {0.0f, 0.37f, 2.5f}) {
          SCOPED_TRACE(testing::Message() << (vector ? "vector paths on" : "vector paths off") << ", " << grid.nf
                                          << " frequencies, orientation " << orientation << ", p " << p);
          const HalfPlaneSetup setup = MakeHalfPlaneSetup(orientation, p, grid);
          const std::span<const DirectionRow> given(rows.data(), static_cast<size_t>(std::max(1, grid.nf - 2)));
          HalfPlaneSpectrum spectrum;
          const HalfPlaneParameters got = Project(setup, given, 1.0f, 0.0f, HeightMatchOption::kNone, spectrum);
          float A = 0.0f, B = 0.0f, Cc = 0.0f, Ss = 0.0f, M1 = 0.0f, peak = 0.0f, fp = 0.0f;
          int mismatches = 0;
          for (int j = 0; j < grid.nf; ++j) {
            const DirectionRow row =
                j < static_cast<int>(given.size()) ? given[static_cast<size_t>(j)] : DirectionRow{};
            float Rj = 0.0f;
            for (int k = 0; k < kHalfPlaneDirections; ++k) {
              const DirectionBracket& bracket = setup.brackets[k];
              const float Si = bracket.lower_weight * row[bracket.lower - 1] +
                               (1.0f - bracket.lower_weight) * row[bracket.upper - 1];
              const float S = Si * setup.depth_factor[k];
              mismatches += spectrum.values[static_cast<size_t>(j * kHalfPlaneDirections + k)] != S;
              A += Si;
              B += S;
              Cc += S * setup.cos_theta[k];
              Ss += S * setup.sin_theta[k];
              Rj += S;
            }
            M1 += Rj * grid.f[j];
            if (Rj > peak) {
              peak = Rj;
              fp = grid.f[j];
            }
          }
          EXPECT_EQ(mismatches, 0);
          ASSERT_TRUE(got.has_energy);
          EXPECT_EQ(got.buoy_half_height, 4.0f * std::sqrt(A * kBinArea));
          EXPECT_EQ(got.half_height, 4.0f * std::sqrt(B * kBinArea));
          EXPECT_EQ(got.grid_mean_direction, std::atan2(Ss, Cc) / kRadiansPerDegree);
          EXPECT_EQ(got.Tm, B / M1);
          EXPECT_EQ(got.fp, fp);
        }
      }
    }
  }
  SetVectorPathsAllowed(true);
}

// The scaled values are the plain products to the bit on every vector path
// (subnormal, zero of either sign, huge; grids of 1 and 42 frequencies, whose
// counts of values leave vectors part full), and the check finds a value past
// float range wherever it falls.
TEST(HalfPlaneTest, ScaledSpectrumIsThePlainProductOnEveryPath) {
  std::mt19937 random(2402);
  std::uniform_real_distribution<float> decade(-44.0f, 37.0f);
  HalfPlaneSpectrum spectrum;
  for (float& value : spectrum.values) {
    const int kind = static_cast<int>(random() % 8);
    value = kind == 0 ? 0.0f : kind == 1 ? -0.0f : (kind == 2 ? -1.0f : 1.0f) * std::pow(10.0f, decade(random));
  }
  for (const int nf : {1, kMaxGridFrequencies}) {
    const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, 0.0f, MakeFrequencyGrid(nf, 0.04f, 0.01f));
    const size_t count = static_cast<size_t>(nf * kHalfPlaneDirections);
    for (const int path : {0, 1, 2}) {
      SetVectorPathsAllowed(path > 0);
      SetAvx512PathsAllowed(path > 1);
      for (const float scale : {1.0f, 0.37f, 3.0e5f}) {
        SCOPED_TRACE(testing::Message() << nf << " frequencies, path " << path << ", scale " << scale);
        HalfPlaneSpectrum scaled;
        bool finite = true;
        for (size_t i = 0; i < count; ++i) finite = finite && std::isfinite(scale * spectrum.values[i]);
        EXPECT_EQ(ScaledSpectrum(setup, spectrum, scale, scaled), finite);
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(scaled.values[i]),
                    std::bit_cast<std::uint32_t>(scale * spectrum.values[i]))
              << "value " << i;
        }
      }
      HalfPlaneSpectrum misfit = spectrum;
      for (const size_t at : {size_t{0}, count / 2 + 1, count - 1}) {
        misfit.values[at] = std::numeric_limits<float>::infinity();
        HalfPlaneSpectrum scaled;
        EXPECT_FALSE(ScaledSpectrum(setup, misfit, 1.0f, scaled)) << "infinity at " << at;
        misfit.values[at] = spectrum.values[at];
      }
    }
  }
  SetVectorPathsAllowed(true);
  SetAvx512PathsAllowed(true);
}

TEST(HalfPlaneTest, ScaledSpectrumAndTotals) {
  const FrequencyGrid grid = MakeFrequencyGrid(2, 0.05f, 0.01f);
  const HalfPlaneSetup setup = MakeHalfPlaneSetup(0.0f, 0.0f, grid);
  HalfPlaneSpectrum spectrum;
  for (int i = 0; i < 2 * kHalfPlaneDirections; ++i) spectrum.values[static_cast<size_t>(i)] = static_cast<float>(i);
  HalfPlaneSpectrum scaled;
  EXPECT_TRUE(ScaledSpectrum(setup, spectrum, 2.0f, scaled));
  EXPECT_EQ(scaled.values[69], 138.0f);
  EXPECT_FALSE(ScaledSpectrum(setup, spectrum, 3e37f, scaled));  // past float range
  spectrum.values[69] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(ScaledSpectrum(setup, spectrum, 1.0f, scaled));

  HalfPlaneTotals totals;
  EXPECT_EQ(AverageReportedHeight(totals), 0.0f);  // nothing written: 0, not 0/0
  HalfPlaneParameters p;
  p.reported_height = 1.0f;
  CountRecord(totals, p);
  p.reported_height = 2.0f;
  CountRecord(totals, p);
  EXPECT_EQ(totals.count, 2);
  EXPECT_FLOAT_EQ(AverageReportedHeight(totals), 1.5f);
  // Heights matched to absurd buoy heights: a sum beyond float is no average.
  p.reported_height = 3.0e38f;
  CountRecord(totals, p);
  CountRecord(totals, p);
  EXPECT_EQ(AverageReportedHeight(totals), 99.0f);
}

}  // namespace
}  // namespace quellan
