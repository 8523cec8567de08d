#include "orvane/parametric_spectrum.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "spectral/depth.h"

namespace quellan {
namespace {

// The default grid: 30 frequencies from 0.04 Hz by 0.01 Hz.
FrequencyGrid DefaultGrid() { return MakeFrequencyGrid(30, 0.04f, 0.01f); }

TEST(ParametricSpectrumTest, SpreadingNormAgreesWithTheGammaFormula) {
  // Published six-figure values of G(s) = 2^(2s-1) Γ(s+1)^2 / Γ(2s+1).
  struct Case {
    int s;
    float expected;
  };
  const Case listed[] = {{1, 1.0f},      {2, 1.33333f},  {3, 1.6f},      {5, 2.03175f},
                         {10, 2.83773f}, {20, 3.98817f}, {40, 5.62253f}, {100, 8.87335f}};
  for (const Case& c : listed) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(SpreadingNorm(c.s), c.expected);
  }
  // Every entry in use (s up to 40) against the formula in double, to six figures.
  for (int s = 1; s <= 40; ++s) {
    SCOPED_TRACE(s);
    const double exact = std::exp((2 * s - 1) * std::log(2.0) + 2 * std::lgamma(s + 1.0) - std::lgamma(2 * s + 1.0));
    EXPECT_NEAR(static_cast<double>(SpreadingNorm(s)), exact, 5e-6 * exact);
  }
}

TEST(ParametricSpectrumTest, ShapeParametersFollowThePeakPeriod) {
  struct Case {
    float Tp;
    SpreadingChoice choice;
    float gamma;
    int n;
  };
  // γ = 3 + tanh(0.1 Tp); n = trunc(c (1 + tanh(0.1 Tp))), c = 40 or 10 (hand values).
  const Case cases[] = {
      {10.0f, SpreadingChoice::kSmall, 3.7615942f, 70},  // 40 x 1.7616 = 70.46
      {10.0f, SpreadingChoice::kWider, 3.7615942f, 17},
      {4.0f, SpreadingChoice::kSmall, 3.3799490f, 55},
      {4.0f, SpreadingChoice::kWider, 3.3799490f, 13},
      {1.0f, SpreadingChoice::kWider, 3.0996680f, 10},
      {25.0f, SpreadingChoice::kSmall, 3.9866143f, 79},
      {0.0f, SpreadingChoice::kSmall, 3.0f, 40},  // a period of 0 kept by the Dravok format converter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Tp << (c.choice == SpreadingChoice::kSmall ? " small" : " wider"));
    const ShapeParameters shape = ComputeShapeParameters(c.Tp, c.choice);
    EXPECT_NEAR(shape.gamma, c.gamma, 1e-6);
    EXPECT_EQ(shape.n, c.n);
  }
  EXPECT_EQ(SpreadingFromAnswer(1), SpreadingChoice::kSmall);
  EXPECT_EQ(SpreadingFromAnswer(2), SpreadingChoice::kWider);
  EXPECT_EQ(SpreadingFromAnswer(0), SpreadingChoice::kWider);
}

TEST(ParametricSpectrumTest, WorkedCaseOnTheDefaultGrid) {
  // Hs = 2 m, Tp = 10 s on the default grid, half plane: the values worked by hand
  // for this converter (heights to about 0.01 m, directions to about 0.1 degree).
  struct Case {
    const char* name;
    float theta_m;
    SpreadingChoice choice;
    float p;
    int n;
    float Hs_b;
    float mean_direction;
  };
  const Case cases[] = {
      {"wider, on the x-axis", 0.0f, SpreadingChoice::kWider, 0.0f, 17, 1.97f, 0.0f},
      {"wider, 40 degrees off", 40.0f, SpreadingChoice::kWider, 0.0f, 17, 1.93f, 37.9f},
      {"wider, 40 degrees off, station 5x deeper", 40.0f, SpreadingChoice::kWider, std::log(5.0f), 17, 1.52f, 26.8f},
      {"small, on the x-axis", 0.0f, SpreadingChoice::kSmall, 0.0f, 70, 2.00f, 0.0f},
  };
  const FrequencyGrid grid = DefaultGrid();
  ParametricSpectrum spectrum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DirectionBins bins = MakeDirectionBins(DirectionLayout::kHalfPlane, c.p);
    SynthesizeDirectionalSpectrum(2.0f, 10.0f, c.theta_m, c.choice, grid, bins, spectrum);
    EXPECT_EQ(spectrum.nf, 30);
    EXPECT_EQ(spectrum.directions, 35);
    EXPECT_NEAR(spectrum.shape.gamma, 3.7616f, 1e-4);
    EXPECT_EQ(spectrum.shape.n, c.n);
    EXPECT_NEAR(spectrum.Hs_b, c.Hs_b, 0.006);
    EXPECT_NEAR(spectrum.mean_direction, c.mean_direction, 0.06);
  }
}

