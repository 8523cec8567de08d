#include "ndbc/ndbc_coefficients.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "support/spectra.h"

namespace quellan {
namespace {

using test::PeakBin;

NdbcSpectrum OneBand(float E, float r1, float r2, float alpha1, float alpha2) {
  NdbcSpectrum s;
  s.stamp = 95110112;
  s.n = 1;
  s.f[0] = 0.1f;
  s.E[0] = E;
  s.r1[0] = r1;
  s.r2[0] = r2;
  s.alpha1[0] = alpha1;
  s.alpha2[0] = alpha2;
  return s;
}

class NdbcCoefficientsTest : public ::testing::Test {
 protected:
  DirectionRow Estimate(const NdbcSpectrum& s) {
    NoNotices notices;
    std::optional<int> last;
    EstimateNdbcSpectrum(tables_, s, last, notices, rows_);
    return rows_[0];
  }

  MemTables tables_ = MakeMemTables();
  NdbcDirectionRows rows_{};
};

TEST(NauticalBinTest, CartesianGoingToBecomesNauticalGoingTo) {
  struct Case {
    int k, m;
  };
  // Nautical 90 - θ: k = 36 (travelling north) is nautical 0, bin 144.
  const Case cases[] = {{36, 144}, {144, 36}, {1, 35}, {35, 1}, {37, 143}, {108, 72}, {72, 108}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(NauticalBin(c.k), c.m);
  }
  DirectionRow cartesian{};
  for (int k = 1; k <= kDirectionBins; ++k) cartesian[static_cast<size_t>(k - 1)] = static_cast<float>(k);
  DirectionRow nautical{};
  NauticalRow(cartesian, nautical);
  EXPECT_EQ(nautical[143], 36.0f);
  EXPECT_EQ(nautical[35], 144.0f);
  EXPECT_EQ(nautical[71], 108.0f);
}

TEST(ToCartesianTest, WavesFromTheWestTravelEast) {
  const CartesianCoefficients c = ToCartesian(1.0f, 1.0f, 270.0f, 270.0f);
  EXPECT_NEAR(c.a1, 1.0f, 1e-6f);
  EXPECT_NEAR(c.b1, 0.0f, 1e-6f);
  EXPECT_NEAR(c.a2, 1.0f, 1e-6f);
  EXPECT_NEAR(c.b2, 0.0f, 1e-5f);
  // From the north: travelling south, β1 = 270.
  const CartesianCoefficients north = ToCartesian(0.8f, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(north.a1, 0.0f, 1e-6f);
  EXPECT_NEAR(north.b1, -0.8f, 1e-6f);
}

// The bands' coefficients with the sines and cosines eight at a time are
// ToCartesian's to the bit, for every direction an archive line can hold (a
// four-digit count of tenths, -99.9 to 999.9 degrees) as α1 and as α2, and for
// directions of no line (tiny, huge, infinite, NaN); with the vector paths off too.
TEST(ToCartesianTest, BandsOfASpectrumTakeToCartesiansBits) {
  std::vector<float> alphas;
  for (int tenths = -999; tenths <= 9999; ++tenths) alphas.push_back(static_cast<float>(tenths) / 10.0f);
  for (const float odd : {1e-30f, -3e-6f, 0.013f, 6875.5f, -2.5e7f, 1e30f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    alphas.push_back(odd);
  }
  for (const bool vector : {true, false}) {
    SetVectorPathsAllowed(vector);
    SCOPED_TRACE(vector ? "vector paths on" : "vector paths off");
    for (size_t first = 0; first < alphas.size(); first += kNdbcMaxBands) {
      NdbcSpectrum s;
      s.n = static_cast<int>(std::min<size_t>(kNdbcMaxBands, alphas.size() - first));
      for (size_t b = 0; b < static_cast<size_t>(s.n); ++b) {
        s.E[b] = 0.5f + static_cast<float>(b);
        s.r1[b] = 0.05f + 0.009f * static_cast<float>(b);
        s.r2[b] = 0.97f - 0.008f * static_cast<float>(b);
        s.alpha1[b] = alphas[first + b];
        s.alpha2[b] = alphas[(first + b + 4999) % alphas.size()];  // α2 apart from α1
      }
      std::vector<MemBand> bands(static_cast<size_t>(s.n));
      CartesianBands(s, bands);
      for (size_t b = 0; b < bands.size(); ++b) {
        const CartesianCoefficients c = ToCartesian(s.r1[b], s.r2[b], s.alpha1[b], s.alpha2[b]);
        const float expected[] = {s.E[b], c.a1, c.b1, c.a2, c.b2};
        const float got[] = {bands[b].E, bands[b].a1, bands[b].b1, bands[b].a2, bands[b].b2};
        for (size_t v = 0; v < 5; ++v) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(got[v]), std::bit_cast<std::uint32_t>(expected[v]))
              << "α1 " << s.alpha1[b] << ", α2 " << s.alpha2[b] << ", value " << v;
        }
      }
    }
  }
  SetVectorPathsAllowed(true);
}

TEST_F(NdbcCoefficientsTest, EstimateLandsInTheCartesianGoingToFrame) {
  // No directional information: E/(2π) in every bin.
  const DirectionRow even = Estimate(OneBand(2.0f, 0.0f, 0.0f, 123.0f, 45.0f));
  for (float v : even) EXPECT_NEAR(v, 2.0f / 6.2831853f, 1e-5f);

  // From the west: peak at k = 144 (travelling east), which is nautical bin 36.
  const DirectionRow west = Estimate(OneBand(1.0f, 1.0f, 1.0f, 270.0f, 270.0f));
  EXPECT_EQ(PeakBin(west), 144);
  EXPECT_EQ(NauticalBin(PeakBin(west)), 36);

  // From the north: peak at k = 108 (travelling south), nautical bin 72 (180 degrees).
  const DirectionRow north = Estimate(OneBand(1.0f, 0.8f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(PeakBin(north), 108);
  EXPECT_EQ(NauticalBin(PeakBin(north)), 72);
}

TEST_F(NdbcCoefficientsTest, RenormalisationNoticeOncePerSpectrum) {
  // r1 = r2 = 3 (a bad band) makes the multipliers far longer than 50.
  NdbcSpectrum s = OneBand(1.0f, 3.0f, 3.0f, 270.0f, 270.0f);
  s.n = 3;
  for (size_t b = 1; b < 3; ++b) {
    s.f[b] = 0.1f + 0.01f * static_cast<float>(b);
    s.E[b] = 1.0f;
    s.r1[b] = b == 1 ? 0.5f : 3.0f;
    s.r2[b] = b == 1 ? 0.3f : 3.0f;
    s.alpha1[b] = 270.0f;
    s.alpha2[b] = 270.0f;
  }
  CollectedNotices notices;
  std::optional<int> last;
  EstimateNdbcSpectrum(tables_, s, last, notices, rows_);
  EstimateNdbcSpectrum(tables_, s, last, notices, rows_);  // the same time again: no second notice
  s.stamp = 95110113;
  EstimateNdbcSpectrum(tables_, s, last, notices, rows_);
  EXPECT_EQ(notices.lines(), (std::vector<std::string>{"no MEM soluation at 95110112", "no MEM soluation at 95110113"}));
  EXPECT_EQ(last, 95110113);
}

}  // namespace
}  // namespace quellan
