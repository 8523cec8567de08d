#pragma once
// Numbers in free format, as the console and the notices show them.

#include <string>
#include <string_view>

namespace quellan {

/// `text` without its trailing blanks.
[[nodiscard]] std::string_view TrimRight(std::string_view text);

/// Appends `value` in free format: the shortest text that reads back as the same float.
void AppendFreeReal(std::string& out, float value);

/// `text` without its trailing blanks, one blank, then `value` in free format.
[[nodiscard]] std::string TextWithNumber(std::string_view text, long long value);
[[nodiscard]] std::string TextWithNumber(std::string_view text, float value);

}  // namespace quellan
