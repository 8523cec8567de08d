#pragma once
// Helpers for tests of directional spectra.

#include "spectral/mem_estimator.h"

namespace quellan::test {

/// The 1-based bin (1..144) holding the largest value of `row`; the first such bin on a tie.
[[nodiscard]] int PeakBin(const DirectionRow& row);

}  // namespace quellan::test
