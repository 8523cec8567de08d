#include "core/errors.h"

namespace quellan {

void Fail(const std::string& message) { throw FatalError(message); }

std::string LocatedError(std::string_view file, long line, std::string_view what) {
  std::string text(file);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += what;
  return text;
}

}  // namespace quellan
