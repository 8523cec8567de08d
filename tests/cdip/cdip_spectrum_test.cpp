/*
 * Checks how a gauge record of 64 bands, each with an energy and the coefficients a1, b1, a2 and
 * b2, becomes rows of 144 direction bins 2.5 degrees wide. Records are built by hand, estimated
 * into a Cartesian and a nautical copy, reduced to the bands a frequency grid needs and, in one
 * test, projected on a half plane. The shorter routes are held to the bits of the full one, so a
 * change to the arithmetic of one route has to be matched in the others. The tests share no data,
 * but one of them switches the vector paths on and off.
 */
#include "cdip/cdip_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "spectral/half_plane.h"
#include "support/spectra.h"

namespace quellan {
namespace {

using test::PeakBin;

TEST(CdipSpectrumTest, BinsAreTurnedIntoBothGoingToFrames) {
  struct Case {
    int source, cartesian, nautical;
  };
  // The rows follow two rules, each result brought back into 1 to 144: Cartesian is 108 - source
  // and nautical is source + 72. Source 144 gives -36, hence 108, and 216, hence 72.
  const Case cases[] = {
      {1, 107, 73},    // 2.5 from: 267.5 Cartesian, 182.5 nautical going to
      {108, 144, 36},  // 270 from (west): going east, Cartesian 0
      {72, 36, 144},   // 180 from (south): going north, Cartesian 90
      {144, 108, 72},  // from north: going south, Cartesian 270
      {107, 1, 35},    // 267.5 from: going to 87.5 nautical, Cartesian 2.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(CdipCartesianBin(c.source), c.cartesian);
    EXPECT_EQ(CdipNauticalBin(c.source), c.nautical);
  }
  // The listed cases cannot show that two sources never share a bin. A set drops duplicates, so
  // 144 entries from 144 sources mean that no energy of one bin lands on that of another.
  std::set<int> cartesian;
  std::set<int> nautical;
  for (int i = 1; i <= kDirectionBins; ++i) {
    cartesian.insert(CdipCartesianBin(i));
    nautical.insert(CdipNauticalBin(i));
  }
  EXPECT_EQ(cartesian.size(), 144u);
  EXPECT_EQ(*cartesian.begin(), 1);
  EXPECT_EQ(*cartesian.rbegin(), 144);
  EXPECT_EQ(nautical.size(), 144u);
  EXPECT_EQ(*nautical.rbegin(), 144);
}

// Leaves most bands with zero coefficients, which must spread their energy evenly over the circle,
// and gives one band a direction, so that both the level and the turning of the bins can be read
// from the result.
TEST(CdipSpectrumTest, EstimatesEveryBandIntoBothCopies) {
  const MemTables tables = MakeMemTables();
  auto record = std::make_unique<CdipRecord>();
  for (int b = 0; b < kCdipBands; ++b) {
    record->bands[static_cast<size_t>(b)].frequency = 0.01f * static_cast<float>(b + 1);
    record->bands[static_cast<size_t>(b)].E = 2.0f;
  }
  // Band 20 from the north (a1 = a2 = 1); band 30 renormalised without a word.
  record->bands[19].a1 = 1.0f;
  record->bands[19].a2 = 1.0f;
  // A coefficient of a unit direction vector cannot exceed 1, so 2.207 forces the renormalising.
  // Nothing below reads this band: the check is that the estimate runs through with it.
  record->bands[29].a1 = 2.207f;
  record->bands[29].a2 = 2.207f;
  auto spectrum = std::make_unique<FullPlaneSpectrum>();
  EstimateCdipSpectrum(tables, *record, *spectrum);
  EXPECT_EQ(spectrum->bands, 64);
  EXPECT_FLOAT_EQ(spectrum->frequency[63], 0.64f);
  // E is 2, so each bin holds 2 / 6.2832 = 0.31831. The first row of one copy and the last row of
  // the other are read, which also covers both ends of the band loop.
  for (int d = 0; d < kDirectionBins; ++d) {
    EXPECT_NEAR(spectrum->cartesian[0][static_cast<size_t>(d)], 0.3183099f, 2e-6f);  // E / (2π)
    EXPECT_NEAR(spectrum->nautical[63][static_cast<size_t>(d)], 0.3183099f, 2e-6f);
  }
  // Waves from the north are source bin 144, so these peaks are the pair 108 and 72 of the bin
  // table in the first test.
  EXPECT_EQ(PeakBin(spectrum->cartesian[19]), 108);  // travelling south, 270 Cartesian
  EXPECT_EQ(PeakBin(spectrum->nautical[19]), 72);    // 180 nautical going to
}

// The converter's shortcuts give the rows of the whole spectrum, bit for bit:
// the table's bands alone estimated, or the rows turned from the nautical copy.
TEST(CdipSpectrumTest, HalfPlaneRowsFromTheirBandsAloneAreThoseOfTheWholeSpectrum) {
  const MemTables tables = MakeMemTables();
  auto record = std::make_unique<CdipRecord>();
  for (int b = 0; b < kCdipBands; ++b) {
    CdipBand& band = record->bands[static_cast<size_t>(b)];
    // The mean direction of a band is the angle of (a1, b1), which is t. Steps of 0.1 radian over
    // 64 bands reach 6.3, about one full turn, so the peaks fall all round the circle.
    const float t = 0.1f * static_cast<float>(b);
    band.frequency = 0.025f + 0.0075f * static_cast<float>(b);
    // The 0.01 keeps a little energy in each band where b % 9 is 0.
    band.E = 0.01f + static_cast<float>(b % 9);
    band.a1 = 0.7f * std::cos(t);
    band.b1 = 0.7f * std::sin(t);
    band.a2 = 0.4f * std::cos(2.0f * t);
    band.b2 = 0.4f * std::sin(2.0f * t);
  }
  record->bands[20].a1 = 2.5f;  // renormalised
  auto spectrum = std::make_unique<FullPlaneSpectrum>();
  EstimateCdipSpectrum(tables, *record, *spectrum);
  auto nautical = std::make_unique<std::array<DirectionRow, kCdipBands>>();
  // The estimator is named here but left to its default in the call above. The comparison at the
  // end of the test holds only while both are the same.
  EstimateCdipNauticalRows(tables, *record, *nautical, DirectionalEstimator::kClosedForm, nullptr);
  for (int answer = 1; answer <= 3; ++answer) {
    SCOPED_TRACE(answer);
    const FrequencyGrid grid = FixedFrequencyGrid(answer);
    auto want = std::make_unique<std::array<DirectionRow, kCdipOutputFrequencies>>();
    auto alone = std::make_unique<std::array<DirectionRow, kCdipOutputFrequencies>>();
    auto turned = std::make_unique<std::array<DirectionRow, kCdipOutputFrequencies>>();
    CdipHalfPlaneRows(*spectrum, grid, *want);
    const int rows = EstimateCdipHalfPlaneRows(tables, *record, grid, *alone);
    CdipHalfPlaneRowsOfNautical(*nautical, grid, *turned);
    // The count is limited by the grid and by what is left of the band table after the grid's
    // offset. Only that many rows are compared.
    EXPECT_EQ(rows, std::min(grid.nf, kCdipOutputFrequencies - CdipBandTableOffset(grid)));
    for (size_t j = 0; j < static_cast<size_t>(rows); ++j) {
      // Bytes are compared rather than floats because == would let 0 and -0 pass as equal.
      EXPECT_EQ(std::memcmp((*alone)[j].data(), (*want)[j].data(), sizeof(DirectionRow)), 0) << j;
      EXPECT_EQ(std::memcmp((*turned)[j].data(), (*want)[j].data(), sizeof(DirectionRow)), 0) << j;
    }
  }
  EXPECT_EQ(std::memcmp(nautical->data(), spectrum->nautical.data(), sizeof(*nautical)), 0);
}

// The rows estimated on the projection's arc alone hold the whole rows' bits
// there and project the same to the bit, on every path, for arcs that go
// round past bin 144 and arcs that do not.
TEST(CdipSpectrumTest, HalfPlaneRowsOnTheProjectedArcProjectAsWholeRows) {
  const MemTables tables = MakeMemTables();
  auto record = std::make_unique<CdipRecord>();
  for (int b = 0; b < kCdipBands; ++b) {
    CdipBand& band = record->bands[static_cast<size_t>(b)];
    // Steps of 0.37 radian take the directions round the circle more than three times, so
    // neighbouring bands peak well apart, inside and outside the arc.
    const float t = 0.37f * static_cast<float>(b);
    band.frequency = 0.025f + 0.0075f * static_cast<float>(b);
    band.E = 0.01f + static_cast<float>(b % 9);
    band.a1 = 0.7f * std::cos(t);
    band.b1 = 0.7f * std::sin(t);
    // The shift of 0.3 sets the second harmonic off the axis of the first, so the distributions
    // are not symmetric about their mean direction.
    band.a2 = 0.4f * std::cos(2.0f * t + 0.3f);
    band.b2 = 0.4f * std::sin(2.0f * t + 0.3f);
  }
  record->bands[20].a1 = 2.5f;  // renormalised
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  enum class Path { kSixteenLanes, kEightLanes, kScalar };
  for (const float orientation : {0.0f, 90.0f, 200.0f, 300.0f}) {
    const HalfPlaneSetup setup = MakeHalfPlaneSetup(orientation, 0.5f, grid);
    const DirectionArc arc = ProjectedArc(setup);
    SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", arc (" << arc.first << ", " << arc.count
                                    << ")");
    // Of the four orientations, 0 and 300 must give an arc that runs past the last bin and 90 and
    // 200 one that does not. This keeps both kinds covered if the arc's calculation changes.
    EXPECT_EQ(arc.first + arc.count > kDirectionBins, orientation < 85.0f || orientation > 275.0f);
    for (const Path path : {Path::kSixteenLanes, Path::kEightLanes, Path::kScalar}) {
      SCOPED_TRACE(path == Path::kScalar ? "scalar" : (path == Path::kEightLanes ? "8 lanes" : "16 lanes"));
      // Eight lanes need the first switch on and the second off. Both must be set before the
      // estimates and projections below, so that whole and partial rows take the same path.
      SetVectorPathsAllowed(path != Path::kScalar);
      SetAvx512PathsAllowed(path == Path::kSixteenLanes);
      auto whole = std::make_unique<std::array<DirectionRow, kCdipOutputFrequencies>>();
      auto partial = std::make_unique<std::array<DirectionRow, kCdipOutputFrequencies>>();
      const int rows = EstimateCdipHalfPlaneRows(tables, *record, grid, *whole);
      EXPECT_EQ(EstimateCdipHalfPlaneRows(tables, *record, grid, *partial, DirectionalEstimator::kClosedForm,
                                          nullptr, arc),
                rows);
      for (size_t j = 0; j < static_cast<size_t>(rows); ++j) {
        for (int i = 0; i < kDirectionBins; ++i) {
          // Bins outside the arc carry no promise in the partial rows, so they are left out here.
          // The projection below shows that they do not matter.
          if (!arc.Holds(i)) continue;
          ASSERT_EQ(std::memcmp(&(*partial)[j][static_cast<size_t>(i)], &(*whole)[j][static_cast<size_t>(i)],
                                sizeof(float)),
                    0)
              << "row " << j << " bin " << i + 1;
        }
      }
      const std::span<const DirectionRow> whole_rows(whole->data(), static_cast<size_t>(grid.nf));
      const std::span<const DirectionRow> partial_rows(partial->data(), static_cast<size_t>(grid.nf));
      auto whole_spectrum = std::make_unique<HalfPlaneSpectrum>();
      auto partial_spectrum = std::make_unique<HalfPlaneSpectrum>();
      const HalfPlaneParameters from_whole =
          Project(setup, whole_rows, 2.0f, 250.0f, HeightMatchOption::kFullPlane, *whole_spectrum);
      const HalfPlaneParameters from_partial =
          Project(setup, partial_rows, 2.0f, 250.0f, HeightMatchOption::kFullPlane, *partial_spectrum);
      // Without energy the comparisons that follow could agree while showing nothing.
      ASSERT_TRUE(from_whole.has_energy);
      EXPECT_EQ(from_partial.has_energy, from_whole.has_energy);
      for (const auto field : {&HalfPlaneParameters::half_height, &HalfPlaneParameters::buoy_half_height,
                               &HalfPlaneParameters::fp, &HalfPlaneParameters::Tp, &HalfPlaneParameters::Tm,
                               &HalfPlaneParameters::grid_mean_direction,
                               &HalfPlaneParameters::nautical_mean_direction, &HalfPlaneParameters::scale,
                               &HalfPlaneParameters::reported_height}) {
        EXPECT_EQ(std::memcmp(&(from_partial.*field), &(from_whole.*field), sizeof(float)), 0);
      }
      // Only the first grid.nf * kHalfPlaneDirections values are compared, the part that belongs
      // to this grid.
      EXPECT_EQ(std::memcmp(partial_spectrum->values.data(), whole_spectrum->values.data(),
                            sizeof(float) * static_cast<size_t>(grid.nf * kHalfPlaneDirections)),
                0);
    }
  }
  // The scalar path comes last in the loop and leaves both switches off, so without these calls
  // later tests would stay on it.
  SetVectorPathsAllowed(true);
  SetAvx512PathsAllowed(true);
}

TEST(CdipSpectrumTest, BandTableServesEachGridFromItsBands) {
  auto spectrum = std::make_unique<FullPlaneSpectrum>();
  // Each band is filled with its own number, counted from 1, so a value in an output row tells
  // which band the row was taken from.
  for (int b = 0; b < kCdipBands; ++b) spectrum->cartesian[static_cast<size_t>(b)].fill(static_cast<float>(b + 1));
  std::array<DirectionRow, kCdipOutputFrequencies> rows{};
  struct Case {
    int answer;
    int first_band, last_band;
  };
  const Case cases[] = {
      {1, 4, 39},   // 0.04 .. 0.33 Hz
      {2, 8, 51},   // 0.06 .. 0.45 Hz: offset 2, band 8 first
      {3, 4, 51},   // 0.04 .. 0.45 Hz
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const FrequencyGrid grid = FixedFrequencyGrid(c.answer);
    CdipHalfPlaneRows(*spectrum, grid, rows);
    EXPECT_EQ(rows[0][0], static_cast<float>(c.first_band));
    EXPECT_EQ(rows[static_cast<size_t>(grid.nf - 1)][143], static_cast<float>(c.last_band));
  }
  CdipHalfPlaneRows(*spectrum, FixedFrequencyGrid(3), rows);
  // The bands go up by two as far as 16 and by one after it, so the rows pass over every second
  // band at the low frequencies.
  const int expected[] = {4, 6, 8, 10, 12, 14, 16, 17, 18};
  for (int j = 0; j < 9; ++j) EXPECT_EQ(rows[static_cast<size_t>(j)][5], static_cast<float>(expected[j])) << j;
  // Grid 2 starts at 0.06 Hz and so skips the table's first two entries, bands 4 and 6, to begin
  // at band 8.
  EXPECT_EQ(CdipBandTableOffset(FixedFrequencyGrid(2)), 2);
  EXPECT_EQ(CdipBandTableOffset(FixedFrequencyGrid(1)), 0);
}

}  // namespace
}  // namespace quellan
