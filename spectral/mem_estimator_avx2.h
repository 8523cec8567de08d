#pragma once
// The two exponential loops of the maximum entropy estimator for eight bands
// at once, one band per AVX2 lane in the sum: each band's sum is added in the
// same order as the scalar loop's, so every bin gets the scalar bits. Internal
// to the estimator; call only where VectorMathUsable().

#include "spectral/mem_estimator.h"

namespace quellan::mem_avx2 {

/// An argument of magnitude up to this takes the exponential's plain path with
/// room to spare: its special cases begin at 88. The bound of every vector
/// width's estimator.
inline constexpr float kPlainBound = 87.0f;

/// The blocks of `width` bins (blocks[0 .. result - 1], in order; width divides
/// 144) that hold a bin of `arc`: the blocks the second loop of every vector
/// width estimates. `blocks` has room for 144 / width.
[[nodiscard]] inline int BlocksMeeting(DirectionArc arc, int width, int* blocks) {
  int count = 0;
  for (int block = 0; block * width < kDirectionBins; ++block) {
    if (arc.Meets(block * width, block * width + width)) blocks[count++] = block;
  }
  return count;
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
