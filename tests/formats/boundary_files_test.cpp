// The model boundary files' pieces: direction re-binning, the record parameters,
// the geometric frequency grid, the calendar and SWAN's record text.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "core/time_stamps.h"
#include "formats/boundary_spectra.h"
#include "formats/netcdf_spectrum_file.h"
#include "formats/swan_spectrum_file.h"
#include "support/files.h"

namespace quellan {
namespace {

constexpr float kRadiansPerDegree = 0.01745329f;

TEST(BoundaryFilesTest, DirectionsGoFromGoingToBinsToComingFromBinsKeepingTheEnergy) {
  struct Case {
    int from_bins, first_bin, to_bins;
    int spike;          // the going-to bin holding all the energy
    int expected_bin;   // the coming-from bin that takes it (or the first of two halves)
    bool halved;        // the spike lies on a border: half to each neighbour
  };
  // 144 bins, element k at 2.5 (k + 1) degrees going to: element 71 is 180 going to,
  // 0 coming from; element 73 is 185 going to, 5 coming from.
  const Case cases[] = {
      {144, 1, 144, 71, 0, false}, {144, 1, 36, 71, 0, false}, {144, 1, 36, 73, 0, true},
      {144, 1, 72, 72, 0, true},  {72, 0, 36, 0, 18, false},  {72, 0, 72, 36, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from_bins << " to " << c.to_bins << ", bin " << c.spike);
    std::vector<float> going_to(static_cast<size_t>(c.from_bins), 0.0f);
    going_to[static_cast<size_t>(c.spike)] = 2.0f;  // m^2/Hz/rad
    std::vector<float> out(static_cast<size_t>(c.to_bins));
    ComingFromDensities(going_to, 1, c.from_bins, c.first_bin, c.to_bins, out);
    const float energy_in = 2.0f * 2.0f * 3.14159265f / static_cast<float>(c.from_bins);
    const float energy_out = std::accumulate(out.begin(), out.end(), 0.0f) * 360.0f / static_cast<float>(c.to_bins);
    EXPECT_NEAR(energy_out, energy_in, 1e-5f * energy_in);
    const size_t at = static_cast<size_t>(c.expected_bin);
    if (c.halved) {
      EXPECT_FLOAT_EQ(out[at], out[at + 1]);
    } else {
      EXPECT_FLOAT_EQ(out[at], std::accumulate(out.begin(), out.end(), 0.0f));
    }
  }
}

TEST(BoundaryFilesTest, ParametersOfARecordFollowFromItsDensities) {
  // Two bands 0.1 and 0.2 Hz (widths 0.1 each); band 0.1 Hz holds 1 m^2/Hz/degree on
  // the bins 80, 90, 100 (coming from) and band 0.2 Hz a quarter of it everywhere.
  const std::vector<float> f = {0.1f, 0.2f};
  const std::vector<float> widths = BandWidths(f);
  std::vector<float> density(2 * 36, 0.0f);
  for (int d : {8, 9, 10}) density[static_cast<size_t>(d)] = 1.0f;
  for (int d = 0; d < 36; ++d) density[static_cast<size_t>(36 + d)] = 0.25f / 36.0f;
  const BoundaryParameters p = BoundaryParametersOf(f, widths, 36, density);
  ASSERT_TRUE(p.has_energy);
  // m0 = (3 * 10 + 0.25 * 10) * 0.1 = 3.25 m^2; Hs = 4 sqrt(3.25).
  EXPECT_NEAR(p.Hs, 4.0f * std::sqrt(3.25f), 1e-4f);
  EXPECT_FLOAT_EQ(p.Tp, 10.0f);
  EXPECT_NEAR(p.peak_direction, 90.0f, 1e-3f);
  // m1 = (1 + 2 cos 10 deg) / 3, spread sqrt(2 (1 - m1)) in degrees: 8.16 by hand.
  const float m1 = (1.0f + 2.0f * std::cos(10.0f * kRadiansPerDegree)) / 3.0f;
  EXPECT_NEAR(p.peak_spread, std::sqrt(2.0f * (1.0f - m1)) / kRadiansPerDegree, 0.01f);
  const std::vector<float> empty(2 * 36, 0.0f);
  EXPECT_FALSE(BoundaryParametersOf(f, widths, 36, empty).has_energy);
}

TEST(BoundaryFilesTest, GeometricGridKeepsTheEnergyOfTheBandsItCovers) {
  const std::vector<float> source = {0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.10f, 0.11f, 0.12f};
  const GeometricFrequencies grid = DefaultWw3Frequencies(source);
  EXPECT_FLOAT_EQ(grid.first, 0.03f);
  EXPECT_GE(grid.first * std::pow(grid.factor, static_cast<float>(grid.count - 1)), 0.12f * 0.9999f);
  EXPECT_LT(grid.first * std::pow(grid.factor, static_cast<float>(grid.count - 2)), 0.12f);
  // A flat spectrum of 1 m^2/Hz over the bands away from the grid's ends keeps its energy.
  const FrequencyRebinning r = MakeFrequencyRebinning(source, grid);
  std::vector<float> target(r.centres.size(), 0.0f);
  const std::vector<float> widths = BandWidths(source);
  for (const FrequencyRebinning::Share& s : r.shares) target[s.target] += s.weight * r.widths[s.target];
  float kept = 0.0f;
  for (size_t k = 0; k < target.size(); ++k) kept += target[k];
  const float total = std::accumulate(widths.begin(), widths.end(), 0.0f);
  // Only the part of the first band below the grid's lowest edge (0.025 Hz up to
  // 0.03 / sqrt(1.1) = 0.0286 Hz) is outside it.
  const float lowest_edge = grid.first / std::sqrt(grid.factor);
  EXPECT_NEAR(kept, total - (lowest_edge - 0.025f), 1e-5f);
}

TEST(BoundaryFilesTest, StampsAreHoursSince1970OnTheCalendar) {
  struct Case {
    int stamp;
    long long seconds;   // from Python's datetime
    const char* swan;
  };
  const Case cases[] = {
      {95110100, 815184000LL, "19951101.000000"},
      {49123123, 2524604400LL, "20491231.230000"},
      {22905, 951800400LL, "20000229.050000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(StampSeconds(c.stamp), c.seconds);
    EXPECT_EQ(SwanTime(c.seconds), c.swan);
  }
}

TEST(BoundaryFilesTest, SwanRecordsAreFactorAndIntegersZeroOrNodata) {
  test::TempFolder folder;
  const SwanSpectrumWriter writer((folder / "b.sp2").string(), 4, test::TestOutputs());
  BoundaryRecord record;
  record.time = StampSeconds(95110100);
  const std::vector<float> density = {0.0f, 0.5f, 1.0f, 0.25f, 2.0f, 0.0f, 0.0f, 1.5f};
  std::string bytes;
  record.density = density;
  writer.Format(record, bytes);
  EXPECT_EQ(bytes,
            "19951101.000000                         date and time\n"
            // The factor is the largest value over 99999 in single precision, 2/99999;
            // each value over it rounds to the nearest integer (24999.75 gives 25000).
            "FACTOR\n2.00001996E-05\n"
            "     0 25000 50000 12500\n 99999     0     0 74999\n");
  const std::vector<float> zeros(8, 0.0f);
  record.density = zeros;
  writer.Format(record, bytes);
  EXPECT_EQ(bytes, "19951101.000000                         date and time\nZERO\n");
  record.density = {};
  writer.Format(record, bytes);
  EXPECT_EQ(bytes, "19951101.000000                         date and time\nNODATA\n");
}

}  // namespace
}  // namespace quellan
