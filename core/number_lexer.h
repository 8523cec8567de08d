#pragma once
// The one lexer of numbers, used by fixed-column fields, Orvane lines and
// console answers alike, so that all three agree on what a number is.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quellan {

/// The longest number text read (far beyond any field or answer of these files).
inline constexpr size_t kMaxNumberLength = 128;

/// Room for a number's normal form when it differs from the text.
using NumberBuffer = std::array<char, kMaxNumberLength>;

/// A real: an optional sign, digits with or without a point (at least one digit),
/// an optional exponent E or the Fortran D (either case) with an optional sign and
/// digits. Returns the characters to hand to std::from_chars: `text` itself, or
/// its normal form (no plus sign, the exponent letter `e`) written into `buffer`.
/// Nothing for anything else: a second sign ("+-9"), words such as "inf" or "nan",
/// hexadecimal, blanks, or a text longer than kMaxNumberLength.
[[nodiscard]] std::optional<std::string_view> LexReal(std::string_view text, NumberBuffer& buffer);

/// A whole number: an optional sign and digits; the characters for std::from_chars
/// (without a plus sign), or nothing for anything else.
[[nodiscard]] std::optional<std::string_view> LexWholeNumber(std::string_view text);

}  // namespace quellan
