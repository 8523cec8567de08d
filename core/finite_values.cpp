#include "core/finite_values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>

#include "core/errors.h"

namespace quellan {

bool AllFinite(std::span<const float> values) {
  // On the bits: a value is infinite or NaN when its exponent bits are all set, so
  // that adding one to the exponent of its magnitude reaches the sign bit. Four
  // running ORs without an early exit, which the compiler turns into one vector
  // (nearly every record is finite, and a record is a thousand values or more).
  constexpr std::uint32_t kMagnitude = 0x7fffffffu;
  constexpr std::uint32_t kExponentOne = 0x00800000u;
  constexpr size_t kLanes = 4;
  std::array<std::uint32_t, kLanes> over{};
  const float* at = values.data();
  const size_t whole = values.size() / kLanes * kLanes;
  for (size_t i = 0; i < whole; i += kLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane) {
      over[lane] |= (std::bit_cast<std::uint32_t>(at[i + lane]) & kMagnitude) + kExponentOne;
    }
  }
  std::uint32_t any = over[0] | over[1] | over[2] | over[3];
  for (size_t i = whole; i < values.size(); ++i) any |= (std::bit_cast<std::uint32_t>(at[i]) & kMagnitude) + kExponentOne;
  return (any & ~kMagnitude) == 0;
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
