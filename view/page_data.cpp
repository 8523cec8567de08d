/*
 * Cuts a boundary's name out of a file path and gives a quantity's label and unit, for the page's
 * text and its JSON alike.
 */
#include "view/page_data.h"

namespace quellan {

std::string SetName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Searching from start keeps a dot in a folder out of it: "runs.1/sw.a.eng" has start 7 and dot
  // 9 and gives "sw".
  const size_t dot = name.find('.', start);
  return name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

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
  return "";
}

const char* QuantityUnit(Quantity quantity) {
  switch (quantity) {
    case Quantity::kHeight: return "m";
    case Quantity::kPeakPeriod:
    case Quantity::kMeanPeriod: return "s";
    case Quantity::kWindSpeed: return "m/s";
    // Both directions and the grid angle land here.
    default: return "deg";
  }
}

}  // namespace quellan
