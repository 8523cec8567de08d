#include "core/finite_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/errors.h"

namespace quellan {

bool AllFinite(std::span<const float> values) {
  // No early exit, and an int rather than a bool, so that the loop vectorises:
  // nearly every record is finite. A NaN fails the comparison as an infinity does.
  int misfits = 0;
  for (const float v : values) misfits |= !(std::fabs(v) <= std::numeric_limits<float>::max());
  return misfits == 0;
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
