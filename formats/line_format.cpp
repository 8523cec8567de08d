#include "formats/line_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/fixed_format.h"

namespace quellan {
namespace {

// The digit words below put the first character at the lowest address.
static_assert(std::endian::native == std::endian::little);

// Fields are written with whole 8- and 16-byte stores that may run past the end
// of the field; the next field overwrites what ran over, and the line keeps this
// much room past its end until it is cut to length.
constexpr size_t kOverrun = 16;

// The short path writes the whole part as one word of eight digits.
constexpr int kWordDigits = 8;

constexpr std::uint64_t kZeroBytes = 0x3030303030303030;
constexpr std::uint64_t kBlankBytes = 0x2020202020202020;
constexpr char kSixteenBlanks[] = "                ";

constexpr std::uint32_t kPowers32[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr double kPowers64[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// A field as the short path needs it. Whole columns beyond eight count as blanks:
// a value with more than eight digits before the point takes the exact path.
struct Plan {
  int blanks;         // blanks before the word of whole digits
  int whole_columns;  // columns of the word used, 1..8
  RealField field;    // the field as asked, for the exact path
  double limit[2];    // units of 10^-decimals: below it a positive [0] or negative [1] value fits
};

Plan MakePlan(RealField field) {
  const int whole = field.width - 1 - field.decimals;
  const int extra = std::max(whole - kWordDigits, 0);
  Plan plan{field.blanks + extra, whole - extra, field, {-1.0, -1.0}};
  if (field.decimals < 0 || field.decimals > 5 || field.blanks < 0) return plan;
  // A positive value needs one column for its digits (at least the zero before
  // the point); a negative one a second for its sign.
  if (plan.whole_columns >= 1) plan.limit[0] = kPowers64[plan.whole_columns + field.decimals];
  if (plan.whole_columns >= 2) plan.limit[1] = kPowers64[plan.whole_columns - 1 + field.decimals];
  return plan;
}

// Eight decimal digits of `n` < 10^8, leading zeros included, as eight characters
// in one word. Each step splits every lane of the word in two with a multiply by
// a scaled reciprocal, exact in its range: 10000 | 100 in 32-bit lanes (x * 10486
// >> 20 is x / 100 for x < 10^4), then 10 in 16-bit lanes (x * 103 >> 10 is
// x / 10 for x < 100).
std::uint64_t EightDigits(std::uint32_t n) {
  const std::uint64_t halves = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits + kZeroBytes;
}

void Store(char* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

// Rounds a non-negative value below 2^52 to an integer, ties to even: adding 2^52
// leaves no bits for a fraction, so the addition itself rounds in the default
// mode. Larger values, infinities and NaN come out at or above any limit, or NaN.
double RoundHalfEven(double value) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  return (value + kTwoTo52) - kTwoTo52;
}

[[gnu::noinline]] void WriteExact(char* at, float value, RealField field) {
  std::string text;
  AppendReal(text, value, field.width, field.decimals);
  std::memcpy(at, text.data(), text.size());
}

// Writes the blanks and the number of one field at `at`; returns the end of the field.
template <int kDecimals>
char* WriteField(char* at, float value, const Plan& plan) {
  if (plan.blanks <= 16) std::memcpy(at, kSixteenBlanks, 16);
  else std::memset(at, ' ', static_cast<size_t>(plan.blanks));
  char* number = at + plan.blanks;
  char* end = at + plan.field.blanks + plan.field.width;

  const unsigned negative = std::bit_cast<std::uint32_t>(value) >> 31;
  // A float times 10^d is exact in double for d <= 5 (24 + 17 bits), so rounding
  // that product rounds the decimal value itself, as AppendReal does.
  const double units = RoundHalfEven(std::fabs(static_cast<double>(value)) * kPowers64[kDecimals]);
  if (!(units < plan.limit[negative]) || (negative != 0 && units == 0.0)) {
    WriteExact(at + plan.field.blanks, value, plan.field);
    return end;
  }
  const auto scaled = static_cast<std::uint64_t>(units);
  constexpr std::uint64_t kOne = kPowers32[kDecimals];
  const auto whole = static_cast<std::uint32_t>(scaled / kOne);

  // Leading zeros become blanks, all but the last column when the whole part is
  // zero; a minus sign takes the blank just before the first digit (' ' + 0x0D
  // is '-'), which the limit guarantees is there.
  std::uint64_t digits = EightDigits(whole);
  const int first = std::countr_zero((digits ^ kZeroBytes) | (std::uint64_t{1} << 56)) / 8;
  const std::uint64_t keep = ~std::uint64_t{0} << (8 * first);
  digits = (digits & keep) | (kBlankBytes & ~keep);
  digits += std::uint64_t{negative} * (std::uint64_t{0x0D} << ((8 * first - 8) & 63));
  Store(number, digits >> (8 * (kWordDigits - plan.whole_columns)));

  char* point = number + plan.whole_columns;
  if constexpr (kDecimals == 0) {
    *point = '.';
  } else {
    const auto fraction = static_cast<std::uint32_t>(scaled % kOne);
    const std::uint64_t fraction_digits = EightDigits(fraction * kPowers32[kWordDigits - kDecimals]);
    Store(point, (fraction_digits << 8) | '.');
  }
  return end;
}

char* WriteOne(char* at, float value, const Plan& plan) {
  switch (plan.field.decimals) {
    case 1: return WriteField<1>(at, value, plan);
    case 2: return WriteField<2>(at, value, plan);
    case 3: return WriteField<3>(at, value, plan);
    case 4: return WriteField<4>(at, value, plan);
    case 5: return WriteField<5>(at, value, plan);
    default: return WriteField<0>(at, value, plan);  // 0, or out of range: every value exact
  }
}

template <int kDecimals>
void WriteRun(char* at, std::span<const float> values, const Plan& plan) {
  for (const float value : values) at = WriteField<kDecimals>(at, value, plan);
}

// The columns of a field, or 0 when AppendBlanks and AppendReal write nothing for it.
size_t Columns(RealField field) {
  return static_cast<size_t>(std::max(field.blanks, 0) + std::max(field.width, 0));
}

// Whether the word stores can be used: a field with no columns, or with no room
// for the point, is left to the exact path whole.
bool Writable(RealField field) { return field.blanks >= 0 && field.width >= 1 + std::max(field.decimals, 0); }

void AppendExactly(std::string& out, float value, RealField field) {
  AppendBlanks(out, field.blanks);
  AppendReal(out, value, field.width, field.decimals);
}

}  // namespace

void AppendRealRun(std::string& out, std::span<const float> values, RealField field) {
  if (!Writable(field)) {
    for (const float value : values) AppendExactly(out, value, field);
    return;
  }
  const Plan plan = MakePlan(field);
  const size_t start = out.size();
  const size_t length = Columns(field) * values.size();
  out.resize(start + length + kOverrun);
  char* at = out.data() + start;
  switch (field.decimals) {
    case 1: WriteRun<1>(at, values, plan); break;
    case 2: WriteRun<2>(at, values, plan); break;
    case 3: WriteRun<3>(at, values, plan); break;
    case 4: WriteRun<4>(at, values, plan); break;
    case 5: WriteRun<5>(at, values, plan); break;
    default: WriteRun<0>(at, values, plan); break;
  }
  out.resize(start + length);
}

void AppendRealLine(std::string& out, std::span<const float> values, std::span<const RealField> fields) {
  const size_t count = std::min(values.size(), fields.size());
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) length += Columns(fields[i]);
  const size_t start = out.size();
  out.resize(start + length + kOverrun);
  char* at = out.data() + start;
  for (size_t i = 0; i < count; ++i) {
    if (Writable(fields[i])) {
      at = WriteOne(at, values[i], MakePlan(fields[i]));
      continue;
    }
    std::string text;
    AppendExactly(text, values[i], fields[i]);
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  out.resize(start + length);
}

void AllowVectorLineFormat(bool) {}

}  // namespace quellan
