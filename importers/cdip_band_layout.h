#pragma once
// The band layouts of CDIP spectra and how a file's bands become the 64 bands
// of the gauge layout: band for band when the file already has them, by the
// overlap of band bounds when it has 100 finer bands.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "cdip/cdip_gauge_reader.h"

namespace quellan {

/// The mean direction written for a band without energy or with missing values.
inline constexpr int kCdipNoDirection = 999;

/// A band's centre and width, Hz.
struct CdipBandShape {
  float frequency = 0.0f;  // band centre, Hz
  float bandwidth = 0.0f;  // band width, Hz; the band spans centre ± width/2
};

/// The 64 bands of the gauge layout: 0.025 to 0.095 Hz by 0.005 (width 0.005),
/// 0.10125 Hz (width 0.0075), 0.11 to 0.58 Hz by 0.01 (width 0.01).
[[nodiscard]] const std::array<CdipBandShape, kCdipBands>& CdipGaugeLayout();

/// What a file's bands are.
enum class CdipLayoutKind {
  kGauge,          // the 64 bands of the gauge layout, written band for band
  kRedistributed,  // 100 bands, spread onto the gauge layout by overlap
  kRefused,        // anything else
};

/// The verdict on a file's band layout.
struct CdipLayoutCheck {
  CdipLayoutKind kind = CdipLayoutKind::kRefused;
  std::string refusal;  // why, for kRefused: a sentence without the file name
};

/// 64 bands must match the gauge layout within 0.0001 Hz (centres and widths);
/// 100 bands must have rising centres, positive widths and bounds that do not
/// overlap; any other count is refused.
[[nodiscard]] CdipLayoutCheck CheckCdipLayout(std::span<const CdipBandShape> bands);

/// For each gauge band, the source bands it overlaps and by how much.
struct CdipBandOverlap {
  int source = 0;        // index of the source band
  float overlap = 0.0f;  // Hz of the source band inside the gauge band
};
using CdipRedistribution = std::array<std::vector<CdipBandOverlap>, kCdipBands>;

/// The overlaps of `source` bands with the gauge bands. A source band that lies
/// partly outside 0.0225-0.585 Hz (the gauge layout's bounds) keeps only its
/// inside part.
[[nodiscard]] CdipRedistribution CdipOverlaps(std::span<const CdipBandShape> source);

/// Fraction (0..1) of the frequency span of `source` outside the gauge layout's bounds.
[[nodiscard]] float CdipSpanOutsideGauge(std::span<const CdipBandShape> source);

/// Spreads one record's source bands onto the gauge bands. The energy of a
/// source band (density × width) is taken as even across the band, so a gauge
/// band receives density × overlap from each source band it overlaps, and the
/// total energy inside the gauge bounds is kept. a1, b1, a2, b2 and the check
/// factor are the averages weighted by that energy; the mean direction is
/// atan2(b1, a1) in degrees 0..359 (coming from, clockwise from north). A gauge
/// band that receives no energy has density and coefficients 0 and direction
/// kCdipNoDirection. The result
/// carries the gauge layout's centres and widths.
void RedistributeCdipBands(const CdipRedistribution& overlaps, std::span<const CdipBand> source,
                           std::array<CdipBand, kCdipBands>& gauge);

}  // namespace quellan
