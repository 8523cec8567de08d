/*
 * Turns the offset of a row's first maximum into a 1-based bin.
 */
#include "support/spectra.h"

#include <algorithm>

namespace quellan::test {

int PeakBin(const DirectionRow& row) {
  return static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin()) + 1;
}

}  // namespace quellan::test
