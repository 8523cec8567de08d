#include "core/fixed_fields.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>

#include "core/number_lexer.h"

namespace quellan {
namespace {

std::string ColumnsText(FieldColumns columns) {
  if (columns.first == columns.last) return "column " + std::to_string(columns.first);
  return "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last);
}

// `what` follows the quoted field: "is not a number", "is negative, ...".
[[noreturn]] void FailField(LineOrigin origin, std::string_view line, FieldColumns columns, std::string_view what) {
  std::string text = ColumnsText(columns);
  text += " (";
  text += columns.name;
  text += "): \"";
  text += FieldText(line, columns);
  text += "\" ";
  text += what;
  Fail(LocatedError(origin.file, origin.line, text));
}

constexpr std::string_view kNegative = "is negative, expected 0 or more";

// The field's characters without its blanks: the field itself with its outer
// blanks cut, or, when a blank stands inside, a copy in `kept` (nothing when it
// does not fit).
std::string_view WithoutOuterBlanks(std::string_view field) {
  size_t first = 0;
  size_t end = field.size();
  while (first < end && field[first] == ' ') ++first;
  while (end > first && field[end - 1] == ' ') --end;
  return field.substr(first, end - first);
}

std::optional<std::string_view> WithoutBlanks(std::string_view field, NumberBuffer& kept) {
  field = WithoutOuterBlanks(field);
  if (field.find(' ') == std::string_view::npos) return field;
  size_t size = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (size == kept.size()) return std::nullopt;
    kept[size++] = c;
  }
  return std::string_view(kept.data(), size);
}

// `text` read whole by std::from_chars into `value`.
template <typename T>
std::from_chars_result ReadWhole(std::string_view text, T& value) {
  return std::from_chars(text.data(), text.data() + text.size(), value);
}

// A field of up to nine digits with an optional minus before them and blanks
// anywhere, the buoy files' common case, read in one pass without std::from_chars
// (which gives the same value); an all-blank field reads 0. Nothing for any other
// text, which takes the general path.
std::optional<int> ReadPlainWhole(std::string_view field) {
  const char* at = field.data();
  const char* const end = at + field.size();
  while (at < end && *at == ' ') ++at;
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  unsigned long long value = 0;  // may wrap past nine digits, which are refused
  int digits = 0;
  for (; at < end; ++at) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - unsigned{'0'};
    if (digit <= 9) {
      value = value * 10 + digit;
      ++digits;
    } else if (*at != ' ') {
      return std::nullopt;
    }
  }
  if (digits > 9 || (negative && digits == 0)) return std::nullopt;
  const int whole = static_cast<int>(value);
  return negative ? -whole : whole;
}

}  // namespace

std::string_view FieldText(std::string_view line, FieldColumns columns) {
  const size_t first = static_cast<size_t>(columns.first - 1);
  if (first >= line.size()) return {};
  const size_t count = static_cast<size_t>(columns.last - columns.first + 1);
  return line.substr(first, count);
}

std::optional<float> ParseFixedReal(std::string_view field) {
  // The common field, a number between blanks, at once; zero reads +0 whatever
  // its sign, as on the general path below.
  if (const std::optional<float> plain = ReadPlainDecimal<float>(WithoutOuterBlanks(field))) {
    return *plain == 0.0f ? 0.0f : *plain;
  }
  NumberBuffer kept;
  const std::optional<std::string_view> text = WithoutBlanks(field, kept);
  if (!text) return std::nullopt;
  // Gauge files write a lone point where a directional value is missing.
  if (text->empty() || *text == ".") return 0.0f;
  if (const std::optional<float> plain = ReadPlainDecimal<float>(*text)) return *plain == 0.0f ? 0.0f : *plain;
  NumberBuffer buffer;
  const std::optional<std::string_view> number = LexReal(*text, buffer);
  if (!number) return std::nullopt;
  const char* end = number->data() + number->size();
  float value = 0.0f;
  const auto result = ReadWhole(*number, value);
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, as every value below the smallest normal does;
    // overflow is no number of this file.
    double wide = 0.0;
    const auto again = ReadWhole(*number, wide);
    if (again.ec != std::errc() || again.ptr != end || !(std::fabs(wide) < 1.0)) return std::nullopt;
    return 0.0f;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  if (std::fabs(value) < std::numeric_limits<float>::min()) return 0.0f;
  return value;
}

std::optional<int> ParseFixedInt(std::string_view field) {
  if (const std::optional<int> plain = ReadPlainWhole(field)) return plain;
  NumberBuffer kept;
  const std::optional<std::string_view> text = WithoutBlanks(field, kept);
  if (!text) return std::nullopt;
  if (text->empty()) return 0;
  const std::optional<std::string_view> number = LexWholeNumber(*text);
  if (!number) return std::nullopt;
  int value = 0;
  const auto result = ReadWhole(*number, value);
  if (result.ec != std::errc() || result.ptr != number->data() + number->size()) return std::nullopt;
  return value;
}

namespace {

LineOrigin OriginOf(const InputFile& file) { return {file.name, file.line_number}; }

}  // namespace

int ReadIntField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  const std::optional<int> value = ParseFixedInt(FieldText(line, columns));
  if (!value) FailField(origin, line, columns, "is not a whole number");
  return *value;
}

float ReadRealField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  const std::optional<float> value = ParseFixedReal(FieldText(line, columns));
  if (!value) FailField(origin, line, columns, "is not a number");
  return *value;
}

float ReadNonNegativeRealField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  const float value = ReadRealField(origin, line, columns);
  if (value < 0.0f) FailField(origin, line, columns, kNegative);
  return value;
}

int ReadIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadIntField(OriginOf(file), line, columns);
}

float ReadRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadRealField(OriginOf(file), line, columns);
}

int ReadNonNegativeIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const int value = ReadIntField(file, line, columns);
  if (value < 0) FailField(OriginOf(file), line, columns, kNegative);
  return value;
}

float ReadNonNegativeRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadNonNegativeRealField(OriginOf(file), line, columns);
}

}  // namespace quellan
