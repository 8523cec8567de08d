#pragma once
// Reading back the program's own fixed-column files: a field of asterisks is a value
// that was too wide for its column, read as missing with a located notice.

#include <optional>
#include <string_view>

#include "core/fixed_fields.h"
#include "core/number_lexer.h"
#include "core/notices.h"
#include "core/text_files.h"

namespace quellan {

/// How every notice of a field of asterisks ends, for callers that count them.
inline constexpr std::string_view kTooWideEnding = "was too wide for its field; read as missing";

/// True when the field holds asterisks and blanks only, at least one asterisk.
[[nodiscard]] bool IsAsteriskField(std::string_view field);

/// The real in `columns`; asterisks give NaN and the notice
/// `bound.eng:17: columns 11-16 (wind speed): "******" was too wide for its field; read as missing`.
/// Anything else that does not read ends the run with the located error of ReadRealField.
[[nodiscard]] float ReadOutputRealField(const InputFile& file, std::string_view line, FieldColumns columns,
                                        NoticeSink& notices);
/// The same, the writers' plain decimals read inline: a spectrum file holds a billion.
/// The value is that of ReadOutputRealField, the correctly rounded one of the decimal.
[[nodiscard]] [[gnu::always_inline]] inline float ReadOutputReal(const InputFile& file, std::string_view line,
                                                                FieldColumns columns, NoticeSink& notices) {
  std::string_view field = FieldText(line, columns);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  float value = 0.0f;
  if (ReadPlainDecimalInto(field, value)) return value;
  return ReadOutputRealField(file, line, columns, notices);
}

/// The whole number in `columns`; asterisks give no value and the notice above.
[[nodiscard]] std::optional<int> ReadOutputInt(const InputFile& file, std::string_view line, FieldColumns columns,
                                               NoticeSink& notices);

/// Reports a line that is too short to be a whole record. When it is the last line of
/// the file (a cut last record) it is left out with a located notice and the function
/// returns; any later line ends the run with the located error naming the short line.
void ReportShortLine(InputFile& file, long line_number, size_t length, size_t expected, NoticeSink& notices);

}  // namespace quellan
