#include "ndbc/ndbc_records.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "ndbc/ndbc_coefficients.h"
#include "spectral/half_plane.h"
#include "support/flush_to_zero.h"

namespace quellan {
namespace {

NdbcObservation Observation(float Hs, float Tm, float Tp, float wave_direction) {
  NdbcObservation o;
  o.time = RoundToHour(95, 11, 1, 12, 0);
  o.Hs = Hs;
  o.Tm = Tm;
  o.Tp = Tp;
  o.wave_direction = wave_direction;
  return o;
}

TEST(ParameterRowOfTest, MissingWavesAndWindTakeTheirMarkers) {
  struct Case {
    const char* name;
    NdbcObservation o;
    AdjustedWind wind;
    bool write_row, count_height;
    float Hs, Tp, Tm, direction, U, Udir;
  };
  const Case cases[] = {
      {"valid", Observation(2.1f, 6.8f, 11.1f, 285.0f), {7.6f, 295.0f}, true, true, 2.1f, 11.1f, 6.8f, 285.0f, 7.6f, 295.0f},
      {"wind direction missing", Observation(2.1f, 6.8f, 11.1f, 285.0f), {8.6f, 999.9f}, true, true,
       2.1f, 11.1f, 6.8f, 285.0f, 99.0f, 999.0f},
      {"calm", Observation(2.1f, 6.8f, 11.1f, 285.0f), {99.0f, 999.0f}, true, true, 2.1f, 11.1f, 6.8f, 285.0f, 99.0f, 999.0f},
      {"speed missing, direction given", Observation(2.1f, 6.8f, 11.1f, 285.0f), {99.99f, 295.0f}, true, true,
       2.1f, 11.1f, 6.8f, 285.0f, 99.0f, 295.0f},
      {"height missing", Observation(99.9f, 6.8f, 11.1f, 285.0f), {7.6f, 295.0f}, true, false,
       99.0f, 99.0f, 99.0f, 999.0f, 7.6f, 295.0f},
      {"no wave data at all", Observation(0.0f, 0.0f, 0.0f, 999.0f), {7.6f, 295.0f}, true, false,
       99.0f, 99.0f, 99.0f, 999.0f, 7.6f, 295.0f},
      {"nothing at all", Observation(99.9f, 99.9f, 99.9f, 999.0f), {8.0f, 999.9f}, false, false,
       99.0f, 99.0f, 99.0f, 999.0f, 99.0f, 999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParameterOutcome out = ParameterRowOf(c.o, c.wind);
    EXPECT_EQ(out.write_row, c.write_row);
    EXPECT_EQ(out.count_height, c.count_height);
    EXPECT_EQ(out.row.height, c.Hs);
    EXPECT_EQ(out.row.peak_period, c.Tp);
    EXPECT_EQ(out.row.mean_period, c.Tm);
    EXPECT_EQ(out.row.direction, c.direction);
    EXPECT_EQ(out.row.wind_speed, c.U);
    EXPECT_EQ(out.row.wind_direction, c.Udir);
    EXPECT_EQ(out.last.U, c.U);
    EXPECT_EQ(out.last.Udir, c.Udir);
    EXPECT_EQ(out.last.Hs, c.Hs);
    EXPECT_EQ(out.row.hour, 12);
  }
}

TEST(LastParametersOfTest, AnIgnoredLineKeepsItsValuesWithTheWindMarkers) {
  struct Case {
    float U, Udir;          // as decoded
    float last_U, last_Udir;
  };
  const Case cases[] = {
      {99.99f, 999.9f, 99.0f, 999.0f},  // both missing: 99 and 999, not 100.0 and 1000.
      {5.0f, 999.9f, 5.0f, 999.0f},
      {99.99f, 270.0f, 99.0f, 270.0f},
      {5.0f, 270.0f, 5.0f, 270.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.U * 1000.0f + c.Udir);
    NdbcObservation o = Observation(99.9f, 6.8f, 11.1f, 285.0f);
    o.U = c.U;
    o.Udir = c.Udir;
    const LastParameters last = LastParametersOf(o);
    EXPECT_EQ(last.U, c.last_U);
    EXPECT_EQ(last.Udir, c.last_Udir);
    EXPECT_EQ(last.Hs, 99.9f);  // no wave check on an ignored line
    EXPECT_EQ(last.wave_direction, 285.0f);
  }
}

NdbcSpectrum Bands(std::initializer_list<float> f, std::initializer_list<float> E) {
  NdbcSpectrum s;
  s.n = static_cast<int>(f.size());
  std::copy(f.begin(), f.end(), s.f.begin());
  std::copy(E.begin(), E.end(), s.E.begin());
  return s;
}

TEST(BuoyPeakPeriodTest, LargestBandEnergyTiesToTheLowerBand) {
  // Band energies 1/16, 2/16 and 2/16 (the last band's width is its lower
  // interval), exact in float: the tie goes to the lower band, 8 s.
  EXPECT_EQ(BuoyPeakPeriod(Bands({0.0625f, 0.125f, 0.1875f}, {1.0f, 2.0f, 2.0f}), 0.0f), 8.0f);
  // Widths count: the wider band 0.10 (width 0.03) beats the denser 0.05 (width 0.01).
  EXPECT_FLOAT_EQ(BuoyPeakPeriod(Bands({0.04f, 0.05f, 0.06f, 0.10f, 0.12f}, {0.0f, 3.0f, 0.0f, 2.0f, 0.0f}), 0.0f),
                  1.0f / 0.10f);
  // No energy: the previous peak stays (0 before any).
  EXPECT_EQ(BuoyPeakPeriod(Bands({0.05f, 0.06f}, {0.0f, 0.0f}), 8.0f), 8.0f);
  EXPECT_EQ(BuoyPeakPeriod(Bands({0.05f, 0.06f}, {0.0f, 0.0f}), 0.0f), 0.0f);
  // One band: its own peak when it holds energy.
  EXPECT_FLOAT_EQ(BuoyPeakPeriod(Bands({0.08f}, {1.0f}), 0.0f), 12.5f);
}

TEST(FrequencyBracketsTest, GridFrequenciesBetweenTwoBandsOrAtTheEnds) {
  // Buoy bands 0.05 to 0.40 Hz by 0.05; the 42-frequency grid from 0.04 to 0.45 Hz.
  NdbcSpectrum s = Bands({0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f}, {});
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  FrequencyBrackets brackets;
  MakeFrequencyBrackets(grid, s, brackets);
  EXPECT_TRUE(BracketsFit(brackets, s));
  struct Case {
    int j, lo, up;  // j 1-based
  };
  // (Grid frequencies that equal a band frequency, 0.05 or 0.40, come out of the
  // running float addition an ulp below it: they take the band below with a
  // weight of almost 0, the same values to the printed digits.)
  const Case cases[] = {{1, 1, 1}, {3, 1, 2}, {4, 1, 2}, {8, 2, 3}, {36, 7, 8}, {38, 8, 8}, {42, 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    EXPECT_EQ(brackets.of[static_cast<size_t>(c.j - 1)].lo, c.lo);
    EXPECT_EQ(brackets.of[static_cast<size_t>(c.j - 1)].up, c.up);
  }
  s.f[3] = 0.21f;
  EXPECT_FALSE(BracketsFit(brackets, s));

  // The rows: 0.07 Hz lies 2/5 of the way from band 1 to band 2.
  s.f[3] = 0.20f;
  NdbcDirectionRows cartesian{};
  for (size_t b = 0; b < 8; ++b) cartesian[b].fill(static_cast<float>(b + 1) * 10.0f);
  std::array<DirectionRow, 42> rows{};
  InterpolatedRows(grid, s, brackets, cartesian, rows);
  EXPECT_FLOAT_EQ(rows[0][0], 10.0f);   // 0.04: below the first band
  EXPECT_NEAR(rows[3][5], 14.0f, 1e-4f);  // 0.07: 0.6·10 + 0.4·20
  EXPECT_FLOAT_EQ(rows[41][143], 80.0f);  // 0.45: the last band unchanged
  EXPECT_NEAR(rows[36][7], 80.0f, 1e-4f);  // 0.40: on the last band
}

// The rows blended on 16 and 8 lanes are those of the plain loop, bit for bit,
// whatever the weights and values (subnormal, zero of either sign, huge), with
// underflow flushed or not.
TEST(InterpolatedRowsTest, EveryVectorPathGivesThePlainBits) {
  std::mt19937 random(24);
  std::uniform_real_distribution<float> exponent(-45.0f, 38.0f);
  NdbcSpectrum s;
  s.n = 38;
  for (size_t b = 0; b < 38; ++b) s.f[b] = 0.03f + 0.01f * static_cast<float>(b) + (b % 7 == 0 ? 1e-4f : 0.0f);
  NdbcDirectionRows cartesian{};
  for (size_t b = 0; b < 38; ++b) {
    for (float& v : cartesian[b]) {
      const float magnitude = std::pow(10.0f, exponent(random));
      v = random() % 11 == 0 ? (random() % 2 ? -0.0f : 0.0f) : (random() % 5 == 0 ? -magnitude : magnitude);
    }
  }
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  FrequencyBrackets brackets;
  MakeFrequencyBrackets(grid, s, brackets);
  std::array<DirectionRow, 42> plain{};
  std::array<DirectionRow, 42> rows{};
  for (const bool flush_to_zero : {true, false}) {
    const test::FlushToZeroScope mode(flush_to_zero);
    SetVectorPathsAllowed(false);
    InterpolatedRows(grid, s, brackets, cartesian, plain);
    for (const bool avx512 : {true, false}) {
      SCOPED_TRACE(testing::Message() << (avx512 ? "16" : "8") << " lanes, flush to zero " << flush_to_zero);
      SetVectorPathsAllowed(true);
      SetAvx512PathsAllowed(avx512);
      rows = {};
      InterpolatedRows(grid, s, brackets, cartesian, rows);
      for (size_t j = 0; j < rows.size(); ++j) {
        for (size_t d = 0; d < rows[j].size(); ++d) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(rows[j][d]), std::bit_cast<std::uint32_t>(plain[j][d]))
              << "row " << j << " bin " << d;
        }
      }
    }
  }
  SetAvx512PathsAllowed(true);
}

// The Kelmarin set's rows estimated and interpolated on the projection's arc
// alone give the whole rows' bits there, and the same projection to the bit,
// on every path: for grids whose arc goes round past bin 144 and grids whose
// arc does not. The bins off the arc are NaN before the interpolation, so any
// of them that reached the projection would show.
TEST(KelmarinArcTest, RowsOnTheProjectedArcProjectAsWholeRows) {
  std::mt19937 random(2401);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  NdbcSpectrum s;
  s.n = 47;
  for (size_t b = 0; b < 47; ++b) {
    s.f[b] = 0.02f + 0.01f * static_cast<float>(b);
    s.E[b] = b % 13 == 5 ? 0.0f : 3.0f * unit(random) * unit(random);
    // Mostly buoy-like coefficients, some beyond 1 (sharp, renormalised bands).
    const float reach = b % 9 == 4 ? 3.0f : 0.95f;
    s.r1[b] = reach * unit(random);
    s.r2[b] = reach * unit(random);
    s.alpha1[b] = 360.0f * unit(random);
    s.alpha2[b] = 360.0f * unit(random);
  }
  const MemTables tables = MakeMemTables();
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  FrequencyBrackets brackets;
  MakeFrequencyBrackets(grid, s, brackets);
  const std::span<const DirectionRow>::size_type nf = static_cast<size_t>(grid.nf);

  struct Case {
    float orientation;
    bool wraps;  // the arc goes round past bin 144
  };
  const Case cases[] = {{0.0f, true}, {40.0f, true}, {90.0f, false}, {200.0f, false}, {271.3f, false},
                        {300.0f, true}, {357.5f, true}};
  enum class Path { kSixteenLanes, kEightLanes, kScalar };
  for (const Case& c : cases) {
    const HalfPlaneSetup setup = MakeHalfPlaneSetup(c.orientation, 0.5f, grid);
    const DirectionArc arc = ProjectedArc(setup);
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", arc (" << arc.first << ", "
                                    << arc.count << ")");
    EXPECT_EQ(arc.first + arc.count > kDirectionBins, c.wraps);
    EXPECT_LE(arc.count, 72);
    for (const Path path : {Path::kSixteenLanes, Path::kEightLanes, Path::kScalar}) {
      SCOPED_TRACE(path == Path::kScalar ? "scalar" : (path == Path::kEightLanes ? "8 lanes" : "16 lanes"));
      SetVectorPathsAllowed(path != Path::kScalar);
      SetAvx512PathsAllowed(path == Path::kSixteenLanes);
      NdbcDirectionRows whole{};
      // NaN where the estimate leaves a bin as it was: the interpolation's
      // blocks take some bins off the arc, and NaN would reach the projection.
      NdbcDirectionRows partial;
      for (DirectionRow& row : partial) row.fill(std::nanf(""));
      const int whole_renormalised = EstimateNdbcBands(tables, s, whole);
      const int partial_renormalised =
          EstimateNdbcBands(tables, s, partial, DirectionalEstimator::kClosedForm, nullptr, arc);
      EXPECT_EQ(partial_renormalised, whole_renormalised);
      EXPECT_GT(whole_renormalised, 0);
      for (size_t b = 0; b < 47; ++b) {
        for (int i = 0; i < kDirectionBins; ++i) {
          if (!arc.Holds(i)) continue;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(partial[b][static_cast<size_t>(i)]),
                    std::bit_cast<std::uint32_t>(whole[b][static_cast<size_t>(i)]))
              << "band " << b + 1 << " bin " << i + 1;
        }
      }

      std::array<DirectionRow, 42> whole_rows{};
      std::array<DirectionRow, 42> partial_rows;
      for (DirectionRow& row : partial_rows) row.fill(std::nanf(""));
      InterpolatedRows(grid, s, brackets, whole, std::span<DirectionRow>(whole_rows.data(), nf));
      InterpolatedRows(grid, s, brackets, partial, std::span<DirectionRow>(partial_rows.data(), nf), arc);
      HalfPlaneSpectrum whole_spectrum;
      HalfPlaneSpectrum partial_spectrum;
      const HalfPlaneParameters from_whole =
          Project(setup, std::span<const DirectionRow>(whole_rows.data(), nf), 2.0f, 250.0f,
                  HeightMatchOption::kFullPlane, whole_spectrum);
      const HalfPlaneParameters from_partial =
          Project(setup, std::span<const DirectionRow>(partial_rows.data(), nf), 2.0f, 250.0f,
                  HeightMatchOption::kFullPlane, partial_spectrum);
      ASSERT_TRUE(from_whole.has_energy);
      EXPECT_EQ(from_partial.has_energy, from_whole.has_energy);
      const float HalfPlaneParameters::*fields[] = {
          &HalfPlaneParameters::half_height,         &HalfPlaneParameters::buoy_half_height,
          &HalfPlaneParameters::fp,                  &HalfPlaneParameters::Tp,
          &HalfPlaneParameters::Tm,                  &HalfPlaneParameters::grid_mean_direction,
          &HalfPlaneParameters::nautical_mean_direction, &HalfPlaneParameters::scale,
          &HalfPlaneParameters::reported_height};
      for (const auto field : fields) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(from_partial.*field), std::bit_cast<std::uint32_t>(from_whole.*field));
      }
      for (size_t v = 0; v < nf * kHalfPlaneDirections; ++v) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(partial_spectrum.values[v]),
                  std::bit_cast<std::uint32_t>(whole_spectrum.values[v]))
            << "frequency " << v / kHalfPlaneDirections + 1 << " direction " << v % kHalfPlaneDirections + 1;
      }
    }
  }
  SetVectorPathsAllowed(true);
  SetAvx512PathsAllowed(true);
}

TEST(KelmarinWindTest, DirectionOfTravelRelativeToTheGrid) {
  struct Case {
    float U, Udir, x;
    float out_U, direction;
  };
  const Case cases[] = {
      {8.0f, 270.0f, 0.0f, 8.0f, 0.0f},      // from the west, travelling along +x
      {8.0f, 90.0f, 0.0f, 8.0f, -180.0f},    // 180 is brought to -180
      {8.0f, 305.0f, 270.0f, 8.0f, 55.0f},   // -305 + 360
      {8.0f, 0.0f, 350.0f, 8.0f, -80.0f},
      {8.0f, 10.0f, 200.0f, 8.0f, 60.0f},
      {99.0f, 999.0f, 0.0f, 0.0f, -90.0f},   // missing
      {99.99f, 270.0f, 0.0f, 0.0f, -90.0f},  // missing speed
      {8.0f, 999.9f, 0.0f, 0.0f, -90.0f},    // missing direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Udir);
    const HeaderWind w = KelmarinWind(c.U, c.Udir, c.x);
    EXPECT_EQ(w.U, c.out_U);
    EXPECT_FLOAT_EQ(w.direction, c.direction);
  }
}

}  // namespace
}  // namespace quellan
