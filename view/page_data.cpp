/*
 * Gives each quantity the fixed label and unit that the page shows in its panels and writes into
 * its numbers.
 */
#include "view/page_data.h"

namespace quellan {

const char* QuantityName(Quantity quantity) {
  switch (quantity) {
    case Quantity::kHeight: return "height";
    case Quantity::kPeakPeriod: return "peak period";
    case Quantity::kMeanPeriod: return "mean period";
    case Quantity::kDirection: return "mean direction";
    case Quantity::kGridAngle: return "grid angle";
    case Quantity::kWindSpeed: return "wind speed";
    case Quantity::kWindDirection: return "wind direction";
  }
  // Reached only by a value outside the enum.
  return "";
}

const char* QuantityUnit(Quantity quantity) {
  switch (quantity) {
    case Quantity::kHeight: return "m";
    case Quantity::kPeakPeriod:
    case Quantity::kMeanPeriod: return "s";
    case Quantity::kWindSpeed: return "m/s";
    // Covers the mean direction, the grid angle and the wind direction.
    default: return "deg";
  }
}

}  // namespace quellan
