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

namespace {

// The file a name leads to, following symbolic links even to a file that does not
// exist yet (creating the link's name creates its target).
std::filesystem::path Resolved(const std::string& name, std::error_code& error) {
  std::filesystem::path path = std::filesystem::absolute(name, error);
  for (int hop = 0; hop < 40 && !error && std::filesystem::is_symlink(path, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::filesystem::weakly_canonical(path, error);
}

// True when the two names lead to one file, whether or not it exists yet.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::filesystem::path resolved_a = Resolved(a, error);
  if (error) return false;
  const std::filesystem::path resolved_b = Resolved(b, error);
  return !error && resolved_a == resolved_b;
}

}  // namespace

void CheckOutputNames(const std::string& input, std::span<const std::string> outputs) {
  CheckOutputNames(std::span<const std::string>(&input, 1), outputs);
}

void CheckOutputNames(std::span<const std::string> inputs, std::span<const std::string> outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& output = outputs[i];
    if (output.find('\0') != std::string::npos) Fail("output file name '" + output + "' holds a NUL byte");
    for (const std::string& input : inputs) {
      if (SameFile(input, output)) Fail("output file '" + output + "' would replace the input file '" + input + "'");
    }
    std::error_code error;
    if (std::filesystem::is_directory(output, error) || (!output.empty() && output.back() == '/')) {
      Fail("output file '" + output + "' is a directory");
    }
    // Several outputs may go to one device (/dev/null): only a file can be destroyed.
    if (std::filesystem::is_character_file(output, error)) continue;
    for (size_t j = 0; j < i; ++j) {
      if (SameFile(outputs[j], output)) {
        Fail("output files '" + outputs[j] + "' and '" + output + "' are the same file");
      }
    }
  }
}

}  // namespace quellan
