#pragma once
// The one rule for values too large for single precision: no infinite or NaN value
// is ever written. A converter checks every value of a record before it writes the
// record, and stops naming the input file, the record's line and the likely cause.

#include <span>
#include <string_view>

namespace quellan {

/// True when no value is infinite or NaN (an empty span is all finite).
[[nodiscard]] bool AllFinite(std::span<const float> values);

/// Ends the run unless every value is finite:
/// `buoy.txt:17: the spectrum of this record exceeds single precision; check the depths`,
/// with `what` ("the spectrum") and `cause` ("the depths") as given and `line` the
/// record's line in `file`.
void RequireFiniteRecord(std::string_view file, long line, std::span<const float> values, std::string_view what,
                         std::string_view cause);

}  // namespace quellan
