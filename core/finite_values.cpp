#include "core/finite_values.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"

namespace quellan {

bool AllFinite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

void RequireFiniteRecord(std::string_view file, long line, std::span<const float> values, std::string_view what,
                         std::string_view cause) {
  if (AllFinite(values)) return;
  std::string text(what);
  text += " of this record exceeds single precision; check ";
  text += cause;
  Fail(LocatedError(file, line, text));
}

}  // namespace quellan
