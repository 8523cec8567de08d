#include "formats/companion_names.h"

#include <filesystem>

#include "core/text_files.h"

namespace quellan {

std::string CompanionName(std::string_view typed, int width, CompanionStop stop, std::string_view suffix) {
  std::string name(typed);
  if (static_cast<int>(name.size()) < width) name.resize(static_cast<size_t>(width), ' ');
  const std::string_view stops = stop == CompanionStop::kDot ? "." : ". ";
  // A "." or blank of a folder ("./", "run.2/") is no stop: the suffix goes into
  // the file's own name, never into a folder nobody asked for.
  const size_t slash = typed.find_last_of('/');
  const size_t file_part = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t searched = static_cast<size_t>(width);
  const size_t found =
      file_part >= searched ? std::string::npos : name.find_first_of(stops, file_part);
  const bool in_width = found != std::string::npos && found < searched;
  std::string result;
  if (in_width) {
    result = name;
    const size_t start = found + 1;
    if (result.size() < start + suffix.size()) result.resize(start + suffix.size(), ' ');
    result.replace(start, suffix.size(), suffix);
    while (!result.empty() && result.back() == ' ') result.pop_back();
  }
  if (!in_width || result == typed) {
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
