#include "formats/companion_names.h"

#include <filesystem>

#include "core/text_files.h"

namespace quellan {

std::string CompanionName(std::string_view typed, int width, CompanionStop stop, std::string_view suffix) {
  std::string name(typed);
  if (static_cast<int>(name.size()) < width) name.resize(static_cast<size_t>(width), ' ');
  const std::string_view stops = stop == CompanionStop::kDot ? "." : ". ";
  const size_t found = name.substr(0, static_cast<size_t>(width)).find_first_of(stops);
  std::string result;
  if (found != std::string::npos) {
    result = name;
    const size_t start = found + 1;
    if (result.size() < start + suffix.size()) result.resize(start + suffix.size(), ' ');
    result.replace(start, suffix.size(), suffix);
    while (!result.empty() && result.back() == ' ') result.pop_back();
  }
  if (found == std::string::npos || result == typed) {
    result = std::string(typed) + "." + std::string(suffix);
  }
  return result;
}

void RefuseToReplaceInput(const std::string& input, const std::string& output) {
  std::error_code error;
  const bool same = input == output || std::filesystem::equivalent(input, output, error);
  if (same) Fail("output file '" + output + "' would replace the input file '" + input + "'");
}

}  // namespace quellan
