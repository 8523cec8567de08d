#include "core/fixed_fields.h"

#include <array>
#include <charconv>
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
[[noreturn]] void FailField(const InputFile& file, std::string_view line, FieldColumns columns, std::string_view what) {
  std::string text = ColumnsText(columns);
  text += " (";
  text += columns.name;
  text += "): \"";
  text += FieldText(line, columns);
  text += "\" ";
  text += what;
  Fail(LocatedError(file.name, file.line_number, text));
}

constexpr std::string_view kNegative = "is negative, expected 0 or more";

// The field's characters without its blanks, in `kept`; nothing when they do not fit.
std::optional<std::string_view> WithoutBlanks(std::string_view field, std::array<char, kMaxNumberLength>& kept) {
  size_t size = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (size == kept.size()) return std::nullopt;
    kept[size++] = c;
  }
  return std::string_view(kept.data(), size);
}

}  // namespace

std::string_view FieldText(std::string_view line, FieldColumns columns) {
  const size_t first = static_cast<size_t>(columns.first - 1);
  if (first >= line.size()) return {};
  const size_t count = static_cast<size_t>(columns.last - columns.first + 1);
  return line.substr(first, count);
}

std::optional<float> ParseFixedReal(std::string_view field) {
  std::array<char, kMaxNumberLength> kept;
  const std::optional<std::string_view> text = WithoutBlanks(field, kept);
  if (!text) return std::nullopt;
  // Gauge files write a lone point where a directional value is missing.
  if (text->empty() || *text == ".") return 0.0f;
  const std::optional<LexedNumber> number = LexReal(*text);
  if (!number) return std::nullopt;
  float value = 0.0f;
  const auto result = std::from_chars(number->begin(), number->end(), value, std::chars_format::general);
  if (result.ptr != number->end()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, as every value below the smallest normal does;
    // overflow is no number of this file.
    double wide = 0.0;
    const auto again = std::from_chars(number->begin(), number->end(), wide, std::chars_format::general);
    if (again.ec != std::errc() || again.ptr != number->end() || !(std::fabs(wide) < 1.0)) return std::nullopt;
    return 0.0f;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  if (std::fabs(value) < std::numeric_limits<float>::min()) return 0.0f;
  return value;
}

std::optional<int> ParseFixedInt(std::string_view field) {
  std::array<char, kMaxNumberLength> kept;
  const std::optional<std::string_view> text = WithoutBlanks(field, kept);
  if (!text) return std::nullopt;
  if (text->empty()) return 0;
  const std::optional<LexedNumber> number = LexWholeNumber(*text);
  if (!number) return std::nullopt;
  int value = 0;
  const auto result = std::from_chars(number->begin(), number->end(), value);
  if (result.ec != std::errc() || result.ptr != number->end()) return std::nullopt;
  return value;
}

int ReadIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const std::optional<int> value = ParseFixedInt(FieldText(line, columns));
  if (!value) FailField(file, line, columns, "is not a whole number");
  return *value;
}

float ReadRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const std::optional<float> value = ParseFixedReal(FieldText(line, columns));
  if (!value) FailField(file, line, columns, "is not a number");
  return *value;
}

int ReadNonNegativeIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const int value = ReadIntField(file, line, columns);
  if (value < 0) FailField(file, line, columns, kNegative);
  return value;
}

float ReadNonNegativeRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const float value = ReadRealField(file, line, columns);
  if (value < 0.0f) FailField(file, line, columns, kNegative);
  return value;
}

}  // namespace quellan
