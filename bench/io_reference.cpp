/*
 * Lists what a finished run left in its folder, then replays the same volume of reads and writes
 * with no work between. The sizes must be collected first, since the replay truncates those
 * outputs and refills them with blanks.
 */
#include "bench/io_reference.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quellan::bench {
namespace {

constexpr size_t kBlock = size_t{1} << 20;

int Open(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  return fd;
}

}  // namespace

RunFiles FilesOfRun(const std::filesystem::path& folder, const std::filesystem::path& input) {
  RunFiles files{input, {}};
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // is_regular_file() follows links, so a link to a regular file needs the second test.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    // Compares the files themselves, so a relative spelling of the input still matches.
    if (std::filesystem::equivalent(entry.path(), input)) continue;
    files.outputs.emplace_back(entry.path(), entry.file_size());
  }
  return files;
}

std::uintmax_t ReadAndWrite(const RunFiles& files) {
  static std::string block(kBlock, ' ');
  std::uintmax_t moved = 0;
  const int in = Open(files.input, O_RDONLY);
  for (ssize_t n; (n = ::read(in, block.data(), kBlock)) > 0;) moved += static_cast<std::uintmax_t>(n);
  ::close(in);
  for (const auto& [path, size] : files.outputs) {
    const int out = Open(path, O_WRONLY | O_CREAT | O_TRUNC);
    // A short write only lowers `left` by what was taken; 2.5 MiB goes as 1, 1 and 0.5, and an
    // empty output is just created.
    for (std::uintmax_t left = size; left > 0;) {
      const size_t chunk = static_cast<size_t>(std::min<std::uintmax_t>(left, kBlock));
      const ssize_t n = ::write(out, block.data(), chunk);
      // Zero counts as failure too, or the loop would never end.
      if (n <= 0) throw std::runtime_error("cannot write " + path.string());
      left -= static_cast<std::uintmax_t>(n);
    }
    ::close(out);
    moved += size;
  }
  return moved;
}

}  // namespace quellan::bench
