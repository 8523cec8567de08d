/*
 * Decides whether a file's bands can become the 64 gauge bands, then moves a record's energy onto
 * them. CheckCdipLayout picks the route by band count and returns a refusal text when neither
 * fits. For the 100-band route, CdipOverlaps works from band shapes alone, so one table serves
 * every record with those bands, and RedistributeCdipBands applies it to one record at a time.
 * Both use the same constant gauge table, whose order fixes the index of each result.
 */
#include "importers/cdip_band_layout.h"

#include <algorithm>
#include <cmath>

namespace quellan {
namespace {

// Centres and widths of a file are stored as floats of values like 0.10125:
// a tenth of the finest width tells a layout apart without tripping on rounding.
constexpr float kLayoutTolerance = 0.0001f;
constexpr int kRedistributedBands = 100;
constexpr float kDegreesPerRadian = 57.29578f;

float Low(const CdipBandShape& band) { return band.frequency - 0.5f * band.bandwidth; }
float High(const CdipBandShape& band) { return band.frequency + 0.5f * band.bandwidth; }

std::array<CdipBandShape, kCdipBands> BuildGaugeLayout() {
  std::array<CdipBandShape, kCdipBands> layout{};
  // The centres are products, not running sums, so that band 64 is 0.58 to the last bit.
  for (int b = 0; b < 15; ++b) {
    layout[static_cast<std::size_t>(b)] = {0.025f + 0.005f * static_cast<float>(b), 0.005f};
  }
  // This band joins the two spacings without a gap: it spans 0.0975 to 0.105, where band 15 ends
  // at 0.095 + 0.0025 and band 17 starts at 0.11 - 0.005.
  layout[15] = {0.10125f, 0.0075f};
  for (int b = 16; b < kCdipBands; ++b) {
    layout[static_cast<std::size_t>(b)] = {0.11f + 0.01f * static_cast<float>(b - 16), 0.01f};
  }
  return layout;
}

// A NaN on either side compares false, so it counts as a mismatch.
bool Near(float a, float b) { return std::fabs(a - b) <= kLayoutTolerance; }

std::string BandText(int index, const CdipBandShape& band) {
  return "band " + std::to_string(index + 1) + " (" + std::to_string(band.frequency) + " Hz, width " +
         std::to_string(band.bandwidth) + " Hz)";
}

CdipLayoutCheck Refused(std::string why) { return {CdipLayoutKind::kRefused, std::move(why)}; }

// Reads 64 entries unchecked; CheckCdipLayout calls it only for that size.
CdipLayoutCheck CheckGaugeBands(std::span<const CdipBandShape> bands) {
  const std::array<CdipBandShape, kCdipBands>& gauge = CdipGaugeLayout();
  for (int b = 0; b < kCdipBands; ++b) {
    const CdipBandShape& found = bands[static_cast<std::size_t>(b)];
    const CdipBandShape& expected = gauge[static_cast<std::size_t>(b)];
    if (Near(found.frequency, expected.frequency) && Near(found.bandwidth, expected.bandwidth)) continue;
    return Refused("64 bands, but " + BandText(b, found) + " is not the gauge layout's " + BandText(b, expected));
  }
  return {CdipLayoutKind::kGauge, ""};
}

CdipLayoutCheck CheckFineBands(std::span<const CdipBandShape> bands) {
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const int index = static_cast<int>(b);
    // The negated comparisons also refuse NaN, which a plain <= 0 test would let through.
    if (!(bands[b].bandwidth > 0.0f) || !(bands[b].frequency > 0.0f)) {
      return Refused(BandText(index, bands[b]) + " has no positive centre and width");
    }
    if (b == 0) continue;
    if (!(bands[b].frequency > bands[b - 1].frequency)) {
      return Refused(BandText(index, bands[b]) + " does not lie above the band before it");
    }
    // The tolerance lets bands that merely touch pass despite float rounding. Gaps between bands
    // are accepted.
    if (Low(bands[b]) < High(bands[b - 1]) - kLayoutTolerance) {
      return Refused(BandText(index, bands[b]) + " overlaps the band before it");
    }
  }
  return {CdipLayoutKind::kRedistributed, ""};
}

}  // namespace

const std::array<CdipBandShape, kCdipBands>& CdipGaugeLayout() {
  static const std::array<CdipBandShape, kCdipBands> layout = BuildGaugeLayout();
  return layout;
}

