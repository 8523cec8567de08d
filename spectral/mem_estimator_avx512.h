#pragma once
// The two exponential loops of the maximum entropy estimator for sixteen bands
// at once with AVX-512, as mem_estimator_avx2.h does eight: each band's sum is
// added in the scalar loop's order, so every bin gets the scalar bits. Internal
// to the estimator; call only where VectorMathAvx512Usable().

#include "spectral/mem_estimator.h"

namespace quellan::mem_avx512 {

/// Sixteen bands side by side: the multipliers after renormalisation and the energy.
struct SixteenBands {
  alignas(64) float lambda1[16];  // multiplier of cos θ
  alignas(64) float lambda2[16];  // multiplier of sin θ
  alignas(64) float lambda3[16];  // multiplier of cos 2θ
  alignas(64) float lambda4[16];  // multiplier of sin 2θ
  alignas(64) float E[16];        // band energy density, m^2/Hz
};

/// The multipliers (after renormalisation) and energies of bands[0 .. count - 1]
/// (count 1..16) into `lanes`, lanes past them zero, with ClosedFormMultipliers' bits in
/// every lane; returns how many of the bands were renormalised.
[[nodiscard]] int SetMultipliers(const MemBand* bands, int count, SixteenBands& lanes);

/// Fills *rows[k] with E[k] times the distribution of lane k's multipliers on
/// the blocks of eight bins that meet `arc`, its other bins with 0, as
/// mem_avx2::FillEightRows does; a null rows[k] marks an unused lane, whose row
/// is not computed.
void FillSixteenRows(const MemTables& tables, const SixteenBands& bands, DirectionRow* const rows[16],
                     DirectionArc arc);

}  // namespace quellan::mem_avx512
