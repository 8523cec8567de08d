/*
 * Gives fuzz targets a file for readers that open one by name, and checks that stop the process.
 * The path is worked out on first use and then reused, and a write replaces what the file held.
 * The checks abort instead of throwing, so a broken contract cannot pass for a FatalError, which
 * the wrappers in the header catch.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quellan::fuzz {
namespace {

std::string ScratchName() {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
  // The process id keeps fuzzing processes that run side by side from overwriting each other's
  // input.
  return (folder / ("quellan-fuzz-" + std::to_string(getpid()))).string();
}

void RemoveScratchFile() { std::remove(ScratchFileName().c_str()); }

}  // namespace

const std::string& ScratchFileName() {
  static const std::string name = [] {
    std::atexit(RemoveScratchFile);
    return ScratchName();
  }();
  return name;
}

const std::string& WriteScratchFile(const uint8_t* data, size_t size) {
  const std::string& name = ScratchFileName();
  std::FILE* file = std::fopen(name.c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
  // An opened file is closed even after a short write, and the result of fclose counts because
  // buffered bytes may be written only then. An empty input writes 0 of 0 bytes and passes.
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::perror(name.c_str());
    std::abort();
  }
  return name;
}

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

void ExpectLocated(std::string_view message, std::string_view file, Location location) {
  // The prefix test goes first: it fails for a message shorter than the name, so the later substr
  // calls never start past the end.
  bool located = message.substr(0, file.size()) == file && message.substr(file.size(), 1) == ":";
  std::string_view rest = located ? message.substr(file.size() + 1) : std::string_view();
  if (located && location == Location::kLine) {
    // For "17: bad" digits is 2 and three characters are dropped, leaving " bad". A 0 means no
    // line number, npos that nothing follows it.
    const size_t digits = rest.find_first_not_of("0123456789");
    located = digits != 0 && digits != std::string_view::npos && rest[digits] == ':';
    if (located) rest.remove_prefix(digits + 1);
  }
  located = located && rest.substr(0, 1) == " " && rest.size() > 1;
  if (located) return;
  std::fprintf(stderr, "refusal without its location in %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
               static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace quellan::fuzz
