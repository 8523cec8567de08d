#pragma once
// The two exponential loops of the maximum entropy estimator for eight bands
// at once, one band per AVX2 lane in the sum: each band's sum is added in the
// same order as the scalar loop's, so every bin gets the scalar bits. Internal
// to the estimator; call only where VectorMathUsable().

#include <algorithm>

#include "spectral/mem_estimator.h"

namespace quellan::mem_avx2 {

/// An argument of magnitude up to this takes the exponential's plain path with
/// room to spare: its special cases begin at 88. The bound of every vector
/// width's estimator.
inline constexpr float kPlainBound = 87.0f;

/// The blocks of `width` bins (width divides 144) that hold a bin of `arc`:
/// `count` blocks from block `first` on, round past the last block to block 0
/// where they reach it. The second loop of every vector width estimates them.
struct BlockSpan {
  int first = 0;
  int count = 0;
};
[[nodiscard]] inline BlockSpan BlocksMeeting(DirectionArc arc, int width) {
  const int blocks = kDirectionBins / width;
  if (arc.count <= 0) return {0, 0};
  if (arc.count >= kDirectionBins) return {0, blocks};
  const int first = arc.first / width;
  const int last = (arc.first + arc.count - 1) / width;  // past the last block where the arc goes round
  return {first, std::min(last - first + 1, blocks)};
}

/// Eight bands side by side: the multipliers after renormalisation and the energy.
struct EightBands {
  alignas(32) float lambda1[8];  // multiplier of cos θ
  alignas(32) float lambda2[8];  // multiplier of sin θ
  alignas(32) float lambda3[8];  // multiplier of cos 2θ
  alignas(32) float lambda4[8];  // multiplier of sin 2θ
  alignas(32) float E[8];        // band energy density, m^2/Hz
};

/// The multipliers (after renormalisation) and energies of bands[0 .. count - 1]
/// (count 1..8) into `lanes`, lanes past them zero, with ClosedFormMultipliers' bits in
/// every lane; returns how many of the bands were renormalised.
[[nodiscard]] int SetMultipliers(const MemBand* bands, int count, EightBands& lanes);

/// Fills *rows[k] with E[k] times the distribution of lane k's multipliers on
/// the blocks of eight bins that meet `arc`, its other bins with 0; a null
/// rows[k] marks an unused lane, whose row is not computed.
void FillEightRows(const MemTables& tables, const EightBands& bands, DirectionRow* const rows[8], DirectionArc arc);

}  // namespace quellan::mem_avx2
