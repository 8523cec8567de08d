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

}  // namespace

std::optional<float> ParseFixedReal(std::string_view field) {
  if (const std::optional<float> plain = ReadPlainRealField(field)) return plain;
  NumberBuffer kept;
  const std::optional<std::string_view> text = WithoutBlanks(field, kept);
  if (!text) return std::nullopt;
  // Gauge files write a lone point where a directional value is missing.
  if (text->empty() || *text == ".") return 0.0f;
  if (const std::optional<float> plain = ReadPlainRealField(*text)) return plain;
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
  if (const std::optional<int> plain = ReadPlainIntField(field)) return plain;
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

namespace field_detail {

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

void FailNegative(LineOrigin origin, std::string_view line, FieldColumns columns) {
  FailField(origin, line, columns, kNegative);
}

}  // namespace field_detail

}  // namespace quellan
