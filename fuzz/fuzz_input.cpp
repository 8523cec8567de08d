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

}  // namespace quellan::fuzz
