#include "app/menu.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "app/dialogues.h"
#include "core/output_file.h"

namespace quellan {
namespace {

const std::string kStars(65, '*');

// The directory is shown whole, however long: a cut path would name the wrong folder.
std::string WorkingDirectory() {
  std::error_code error;
  // The error_code form does not throw, so a working directory that has been deleted gives a text
  // in the banner instead of ending the menu.
  const auto path = std::filesystem::current_path(error);
  if (error) return "(unknown: " + error.message() + ")";
  std::string text = path.string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void DrawMenu(Console& console) {
  WriteLine(console, kStars);
  WriteLine(console, "Present working directory is: " + WorkingDirectory());
  WriteLine(console, kStars);
  WriteLine(console, "Make a choice from the following Quellan Tools");
  WriteLine(console, "1 - NDBC spectra to Kelmarin");
  WriteLine(console, "2 - CDIP spectra to Kelmarin");
  WriteLine(console, "3 - Orvane spectra to Kelmarin");
  WriteLine(console, "4 - Orvane spectra to Dravok format");
  WriteLine(console, "9 - Exit");
  WriteLine(console, kStars);
  WriteEmptyLine(console);
  // The banner must be visible before ReadInt waits for the choice.
  console.out.flush();
}

}  // namespace

void RunToolMenu(Console& console, RunOutputs& run) {
  DrawMenu(console);
  for (;;) {
    switch (ReadInt(console, "the menu choice")) {
      case 1: RunNdbcConverter(console, run); break;
      case 2: RunCdipConverter(console, run); break;
      case 3: RunOrvaneToKelmarin(console, run); break;
      case 4: RunOrvaneToDravok(console, run); break;
      case 9: return;
      default:
        ShowMessage(console, {"Selection not available, make another selection"});
        console.out.flush();
        continue;
    }
    // The files keep their asterisks, as the layouts write a value too wide for
    // its column; how many, and where the first is, is told beside the dialogue.
    for (const std::string& line : run.TakeWideFieldReport()) NoticeBesideDialogue(line);
    ClearConsole(console);
    DrawMenu(console);
  }
}

}  // namespace quellan
