#pragma once
// The input and output of a whole-file run without the work between them: the
// time a run's own I/O takes on this machine, read beside the run's time.

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace quellan::bench {

/// What a run read and wrote.
struct RunFiles {
  std::filesystem::path input;                                        // the file the run read
  std::vector<std::pair<std::filesystem::path, std::uintmax_t>> outputs;  // files it wrote, with their sizes
};

/// The regular files of `folder` other than `input`, as a run left them. Links
/// (to /dev/null, where a benchmark discards an output) are not outputs.
[[nodiscard]] RunFiles FilesOfRun(const std::filesystem::path& folder, const std::filesystem::path& input);

/// Reads the input whole and writes files of the outputs' names and sizes, in
/// blocks of 1 MiB as the converters write; returns the bytes read and written.
std::uintmax_t ReadAndWrite(const RunFiles& files);

}  // namespace quellan::bench
