#include "formats/fixed_format.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/output_file.h"

namespace quellan {
namespace {

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};

std::atomic<bool> g_refuse_wide{false};

std::string WideMessage(double value, int width, int decimals) {
  // A float's value as the float it was: its shortest text, not its double digits.
  char text[32];
  const auto single = static_cast<float>(value);
  const auto result = static_cast<double>(single) == value ? std::to_chars(text, text + sizeof text, single)
                                                           : std::to_chars(text, text + sizeof text, value);
  std::string message = "the value " + std::string(text, result.ptr) + " is too wide for its field of " +
                        std::to_string(width) + " columns";
  if (decimals > 0) message += " with " + std::to_string(decimals) + " decimals";
  return message;
}

int CountDigits(std::uint64_t value) {
  int digits = 1;
  for (std::uint64_t limit = 10; digits < 20 && value >= limit; limit *= 10) ++digits;
  return digits;
}

// Appends `width` blanks and returns the end of the new field. The digits are
// written straight into their final columns: building a field elsewhere and
// copying it would read back bytes just stored one at a time, which stalls the
// processor on every number.
char* AppendBlankField(std::string& out, int width) {
  const size_t start = out.size();
  out.append(static_cast<size_t>(width), ' ');
  return out.data() + start + static_cast<size_t>(width);
}

// Rounds a non-negative value below 2^52 to an integer, ties to even: adding 2^52
// leaves no bits for a fraction, so the addition itself rounds in the default mode.
double RoundHalfEven(double value) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  return value < kTwoTo52 ? (value + kTwoTo52) - kTwoTo52 : value;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `count` decimal digits of `value` backwards, ending just before
// `end` (leading zeros included); returns the first character written. Two
// digits a step, with branches that depend on the count alone: this loop is most
// of the program's work.
char* WriteDigitsBackwards(char* end, std::uint64_t value, int count) {
  char* begin = end;
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<unsigned>(value % 100);
    value /= 100;
    *--begin = kDigitPairs[2 * pair + 1];
    *--begin = kDigitPairs[2 * pair];
  }
  if (count == 1) *--begin = static_cast<char>('0' + value % 10);
  return begin;
}

// Splits a count of 10^-decimals units into whole and fraction, with constant divisors.
std::uint64_t SplitUnits(std::uint64_t units, int decimals, std::uint64_t& fraction) {
  switch (decimals) {
    case 1: fraction = units % 10; return units / 10;
    case 2: fraction = units % 100; return units / 100;
    case 3: fraction = units % 1000; return units / 1000;
    case 4: fraction = units % 10000; return units / 10000;
    case 5: fraction = units % 100000; return units / 100000;
    default: fraction = 0; return units;
  }
}