TEST(ParametricSpectrumTest, FrequencyShapePeaksAtTheGridPeakAndHoldsTheHeight) {
  // Worked case: the largest E is about 8.68 m²/Hz at 0.10 Hz; with C = G(8)/π
  // the density on the mean direction is E C (cos 0)^17 = E x 0.81.
  const FrequencyGrid grid = DefaultGrid();
  const DirectionBins bins = MakeDirectionBins(DirectionLayout::kHalfPlane, 0.0f);
  ParametricSpectrum spectrum;
  SynthesizeDirectionalSpectrum(2.0f, 10.0f, 0.0f, SpreadingChoice::kWider, grid, bins, spectrum);
  const float C = SpreadingNorm(8) / 3.14159f;
  EXPECT_NEAR(C, 0.81f, 0.005f);
  int peak = 0;
  for (int i = 0; i < 30; ++i) {
    if (spectrum.density[static_cast<size_t>(i * 35 + 17)] > spectrum.density[static_cast<size_t>(peak * 35 + 17)]) {
      peak = i;
    }
  }
  EXPECT_EQ(peak, 6);  // 0.10 Hz
  EXPECT_NEAR(spectrum.density[static_cast<size_t>(6 * 35 + 17)] / C, 8.68f, 0.01f);
  // Symmetric about the x-axis: bin 17 (0 degrees) is the middle of 35.
  for (int j = 0; j < 17; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(spectrum.density[static_cast<size_t>(6 * 35 + j)], spectrum.density[static_cast<size_t>(6 * 35 + 34 - j)]);
  }
}

TEST(ParametricSpectrumTest, FullCircleSpreadsAboutTheMeanWithoutNegativeBins) {
  const FrequencyGrid grid = DefaultGrid();
  const DirectionBins bins = MakeDirectionBins(DirectionLayout::kFullCircle, 30.0f);  // p is not used here
  EXPECT_EQ(bins.count, 72);
  EXPECT_EQ(bins.theta[71], 355.0f);
  ParametricSpectrum spectrum;
  for (float Tp : {10.0f, 12.0f}) {  // n = 17 (odd) and 18 (even)
    SCOPED_TRACE(Tp);
    SynthesizeDirectionalSpectrum(2.0f, Tp, 355.0f, SpreadingChoice::kWider, grid, bins, spectrum);
    EXPECT_EQ(spectrum.directions, 72);
    const size_t row = 6 * 72;
    for (int k = 0; k < 36; ++k) {
      // 355 + 5k and 355 - 5(k+1) are mirror images: 0 and 350, 5 and 345, ...
      const size_t up = static_cast<size_t>((71 + 1 + k) % 72);
      const size_t down = static_cast<size_t>((71 - 1 - k + 72) % 72);
      SCOPED_TRACE(k);
      EXPECT_NEAR(spectrum.density[row + up], spectrum.density[row + down], 1e-5f * spectrum.density[row + 71]);
    }
    for (int i = 0; i < 30 * 72; ++i) ASSERT_GE(spectrum.density[static_cast<size_t>(i)], 0.0f) << i;
    // The whole circle holds the spreading: the height comes back close to Hs.
    EXPECT_NEAR(spectrum.Hs_b, 2.0f, 0.06f);
    EXPECT_NEAR(std::remainder(spectrum.mean_direction - 355.0f, 360.0f), 0.0f, 0.01f);
  }
}

TEST(ParametricSpectrumTest, DepthWeightOnlyOnTheHalfPlane) {
  const DirectionBins equal = MakeDirectionBins(DirectionLayout::kHalfPlane, 0.0f);
  const DirectionBins capped = MakeDirectionBins(DirectionLayout::kHalfPlane, DepthExponent(100.0f, 0.0f));
  for (int j = 0; j < 35; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(equal.weight[static_cast<size_t>(j)], 1.0f);
    EXPECT_GT(capped.weight[static_cast<size_t>(j)], 0.0f);  // (cos 85)^30 is still a number
    EXPECT_LE(capped.weight[static_cast<size_t>(j)], 1.0f);
  }
  EXPECT_EQ(capped.weight[17], 1.0f);
  EXPECT_EQ(equal.theta[0], -85.0f);
  EXPECT_EQ(equal.theta[34], 85.0f);
}

