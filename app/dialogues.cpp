#include "app/dialogues.h"

#include <iostream>

#include "core/errors.h"

namespace quellan {

OutputAnnouncer AnnounceOn(Console& console, int width) {
  return [&console, width](const char* label, const std::string& name) {
    WriteLine(console, label);
    WriteNameLine(console, 5, name, width);
  };
}

void NoticeBesideDialogue(std::string_view line) { std::cerr << "quellan: " << Printable(line) << '\n'; }

void WriteSummaryLines(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.empty()) {
      WriteEmptyLine(console);
    } else {
      WriteLine(console, line);
    }
  }
}

}  // namespace quellan
