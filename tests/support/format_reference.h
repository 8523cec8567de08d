#pragma once
// The C library's text for a fixed-column real, the reference every formatter
// test compares against.

#include <cmath>
#include <cstdio>
#include <string>

namespace quellan::testing_support {

/// snprintf("%#.*f", (double)value), correctly rounded, with the field rules of
/// our files on top: the zero before the point goes when the field is too narrow
/// for it, and a value still too wide (NaN and infinities too) becomes asterisks.
inline std::string SnprintfField(float value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%#.*f", decimals, static_cast<double>(value));
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width && decimals > 0) {
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  }
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

/// The C library's "%.0f" of `value` (rounded to nearest, ties to even) as an
/// integer right-aligned in `width` columns: no sign on a zero, asterisks when
/// too wide or not finite.
inline std::string SnprintfIntegerField(float value, int width) {
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
  std::string text = buffer;
  if (text == "-0") text = "0";
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

/// The exact binary value of `value` ("0x1.8p+0"), for failure messages.
inline std::string Hex(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(value));
  return buffer;
}

}  // namespace quellan::testing_support