TEST(ParametricSpectrumTest, DegenerateInputsGiveNumbersNotNaN) {
  struct Case {
    const char* name;
    float Hs, Tp;
    FrequencyGrid grid;
  };
  const Case cases[] = {
      {"zero height", 0.0f, 10.0f, DefaultGrid()},
      {"grid from 0 Hz", 2.0f, 10.0f, MakeFrequencyGrid(30, 0.0f, 0.01f)},
      {"no increment", 2.0f, 10.0f, MakeFrequencyGrid(30, 0.04f, 0.0f)},
      {"falling grid", 2.0f, 10.0f, MakeFrequencyGrid(30, 0.33f, -0.01f)},
      {"short period far above the grid", 2.0f, 0.5f, DefaultGrid()},
  };
  const DirectionBins bins = MakeDirectionBins(DirectionLayout::kHalfPlane, 1.6f);
  ParametricSpectrum spectrum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SynthesizeDirectionalSpectrum(c.Hs, c.Tp, 20.0f, SpreadingChoice::kWider, c.grid, bins, spectrum);
    for (int i = 0; i < spectrum.nf * spectrum.directions; ++i) {
      ASSERT_TRUE(std::isfinite(spectrum.density[static_cast<size_t>(i)])) << i;
      ASSERT_GE(spectrum.density[static_cast<size_t>(i)], 0.0f) << i;
    }
    EXPECT_TRUE(std::isfinite(spectrum.Hs_b));
    EXPECT_TRUE(std::isfinite(spectrum.mean_direction));
  }
  // A zero height: nothing at all, and atan2 of two zeros.
  SynthesizeDirectionalSpectrum(0.0f, 10.0f, 20.0f, SpreadingChoice::kWider, DefaultGrid(), bins, spectrum);
  EXPECT_EQ(spectrum.Hs_b, 0.0f);
  EXPECT_EQ(spectrum.mean_direction, 0.0f);
  // A height whose square is beyond float range is not quietly a spectrum of zeros.
  SynthesizeDirectionalSpectrum(2e19f, 10.0f, 20.0f, SpreadingChoice::kWider, DefaultGrid(), bins, spectrum);
  EXPECT_FALSE(std::isfinite(spectrum.Hs_b) && std::isfinite(spectrum.mean_direction));
}

// The spectra built several at once have the bits of each built alone: on the
// grids and bins the converters use, with degenerate records among good ones.
TEST(ParametricSpectrumTest, SpectraAtOnceHaveTheBitsOfEachAlone) {
  const SpectrumRequest mixed[] = {
      {1.8f, 9.5f, -40.0f}, {0.0f, 10.0f, 20.0f},  {2.0f, 0.5f, 85.0f},   {2e19f, 10.0f, 20.0f},
      {0.3f, 25.0f, 0.0f},  {4.1f, 4.0f, -70.0f},  {1.0f, 12.5f, 359.0f}, {7.5f, 16.0f, 1e6f},
  };
  struct Setting {
    const char* name;
    FrequencyGrid grid;
    DirectionBins bins;
    SpreadingChoice choice;
  };
  const Setting settings[] = {
      {"default grid, half plane", DefaultGrid(), MakeDirectionBins(DirectionLayout::kHalfPlane, 1.609f),
       SpreadingChoice::kWider},
      {"95 frequencies, full circle", MakeFrequencyGrid(95, 0.03f, 0.005f),
       MakeDirectionBins(DirectionLayout::kFullCircle, 0.0f), SpreadingChoice::kSmall},
      {"11 frequencies from 0 Hz, half plane", MakeFrequencyGrid(11, 0.0f, 0.02f),
       MakeDirectionBins(DirectionLayout::kHalfPlane, 0.0f), SpreadingChoice::kSmall},
  };
  const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
  for (const Setting& setting : settings) {
    for (size_t count = 1; count <= kSpectraAtOnce; ++count) {
      SCOPED_TRACE(testing::Message() << setting.name << ", " << count << " at once");
      std::vector<ParametricSpectrum> together(count);
      std::vector<ParametricSpectrum*> pointers;
      for (ParametricSpectrum& spectrum : together) pointers.push_back(&spectrum);
      const std::span<const SpectrumRequest> requests(mixed + (kSpectraAtOnce - count), count);
      SynthesizeDirectionalSpectra(requests, setting.choice, setting.grid, setting.bins, pointers);
      for (size_t r = 0; r < count; ++r) {
        SCOPED_TRACE(r);
        ParametricSpectrum alone;
        SynthesizeDirectionalSpectrum(requests[r].Hs, requests[r].Tp, requests[r].theta_m, setting.choice,
                                      setting.grid, setting.bins, alone);
        ASSERT_EQ(together[r].nf, alone.nf);
        ASSERT_EQ(together[r].directions, alone.directions);
        EXPECT_EQ(together[r].shape.n, alone.shape.n);
        EXPECT_EQ(bits(together[r].shape.gamma), bits(alone.shape.gamma));
        EXPECT_EQ(bits(together[r].Hs_b), bits(alone.Hs_b));
        EXPECT_EQ(bits(together[r].mean_direction), bits(alone.mean_direction));
        for (size_t k = 0; k < static_cast<size_t>(alone.nf * alone.directions); ++k) {
          ASSERT_EQ(bits(together[r].density[k]), bits(alone.density[k])) << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quellan
