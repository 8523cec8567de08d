/*
 * Sends output-file announcements to the console and side notes to standard error; the returned
 * announcer holds the console by reference, so it must not outlive it.
 */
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


}  // namespace quellan
