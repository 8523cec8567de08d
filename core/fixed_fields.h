#pragma once
// Fixed-column fields of the buoy files: read by columns, blanks ignored, an
// all-blank field read as 0. A field counts only if all of it converts.

#include <optional>
#include <string>
#include <string_view>

#include "core/text_files.h"

namespace quellan {

/// Columns first..last of a line, counted from 1, both included.
struct FieldColumns {
  int first = 1;
  int last = 1;
  const char* name = "";  // what the field holds, for the error line
};

/// The text of the columns; columns beyond the end of a short line are absent (they read as blanks).
[[nodiscard]] std::string_view FieldText(std::string_view line, FieldColumns columns);

/// A real with or without a point, with an optional exponent (E or D) and sign;
/// blanks anywhere are ignored; an all-blank field or a lone "." reads 0, as
/// does a value below the smallest normal float. Empty for anything else.
[[nodiscard]] std::optional<float> ParseFixedReal(std::string_view field);

/// A whole number with an optional sign; blanks anywhere are ignored and an
/// all-blank field reads 0. Empty for anything else, or beyond 32 bits.
[[nodiscard]] std::optional<int> ParseFixedInt(std::string_view field);

/// Where a line came from, for the error of a field that does not read: a line
/// read earlier and kept, to be read on another thread.
struct LineOrigin {
  std::string_view file;  // the file's name as typed
  long line = 0;          // its line number, 1 for the first
};

/// The field read from `line` of `file`; a field that does not read ends the program:
/// `buoy.txt:17: columns 43-46 (wind speed): "x712" is not a whole number`.
[[nodiscard]] int ReadIntField(const InputFile& file, std::string_view line, FieldColumns columns);
[[nodiscard]] float ReadRealField(const InputFile& file, std::string_view line, FieldColumns columns);
[[nodiscard]] int ReadIntField(LineOrigin origin, std::string_view line, FieldColumns columns);
[[nodiscard]] float ReadRealField(LineOrigin origin, std::string_view line, FieldColumns columns);

/// The same for a quantity that is never below 0, such as an energy density: a
/// negative value also ends the program,
/// `buoy.txt:17: columns 41-46 (energy density): "-1200" is negative, expected 0 or more`.
[[nodiscard]] int ReadNonNegativeIntField(const InputFile& file, std::string_view line, FieldColumns columns);
[[nodiscard]] float ReadNonNegativeRealField(const InputFile& file, std::string_view line, FieldColumns columns);
[[nodiscard]] float ReadNonNegativeRealField(LineOrigin origin, std::string_view line, FieldColumns columns);

}  // namespace quellan
