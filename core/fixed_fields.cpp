#include "core/fixed_fields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quellan {
namespace {

std::string ColumnsText(FieldColumns columns) {
  if (columns.first == columns.last) return "column " + std::to_string(columns.first);
  return "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last);
}

[[noreturn]] void FailField(const InputFile& file, std::string_view line, FieldColumns columns,
                            const char* expected) {
  Fail(LocatedError(file.name, file.line_number,
                    ColumnsText(columns) + " (" + columns.name + "): \"" + std::string(FieldText(line, columns)) +
                        "\" is not " + expected));
}

}  // namespace

std::string_view FieldText(std::string_view line, FieldColumns columns) {
  const size_t first = static_cast<size_t>(columns.first - 1);
  if (first >= line.size()) return {};
  const size_t count = static_cast<size_t>(columns.last - columns.first + 1);
  return line.substr(first, count);
}

std::optional<float> ParseFixedReal(std::string_view field) {
  std::string text;
  for (char c : field) {
    if (c == ' ') continue;
    text += (c == 'd' || c == 'D') ? 'e' : c;
  }
  // Gauge files write a lone point where a directional value is missing.
  if (text.empty() || text == ".") return 0.0f;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
  }
  float value = 0.0f;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, as every value below the smallest normal does;
    // overflow is no number of this file.
    double wide = 0.0;
    const auto again = std::from_chars(begin, end, wide, std::chars_format::general);
    if (again.ec != std::errc() || again.ptr != end || !(std::fabs(wide) < 1.0)) return std::nullopt;
    return 0.0f;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  if (std::fabs(value) < std::numeric_limits<float>::min()) return 0.0f;
  return value;
}

std::optional<int> ParseFixedInt(std::string_view field) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text += c;
  }
  if (text.empty()) return 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
  }
  int value = 0;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

int ReadIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const std::optional<int> value = ParseFixedInt(FieldText(line, columns));
  if (!value) FailField(file, line, columns, "a whole number");
  return *value;
}

float ReadRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const std::optional<float> value = ParseFixedReal(FieldText(line, columns));
  if (!value) FailField(file, line, columns, "a number");
  return *value;
}

}  // namespace quellan
