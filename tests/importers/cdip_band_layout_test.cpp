#include "importers/cdip_band_layout.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quellan {
namespace {

std::vector<CdipBandShape> GaugeShapes() {
  const auto& layout = CdipGaugeLayout();
  return {layout.begin(), layout.end()};
}

// 100 bands of 0.0055 Hz from 0.0235 Hz: bounds that cut across the gauge bands.
std::vector<CdipBandShape> FineShapes() {
  std::vector<CdipBandShape> shapes;
  for (int b = 0; b < 100; ++b) shapes.push_back({0.02625f + 0.0055f * static_cast<float>(b), 0.0055f});
  return shapes;
}

TEST(CdipGaugeLayoutTest, BandsTileTheRangeWithoutGaps) {
  const auto& layout = CdipGaugeLayout();
  EXPECT_FLOAT_EQ(layout[14].frequency, 0.095f);
  EXPECT_FLOAT_EQ(layout[15].frequency, 0.10125f);
  EXPECT_FLOAT_EQ(layout[16].frequency, 0.11f);
  EXPECT_FLOAT_EQ(layout[63].frequency, 0.58f);
  EXPECT_FLOAT_EQ(layout[0].frequency - 0.5f * layout[0].bandwidth, 0.0225f);
  for (int b = 1; b < kCdipBands; ++b) {
    SCOPED_TRACE(b);
    const CdipBandShape& below = layout[static_cast<size_t>(b - 1)];
    const CdipBandShape& band = layout[static_cast<size_t>(b)];
    EXPECT_NEAR(below.frequency + 0.5f * below.bandwidth, band.frequency - 0.5f * band.bandwidth, 1e-6f);
  }
}

TEST(CdipGaugeLayoutTest, ChecksTheLayoutOfAFile) {
  std::vector<CdipBandShape> shifted = GaugeShapes();
  shifted[15] = {0.10f, 0.005f};  // the nominal 0.10 Hz band of older processing
  std::vector<CdipBandShape> overlapping = FineShapes();
  overlapping[50].bandwidth = 0.0065f;
  const std::vector<CdipBandShape> nine(9, CdipBandShape{0.1f, 0.01f});
  struct Case {
    const char* name;
    std::vector<CdipBandShape> bands;
    CdipLayoutKind kind;
    const char* refusal;
  };
  const Case cases[] = {
      {"gauge", GaugeShapes(), CdipLayoutKind::kGauge, ""},
      {"fine", FineShapes(), CdipLayoutKind::kRedistributed, ""},
      {"shifted", shifted, CdipLayoutKind::kRefused,
       "64 bands, but band 16 (0.100000 Hz, width 0.005000 Hz) is not the gauge layout's band 16 (0.101250 Hz, "
       "width 0.007500 Hz)"},
      {"overlapping", overlapping, CdipLayoutKind::kRefused,
       "band 51 (0.301250 Hz, width 0.006500 Hz) overlaps the band before it"},
      {"nine", nine, CdipLayoutKind::kRefused,
       "9 frequency bands: only the 64-band and the 100-band layouts can be written as a gauge file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CdipLayoutCheck check = CheckCdipLayout(c.bands);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.refusal, c.refusal);
  }
}

CdipBand Band(const CdipBandShape& shape, float E, float a1) {
  CdipBand band;
  band.frequency = shape.frequency;
  band.bandwidth = shape.bandwidth;
  band.E = E;
  band.a1 = a1;
  return band;
}

// Worked by hand: A spans 0.1025-0.1075 Hz (E 2, a1 1), B 0.1075-0.1125 Hz (E 1, a1 0).
// Gauge band 16 (0.0975-0.105) takes 0.0025 Hz of A: 0.005 m^2 over 0.0075 Hz, a1 1.
// Gauge band 17 (0.105-0.115) takes 0.0025 Hz of A and all of B: 0.005 + 0.005 m^2
// over 0.01 Hz, a1 (0.005·1 + 0.005·0) / 0.01 = 0.5. Band 18 takes nothing.
TEST(CdipRedistributionTest, SplitsEnergyByOverlapAndWeightsCoefficientsByIt) {
  const std::vector<CdipBandShape> shapes = {{0.105f, 0.005f}, {0.11f, 0.005f}};
  const std::vector<CdipBand> source = {Band(shapes[0], 2.0f, 1.0f), Band(shapes[1], 1.0f, 0.0f)};
  std::array<CdipBand, kCdipBands> gauge{};
  RedistributeCdipBands(CdipOverlaps(shapes), source, gauge);
  EXPECT_NEAR(gauge[15].E, 0.005f / 0.0075f, 1e-5f);
  EXPECT_NEAR(gauge[15].a1, 1.0f, 1e-6f);
  EXPECT_EQ(gauge[15].mean_direction, 0);
  EXPECT_NEAR(gauge[16].E, 1.0f, 1e-5f);
  EXPECT_NEAR(gauge[16].a1, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(gauge[16].frequency, 0.11f);
  EXPECT_FLOAT_EQ(gauge[16].bandwidth, 0.01f);
  EXPECT_EQ(gauge[17].E, 0.0f);
  EXPECT_EQ(gauge[17].a1, 0.0f);
  EXPECT_EQ(gauge[17].mean_direction, kCdipNoDirection);
}

// A peaked spectrum with directions that turn across the bands: the energy of
// every gauge band sums to the source's, and the first-moment vector E·(a1, b1),
// which is linear in energy, is kept as well.
TEST(CdipRedistributionTest, KeepsTheTotalEnergyAndFirstMoments) {
  const std::vector<CdipBandShape> shapes = FineShapes();
  std::vector<CdipBand> source;
  double energy = 0.0, a1_moment = 0.0, b1_moment = 0.0;
  for (const CdipBandShape& shape : shapes) {
    const float f = shape.frequency;
    const float E = 5.0f * std::exp(-std::pow((f - 0.11f) / 0.02f, 2.0f)) + 0.01f;
    const float angle = 0.01745329f * (20.0f + 300.0f * f);
    CdipBand band = Band(shape, E, 0.8f * std::cos(angle));
    band.b1 = 0.8f * std::sin(angle);
    source.push_back(band);
    energy += static_cast<double>(E * shape.bandwidth);
    a1_moment += static_cast<double>(E * shape.bandwidth * band.a1);
    b1_moment += static_cast<double>(E * shape.bandwidth * band.b1);
  }
  std::array<CdipBand, kCdipBands> gauge{};
  RedistributeCdipBands(CdipOverlaps(shapes), source, gauge);
  double gauge_energy = 0.0, gauge_a1 = 0.0, gauge_b1 = 0.0;
  for (const CdipBand& band : gauge) {
    gauge_energy += static_cast<double>(band.E * band.bandwidth);
    gauge_a1 += static_cast<double>(band.E * band.bandwidth * band.a1);
    gauge_b1 += static_cast<double>(band.E * band.bandwidth * band.b1);
  }
  EXPECT_NEAR(gauge_energy / energy, 1.0, 1e-5);
  EXPECT_NEAR(gauge_a1, a1_moment, 1e-5 * energy);
  EXPECT_NEAR(gauge_b1, b1_moment, 1e-5 * energy);
  EXPECT_EQ(CdipSpanOutsideGauge(shapes), 0.0f);
}

TEST(CdipRedistributionTest, MeasuresTheSpanOutsideTheGaugeBands) {
  // 0.5-0.7 Hz: 0.115 Hz of its 0.2 Hz lies above 0.585 Hz.
  const std::vector<CdipBandShape> high = {{0.6f, 0.2f}};
  EXPECT_NEAR(CdipSpanOutsideGauge(high), 0.575f, 1e-5f);
  // 0.0125-0.0325 Hz: 0.01 Hz of it below 0.0225 Hz.
  const std::vector<CdipBandShape> low = {{0.0225f, 0.02f}};
  EXPECT_NEAR(CdipSpanOutsideGauge(low), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace quellan
