#include "spectral/mem_estimator.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/spectra.h"

namespace quellan {
namespace {

using test::PeakBin;

// The same closed form evaluated in double: the float kernel must stay within
// a few float epsilons of it (relative to the largest bin).
struct Reference {
  std::array<double, kDirectionBins> distribution{};
  double n = 0.0;
};

Reference ReferenceDistribution(double a1, double b1, double a2, double b2) {
  const double pi = 3.14159265358979323846;
  // g runs from 0.75, where the squares sum to 1, up to 1, where they sum to 0 or 2. All four
  // coefficients must be scaled before D is formed from them.
  const double g = 0.875 - 0.125 * std::cos(pi * (a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2 - 1.0));
  a1 *= g;
  b1 *= g;
  a2 *= g;
  b2 *= g;
  const double D = 1.0 + a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2;
  double l1 = 2.0 * a1 * (a2 - D) + 2.0 * b1 * b2;
  double l2 = -2.0 * b1 * (a2 + D) + 2.0 * a1 * b2;
  double l3 = a1 * a1 - b1 * b1 - 2.0 * a2 * D;
  double l4 = 2.0 * a1 * b1 - 2.0 * b2 * D;
  Reference ref;
  ref.n = std::sqrt(l1 * l1 + l2 * l2 + l3 * l3 + l4 * l4);
  // Dividing by n leaves length 1, not 50, so the distribution turns abruptly broader just past
  // the limit. ref.n keeps the length from before the division.
  if (ref.n > 50.0) {
    l1 /= ref.n;
    l2 /= ref.n;
    l3 /= ref.n;
    l4 /= ref.n;
  }
  const double width = 2.5 * pi / 180.0;
  double Z = 0.0;
  // Bins count from 1, so the angles run from 2.5 to 360 degrees and 0 degrees falls in the last
  // bin.
  for (int d = 1; d <= kDirectionBins; ++d) {
    const double t = d * width;
    ref.distribution[d - 1] = std::exp(-(l1 * std::cos(t) + l2 * std::sin(t) + l3 * std::cos(2 * t) + l4 * std::sin(2 * t)));
    Z += ref.distribution[d - 1];
  }
  for (double& v : ref.distribution) v /= Z * width;
  return ref;
}

float Integral(const DirectionRow& row) {
  // Summing in double keeps the rounding of 144 additions out of the tight tolerances on the
  // result.
  double sum = 0.0;
  for (float v : row) sum += static_cast<double>(v);
  return static_cast<float>(sum * static_cast<double>(kDirectionBinWidth));
}

class MemEstimatorTest : public testing::Test {
 protected:
  MemTables tables_ = MakeMemTables();
  DirectionRow row_{};
};

// The shortest arc holding the named bins, round past bin 144 where that is shorter.
TEST(DirectionArcTest, ArcHoldingIsTheCircleLessItsLongestGap) {
  struct Case {
    std::vector<std::uint8_t> bins;
    int first, count;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{5}, 5, 1},
      {{7, 5, 6, 5}, 5, 3},          // any order, repeats
      {{10, 20, 100}, 100, 65},      // 100 .. 143, 0 .. 20
      {{10, 20, 60}, 10, 51},        // within the row
      {{143, 0}, 143, 2},            // neighbours across bin 144
      {{0, 143, 1, 142, 70}, 142, 73},  // the longest gap between 70 and 142
  };
  for (const Case& c : cases) {
    const DirectionArc arc = ArcHolding(c.bins);
    EXPECT_EQ(arc.first, c.first) << testing::PrintToString(c.bins);
    EXPECT_EQ(arc.count, c.count) << testing::PrintToString(c.bins);
    for (const std::uint8_t bin : c.bins) EXPECT_TRUE(arc.Holds(bin)) << int{bin};
  }
}

TEST_F(MemEstimatorTest, TablesHoldTheBinAnglesAndTheirDoubles) {
  // Bin 36 is 90 degrees, bin 144 is 360 degrees.
  EXPECT_NEAR(tables_.cos1[35], 0.0f, 1e-6f);
  EXPECT_NEAR(tables_.sin1[35], 1.0f, 1e-6f);
  EXPECT_NEAR(tables_.cos2[35], -1.0f, 1e-6f);
  EXPECT_NEAR(tables_.cos1[143], 1.0f, 1e-6f);
  EXPECT_NEAR(tables_.sin2[17], 1.0f, 1e-6f);  // bin 18: 45 degrees, doubled 90
}

TEST_F(MemEstimatorTest, ZeroCoefficientsSpreadEvenly) {
  EXPECT_FALSE(EstimateBand(tables_, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, row_));
  // E / (2π) with 2π = 144 · 0.043633226.
  for (int d = 1; d <= kDirectionBins; ++d) {
    SCOPED_TRACE(d);
    EXPECT_NEAR(row_[d - 1], 0.3183099f, 2e-6f);
  }
}

TEST_F(MemEstimatorTest, ZeroEnergyGivesZeroWhateverTheCoefficients) {
  EXPECT_FALSE(EstimateBand(tables_, 0.0f, 0.6f, -0.3f, 0.2f, 0.1f, row_));
  for (float v : row_) EXPECT_EQ(v, 0.0f);
}

TEST_F(MemEstimatorTest, NarrowBandPeaksAtZeroDegreesWithoutRenormalisation) {
  // g = 1, D = 3, λ1 = -4, λ3 = -5: n = sqrt(41) ≈ 6.4, below the limit.
  EXPECT_FALSE(EstimateBand(tables_, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, row_));
  EXPECT_EQ(PeakBin(row_), 144);
  // Bin 1 is 2.5 degrees and bin 143 is 357.5; with b1 = b2 = 0 only cosine terms remain, equal at
  // both.
  EXPECT_NEAR(row_[0], row_[142], 1e-5f * row_[143]);  // symmetric about 0 degrees
  EXPECT_NEAR(Integral(row_), 1.0f, 1e-5f);
}

TEST_F(MemEstimatorTest, RenormalisationAboveFiftyBroadensTheBand) {
  // Along a1 = a2 = c the multipliers' length is about 49.6 at c = 2.205 and
  // about 50.5 at c = 2.207 (double evaluation of the closed form).
  EXPECT_LT(ReferenceDistribution(2.205, 0.0, 2.205, 0.0).n, 50.0);
  EXPECT_GT(ReferenceDistribution(2.207, 0.0, 2.207, 0.0).n, 50.0);

  DirectionRow below{};
  DirectionRow above{};
  EXPECT_FALSE(EstimateBand(tables_, 1.0f, 2.205f, 0.0f, 2.205f, 0.0f, below));
  EXPECT_TRUE(EstimateBand(tables_, 1.0f, 2.207f, 0.0f, 2.207f, 0.0f, above));
  const float sharp_peak = below[static_cast<size_t>(PeakBin(below) - 1)];
  const float broad_peak = above[static_cast<size_t>(PeakBin(above) - 1)];
  EXPECT_GT(sharp_peak, 10.0f * broad_peak);
  EXPECT_LT(broad_peak, 0.6f);  // length-1 multipliers: within e^1.5 of 1/(2π)
  EXPECT_NEAR(Integral(below), 1.0f, 1e-5f);
  EXPECT_NEAR(Integral(above), 1.0f, 1e-5f);
}

TEST_F(MemEstimatorTest, NonFiniteMultipliersGiveAnEvenSpreadNotNaN) {
  // 1e30 squared exceeds the float maximum of about 3.4e38, so in float the sum of squares is
  // infinite and its cosine NaN. The row must then be 1 / (2π) throughout.
  EXPECT_TRUE(EstimateBand(tables_, 1.0f, 1e30f, 0.0f, 1e30f, 0.0f, row_));
  for (float v : row_) EXPECT_NEAR(v, 0.1591549f, 1e-6f);
}

TEST_F(MemEstimatorTest, MatchesTheDoubleEvaluationAndIntegratesToOne) {
  std::mt19937 generator(20261222u);
  const auto uniform = [&generator](float low, float high) {
    // The shift keeps 24 bits, which a float holds exactly, and 16777216 is 2^24, so the fraction
    // lies in [0, 1).
    return low + (high - low) * static_cast<float>(generator() >> 8) / 16777216.0f;
  };
  for (int trial = 0; trial < 200; ++trial) {
    // Coefficients of real bands: r1 and r2 within the unit disc.
    const float r1 = uniform(0.0f, 0.98f);
    const float t1 = uniform(-3.14159f, 3.14159f);
    const float r2 = uniform(0.0f, 0.98f);
    const float t2 = uniform(-3.14159f, 3.14159f);
    const float a1 = r1 * std::cos(t1);
    const float b1 = r1 * std::sin(t1);
    const float a2 = r2 * std::cos(t2);
    const float b2 = r2 * std::sin(t2);
    SCOPED_TRACE(testing::Message() << "a1 " << a1 << " b1 " << b1 << " a2 " << a2 << " b2 " << b2);
    const Reference ref = ReferenceDistribution(a1, b1, a2, b2);
    const bool flag = EstimateBand(tables_, 1.0f, a1, b1, a2, b2, row_);
    // With r1 and r2 at most 0.98, D stays under 2.93 and n under about 10.2, so rounding cannot
    // put float and double on different sides of 50.
    EXPECT_EQ(flag, ref.n > 50.0);
    EXPECT_NEAR(Integral(row_), 1.0f, 2e-6f);
    double largest = 0.0;
    for (double v : ref.distribution) largest = std::max(largest, v);
    for (int i = 0; i < kDirectionBins; ++i) {
      ASSERT_NEAR(static_cast<double>(row_[i]), ref.distribution[i], 2e-5 * largest) << "bin " << i + 1;
    }
  }
}

}  // namespace
}  // namespace quellan