// The eight digits (0-9) of `n` < 10^8, one a byte, the first in the lowest byte:
// [first four | last four] in 32-bit lanes, then two digits in each 16-bit lane,
// then one a byte. v * 10486 >> 20 is v / 100 for v < 10^4 and v * 103 >> 10 is
// v / 10 for v < 100 (the lanes of D. Lemire's "Converting integers to decimal
// strings faster with AVX-512", 2022, done in one 64-bit register).
std::uint64_t EightDigits(std::uint64_t n) {
  const std::uint64_t fours = (n / 10000) | ((n % 10000) << 32);
  const std::uint64_t high_pairs = ((fours * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = ((fours - 100 * high_pairs) << 16) + high_pairs;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  return tens + ((pairs - 10 * tens) << 8);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// AppendInt for magnitudes below 10^16 in at most 16 columns: the digits of both
// halves at once, then blanks, sign and digits written with 8-byte stores into a
// string grown once, never read back.
void AppendShortInt(std::string& out, bool negative, std::uint64_t magnitude, int width) {
  // Most integers (stamps, counts, days) have eight digits or fewer: one half.
  const bool wide = magnitude >= 100000000;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (wide) {
    high = EightDigits(magnitude / 100000000);
    low = EightDigits(magnitude % 100000000);
  } else {
    low = EightDigits(magnitude);
  }
  // Digits count from the first non-zero one; zero has one.
  const int digits = wide ? 16 - std::countr_zero(high) / 8 : 8 - std::countr_zero(low | (std::uint64_t{1} << 56)) / 8;
  if (digits + (negative ? 1 : 0) > width) return AppendTooWide(out, negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude), width, 0);
  const size_t start = out.size();
  out.append(16 + 8, ' ');  // blanks, and room for whole 8-byte stores
  char* end = out.data() + start + width;
  const std::uint64_t low_text = low + '0' * kEveryByte;
  if (wide) {
    const std::uint64_t high_text = (high + '0' * kEveryByte) >> (8 * (16 - digits));
    std::memcpy(end - digits, &high_text, 8);
    std::memcpy(end - 8, &low_text, 8);
  } else {
    const std::uint64_t text = low_text >> (8 * (8 - digits));
    std::memcpy(end - digits, &text, 8);
  }
  if (negative) end[-digits - 1] = '-';
  out.resize(start + static_cast<size_t>(width));
}

// AppendReal after `blanks` blanks, inlined into both callers.
[[gnu::always_inline]] inline void WriteReal(std::string& out, int blanks, float value, int width, int decimals) {
  const auto stars = [&] {
    AppendBlanks(out, blanks);
    AppendTooWide(out, static_cast<double>(value), width, decimals);
  };
  if (!std::isfinite(value) || decimals < 0 || decimals > 5) return stars();
  const bool negative = std::signbit(value);
  // A float times 10^d is exact in double for d <= 5 (24 + 17 bits), so rounding
  // that product to an integer rounds the decimal value itself correctly.
  const double scaled = RoundHalfEven(std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals]);
  // Anything of 18 digits or more is far wider than any field we write.
  if (scaled >= 1e18) return stars();
  std::uint64_t fraction = 0;
  const std::uint64_t whole = SplitUnits(static_cast<std::uint64_t>(scaled), decimals, fraction);

  const int sign_width = negative ? 1 : 0;
  const int fixed_width = sign_width + 1 + decimals;  // sign, point and decimals
  int whole_digits = whole != 0 ? CountDigits(whole) : 0;
  // The zero before the point is written only when the field has room for it;
  // with no decimals it is the whole number and always stays.
  if (whole == 0 && (fixed_width + 1 <= width || decimals == 0)) whole_digits = 1;
  if (fixed_width + whole_digits > width) return stars();

  // The blanks before the field and its own blanks in one step.
  char* begin = AppendBlankField(out, std::max(blanks, 0) + width);
  if (decimals > 0) begin = WriteDigitsBackwards(begin, fraction, decimals);
  *--begin = '.';
  begin = WriteDigitsBackwards(begin, whole, whole_digits);
  if (negative) *--begin = '-';
}

}  // namespace

void SetWideFieldRule(WideFieldRule rule) { g_refuse_wide.store(rule == WideFieldRule::kRefuse); }

FieldTooWide::FieldTooWide(double value_, int width_, int decimals_)
    : FatalError(WideMessage(value_, width_, decimals_)), value(value_), width(width_), decimals(decimals_) {}

void AppendTooWide(std::string& out, double value, int width, int decimals) {
  if (width <= 0) return;
  if (g_refuse_wide.load(std::memory_order_relaxed)) throw FieldTooWide(value, width, decimals);
  NoteWideField();
  out.append(static_cast<size_t>(width), '*');
}

void AppendInt(std::string& out, long long value, int width) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  if (width <= 16 && magnitude < 10000000000000000) return AppendShortInt(out, negative, magnitude, width);
  const int digits = CountDigits(magnitude);
  if (digits + (negative ? 1 : 0) > width) return AppendTooWide(out, negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude), width, 0);
  char* begin = WriteDigitsBackwards(AppendBlankField(out, width), magnitude, digits);
  if (negative) *--begin = '-';
}

void AppendReal(std::string& out, float value, int width, int decimals) { WriteReal(out, 0, value, width, decimals); }

void AppendBlanksAndReal(std::string& out, int blanks, float value, int width, int decimals) {
  WriteReal(out, blanks, value, width, decimals);
}

}  // namespace quellan
