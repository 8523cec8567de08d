#pragma once
// Fixed-column fields of the buoy files: read by columns, blanks ignored, an
// all-blank field read as 0. A field counts only if all of it converts.

#include <optional>
#include <string>
#include <string_view>

#include "core/number_lexer.h"
#include "core/text_files.h"

namespace quellan {

/// Columns first..last of a line, counted from 1, both included.
struct FieldColumns {
  int first = 1;
  int last = 1;
  const char* name = "";  // what the field holds, for the error line
};

/// The text of the columns; columns beyond the end of a short line are absent (they read as blanks).
[[nodiscard]] inline std::string_view FieldText(std::string_view line, FieldColumns columns) {
  const size_t first = static_cast<size_t>(columns.first - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<size_t>(columns.last - columns.first + 1));
}

/// A real with or without a point, with an optional exponent (E or D) and sign;
/// blanks anywhere are ignored; an all-blank field or a lone "." reads 0, as
/// does a value below the smallest normal float. Empty for anything else.
[[nodiscard]] std::optional<float> ParseFixedReal(std::string_view field);

/// A whole number with an optional sign; blanks anywhere are ignored and an
/// all-blank field reads 0. Empty for anything else, or beyond 32 bits.
[[nodiscard]] std::optional<int> ParseFixedInt(std::string_view field);

/// The field without the blanks before and after it.
[[nodiscard]] inline std::string_view WithoutOuterBlanks(std::string_view field) {
  size_t first = 0;
  size_t end = field.size();
  while (first < end && field[first] == ' ') ++first;
  while (end > first && field[end - 1] == ' ') --end;
  return field.substr(first, end - first);
}

/// The common fields, read here without the general parser (inlined at every
/// call, into a variable rather than an optional: see ReadPlainDecimalInto; the
/// buoy readers read hundreds a record). A real: a plain decimal (ReadPlainDecimal)
/// between blanks, zero as +0. A whole number: up to nine digits with an optional
/// minus before them and blanks anywhere, an all-blank field 0. Nothing for any
/// other field, which ParseFixedReal and ParseFixedInt read the same way or refuse.
[[nodiscard]] [[gnu::always_inline]] inline bool ReadPlainRealFieldInto(std::string_view field, float& value) {
  if (!ReadPlainDecimalInto(WithoutOuterBlanks(field), value)) return false;
  if (value == 0.0f) value = 0.0f;  // -0 as +0
  return true;
}
[[nodiscard]] inline std::optional<float> ReadPlainRealField(std::string_view field) {
  float value = 0.0f;
  if (!ReadPlainRealFieldInto(field, value)) return std::nullopt;
  return value;
}
[[nodiscard]] [[gnu::always_inline]] inline bool ReadPlainIntFieldInto(std::string_view field, int& result) {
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
      return false;
    }
  }
  if (digits > 9 || (negative && digits == 0)) return false;
  const int whole = static_cast<int>(value);
  result = negative ? -whole : whole;
  return true;
}
[[nodiscard]] inline std::optional<int> ReadPlainIntField(std::string_view field) {
  int value = 0;
  if (!ReadPlainIntFieldInto(field, value)) return std::nullopt;
  return value;
}

/// Where a line came from, for the error of a field that does not read: a line
/// read earlier and kept, to be read on another thread.
struct LineOrigin {
  std::string_view file;  // the file's name as typed
  long line = 0;          // its line number, 1 for the first
};

namespace field_detail {
// Every field the plain readers leave: read by ParseFixedReal or ParseFixedInt, or refused.
[[nodiscard]] int ReadIntField(LineOrigin origin, std::string_view line, FieldColumns columns);
[[nodiscard]] float ReadRealField(LineOrigin origin, std::string_view line, FieldColumns columns);
// A negative value: ends the program.
[[noreturn]] void FailNegative(LineOrigin origin, std::string_view line, FieldColumns columns);
}  // namespace field_detail

/// The field read from `line` of `file`; a field that does not read ends the program:
/// `buoy.txt:17: columns 43-46 (wind speed): "x712" is not a whole number`.
[[nodiscard]] inline int ReadIntField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  int plain = 0;
  if (ReadPlainIntFieldInto(FieldText(line, columns), plain)) return plain;
  return field_detail::ReadIntField(origin, line, columns);
}
[[nodiscard]] inline float ReadRealField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  float plain = 0.0f;
  if (ReadPlainRealFieldInto(FieldText(line, columns), plain)) return plain;
  return field_detail::ReadRealField(origin, line, columns);
}
[[nodiscard]] inline int ReadIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadIntField(LineOrigin{file.name, file.line_number}, line, columns);
}
[[nodiscard]] inline float ReadRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadRealField(LineOrigin{file.name, file.line_number}, line, columns);
}

/// The same for a quantity that is never below 0, such as an energy density: a
/// negative value also ends the program,
/// `buoy.txt:17: columns 41-46 (energy density): "-1200" is negative, expected 0 or more`.
[[nodiscard]] inline float ReadNonNegativeRealField(LineOrigin origin, std::string_view line, FieldColumns columns) {
  const float value = ReadRealField(origin, line, columns);
  if (value < 0.0f) field_detail::FailNegative(origin, line, columns);
  return value;
}
[[nodiscard]] inline int ReadNonNegativeIntField(const InputFile& file, std::string_view line, FieldColumns columns) {
  const LineOrigin origin{file.name, file.line_number};
  const int value = ReadIntField(origin, line, columns);
  if (value < 0) field_detail::FailNegative(origin, line, columns);
  return value;
}
[[nodiscard]] inline float ReadNonNegativeRealField(const InputFile& file, std::string_view line, FieldColumns columns) {
  return ReadNonNegativeRealField(LineOrigin{file.name, file.line_number}, line, columns);
}

}  // namespace quellan
