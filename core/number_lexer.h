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

/// A number's characters in the form std::from_chars reads: no plus sign, the
/// exponent letter `e`.
struct LexedNumber {
  std::array<char, kMaxNumberLength> chars{};
  size_t size = 0;
  [[nodiscard]] const char* begin() const { return chars.data(); }
  [[nodiscard]] const char* end() const { return chars.data() + size; }
};

/// A real: an optional sign, digits with or without a point (at least one digit),
/// an optional exponent E or the Fortran D (either case) with an optional sign and
/// digits. Nothing for anything else: a second sign ("+-9"), words such as "inf"
/// or "nan", hexadecimal, blanks, or a text longer than kMaxNumberLength.
[[nodiscard]] std::optional<LexedNumber> LexReal(std::string_view text);

/// A whole number: an optional sign and digits; nothing for anything else.
[[nodiscard]] std::optional<LexedNumber> LexWholeNumber(std::string_view text);

}  // namespace quellan
