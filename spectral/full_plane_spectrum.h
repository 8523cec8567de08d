#pragma once
// One buoy observation's estimated spectrum over the whole circle, in the two
// copies the measured-spectrum converters need.

#include <array>

#include "spectral/mem_estimator.h"

namespace quellan {

/// The most source bands a buoy observation holds.
inline constexpr int kMaxSourceBands = 99;

/// Densities in m^2/Hz/rad on the source bands × 144 bins of 2.5 degrees
/// (bin d is centred on 2.5·d degrees, bin 144 on 0 degrees). Large: hold it on
/// the heap or as a converter's one record, not as a local in a loop.
struct FullPlaneSpectrum {
  int bands = 0;                                        // source bands in use, 0..99
  std::array<float, kMaxSourceBands> frequency{};       // band centre frequency, Hz
  std::array<DirectionRow, kMaxSourceBands> cartesian{};  // going to, counterclockwise from east
  std::array<DirectionRow, kMaxSourceBands> nautical{};   // going to, clockwise from north
};

}  // namespace quellan
