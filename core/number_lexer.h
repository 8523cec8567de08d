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

/// A plain decimal text ("-12.345", "2.0000E-04": an optional minus, digits with at
/// most one point, an optional exponent E or D in either case with an optional sign
/// and up to three digits) of at most 7 digits for a float or 15 for a double, whose
/// point and exponent together shift it by at most 10 or 22 places, read without the
/// general parser. Its digits form an integer the type holds exactly, and so does the
/// power of ten, so the one correctly rounded division or multiplication gives the
/// correctly rounded value of the decimal, as std::from_chars does (Clinger 1990,
/// "How to read floating point numbers accurately": the fast path). Nothing for any
/// other text, which then goes to LexReal and std::from_chars.
///
/// This form reads into `result` and says whether the text is such a decimal. The
/// hot readers call it, inlined at every call: each field then has branches of its
/// own, which the processor learns from that field's usual form, and the value
/// stays in a register (a returned std::optional<float> went through the stack as
/// two stores and one wider load, which the processor cannot forward: a stall a field).
template <typename T>
[[nodiscard]] [[gnu::always_inline]] inline bool ReadPlainDecimalInto(std::string_view text, T& result) {
  constexpr int kDigits = sizeof(T) == 4 ? 7 : 15;   // below 2^24 and 2^53
  constexpr int kShift = sizeof(T) == 4 ? 10 : 22;   // 5^10 < 2^24, 5^22 < 2^53
  // Exact as doubles; exact in T up to kShift.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'}; };
  // Past kDigits digits the sum may wrap, but the text is then refused.
  unsigned long long digits = 0;
  const char* const first_digit = at;
  for (; at < end && digit(*at) <= 9; ++at) digits = digits * 10 + digit(*at);
  int count = static_cast<int>(at - first_digit);
  int decimals = 0;  // digits after the point
  if (at < end && *at == '.') {
    const char* const first_decimal = ++at;
    for (; at < end && digit(*at) <= 9; ++at) digits = digits * 10 + digit(*at);
    decimals = static_cast<int>(at - first_decimal);
    count += decimals;
  }
  if (count == 0 || count > kDigits) return false;
  int exponent = 0;
  if (at < end) {
    const char letter = static_cast<char>(*at | 0x20);  // either case
    if (letter != 'e' && letter != 'd') return false;
    ++at;
    const bool below = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    const char* const first = at;
    for (; at < end && digit(*at) <= 9 && at - first < 3; ++at) exponent = exponent * 10 + static_cast<int>(digit(*at));
    if (at == first || at != end) return false;
    if (below) exponent = -exponent;
  }
  const int shift = decimals - exponent;  // the value is digits / 10^shift
  if (shift > kShift || shift < -kShift) return false;
  const T whole = static_cast<T>(digits);
  const T value = shift >= 0 ? whole / static_cast<T>(kPowers[shift]) : whole * static_cast<T>(kPowers[-shift]);
  result = negative ? -value : value;
  return true;
}

/// The same as a value, or nothing.
template <typename T>
[[nodiscard]] std::optional<T> ReadPlainDecimal(std::string_view text) {
  T value{};
  if (!ReadPlainDecimalInto(text, value)) return std::nullopt;
  return value;
}

}  // namespace quellan