CdipLayoutCheck CheckCdipLayout(std::span<const CdipBandShape> bands) {
  if (bands.size() == static_cast<std::size_t>(kCdipBands)) return CheckGaugeBands(bands);
  if (bands.size() == static_cast<std::size_t>(kRedistributedBands)) return CheckFineBands(bands);
  return Refused(std::to_string(bands.size()) + " frequency bands: only the 64-band and the 100-band layouts can "
                 "be written as a gauge file");
}

CdipRedistribution CdipOverlaps(std::span<const CdipBandShape> source) {
  CdipRedistribution overlaps;
  const std::array<CdipBandShape, kCdipBands>& gauge = CdipGaugeLayout();
  for (int g = 0; g < kCdipBands; ++g) {
    const CdipBandShape& target = gauge[static_cast<std::size_t>(g)];
    for (std::size_t s = 0; s < source.size(); ++s) {
      // Negative when the bands are apart, zero when they only touch; neither is stored. A source
      // band of 0.100-0.110 gives 0.105 - 0.100 = 0.005 to gauge band 0.0975-0.105 and the other
      // 0.005 to the next.
      const float overlap = std::min(High(target), High(source[s])) - std::max(Low(target), Low(source[s]));
      if (overlap > 0.0f) overlaps[static_cast<std::size_t>(g)].push_back({static_cast<int>(s), overlap});
    }
  }
  return overlaps;
}

float CdipSpanOutsideGauge(std::span<const CdipBandShape> source) {
  const float gauge_low = Low(CdipGaugeLayout().front());
  const float gauge_high = High(CdipGaugeLayout().back());
  float total = 0.0f;
  float outside = 0.0f;
  for (const CdipBandShape& band : source) {
    total += band.bandwidth;
    // The inner min makes a band wholly below the bounds count in full, while 0.020-0.030 counts
    // only 0.0225 - 0.020 = 0.0025. The next line mirrors this at the top.
    outside += std::max(0.0f, std::min(High(band), gauge_low) - Low(band));
    outside += std::max(0.0f, High(band) - std::max(Low(band), gauge_high));
  }
  return total > 0.0f ? outside / total : 0.0f;
}

// The overlaps must come from the same bands in the same order as the source, since their indices
// are used unchecked.
void RedistributeCdipBands(const CdipRedistribution& overlaps, std::span<const CdipBand> source,
                           std::array<CdipBand, kCdipBands>& gauge) {
  const std::array<CdipBandShape, kCdipBands>& layout = CdipGaugeLayout();
  for (std::size_t g = 0; g < gauge.size(); ++g) {
    CdipBand band;
    band.frequency = layout[g].frequency;
    band.bandwidth = layout[g].bandwidth;
    float energy = 0.0f;
    for (const CdipBandOverlap& part : overlaps[g]) {
      const CdipBand& from = source[static_cast<std::size_t>(part.source)];
      const float piece = from.E * part.overlap;  // m^2 of this source band inside the gauge band
      energy += piece;
      band.a1 += piece * from.a1;
      band.b1 += piece * from.b1;
      band.a2 += piece * from.a2;
      band.b2 += piece * from.b2;
      band.check += piece * from.check;
    }
    if (energy > 0.0f) {
      // Divides by the full gauge width, even if the sources cover only part of it, so energy is
      // kept. Densities 2 and 4 over 0.005 Hz each give 0.01 + 0.02 = 0.03, hence 3 over 0.01 Hz.
      band.E = energy / band.bandwidth;
      band.a1 /= energy;
      band.b1 /= energy;
      band.a2 /= energy;
      band.b2 /= energy;
      band.check /= energy;
      const float direction = std::atan2(band.b1, band.a1) * kDegreesPerRadian;
      // The remainder is taken after rounding: -0.2 becomes 359.8, rounds to 360 and ends as 0.
      band.mean_direction = static_cast<int>(std::lround(direction < 0.0f ? direction + 360.0f : direction)) % 360;
    } else {
      // Starting afresh drops sums already gathered from pieces that were negative or NaN.
      band = CdipBand{band.frequency, band.bandwidth};
      band.mean_direction = kCdipNoDirection;
    }
    gauge[g] = band;
  }
}

}  // namespace quellan
