#include "formats/fixed_format.h"

#include <cmath>
#include <cstdint>

namespace quellan {
namespace {

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};

void AppendStars(std::string& out, int width) { out.append(static_cast<size_t>(width), '*'); }

// Writes the decimal digits of `value` backwards ending just before `end`;
// returns the first character written.
char* WriteDigitsBackwards(char* end, std::uint64_t value, int min_digits) {
  int written = 0;
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
    ++written;
  } while (value != 0 || written < min_digits);
  return end;
}

}  // namespace

void AppendBlanks(std::string& out, int count) {
  if (count > 0) out.append(static_cast<size_t>(count), ' ');
}

void AppendInt(std::string& out, long long value, int width) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  char* begin = WriteDigitsBackwards(end, magnitude, 1);
  if (negative) *--begin = '-';
  const int length = static_cast<int>(end - begin);
  if (length > width) return AppendStars(out, width);
  AppendBlanks(out, width - length);
  out.append(begin, end);
}

void AppendReal(std::string& out, float value, int width, int decimals) {
  if (!std::isfinite(value) || decimals < 0 || decimals > 5) return AppendStars(out, width);
  const bool negative = std::signbit(value);
  // A float times 10^d is exact in double for d <= 5 (24 + 17 bits), so rounding
  // that product to an integer rounds the decimal value itself correctly.
  const double scaled = std::nearbyint(std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals]);
  // Anything of 18 digits or more is far wider than any field we write.
  if (scaled >= 1e18) return AppendStars(out, width);
  const auto units = static_cast<std::uint64_t>(scaled);
  const auto divisor = static_cast<std::uint64_t>(kPowersOfTen[decimals]);
  const std::uint64_t whole = units / divisor;
  const std::uint64_t fraction = units % divisor;

  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* begin = end;
  if (decimals > 0) begin = WriteDigitsBackwards(begin, fraction, decimals);
  *--begin = '.';
  int length = static_cast<int>(end - begin) + (negative ? 1 : 0);
  const int whole_digits = whole == 0 ? 1 : 0;
  if (whole != 0) {
    begin = WriteDigitsBackwards(begin, whole, 1);
    length = static_cast<int>(end - begin) + (negative ? 1 : 0);
  } else if (length + whole_digits <= width || decimals == 0) {
    // The zero before the point is written only when the field has room for it;
    // with no decimals it is the whole number and always stays.
    *--begin = '0';
    ++length;
  }
  if (negative) *--begin = '-';
  if (length > width) return AppendStars(out, width);
  AppendBlanks(out, width - length);
  out.append(begin, end);
}

}  // namespace quellan
