#include "core/text_files.h"

#include <cerrno>
#include <cstring>

namespace quellan {
namespace {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

InputFile OpenInputFile(const std::string& name) {
  InputFile file;
  file.name = name;
  errno = 0;
  file.stream.open(name, std::ios::in | std::ios::binary);
  if (!file.stream.is_open()) Fail("cannot open input file '" + name + "': " + SystemReason());
  return file;
}

bool ReadLine(InputFile& file, std::string& line) {
  if (!std::getline(file.stream, line)) {
    if (file.stream.bad()) Fail(LocatedError(file.name, file.line_number + 1, "cannot read the file"));
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++file.line_number;
  return true;
}

}  // namespace quellan
