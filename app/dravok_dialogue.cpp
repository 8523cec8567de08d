// The dialogue of menu item 4: Orvane spectra to Dravok format.

#include "app/dialogues.h"
#include "app/questions.h"
#include "orvane/orvane_to_dravok.h"

namespace quellan {
namespace {

// The window, the interval and the adjustments of the records.
void AskRunSettings(Console& console, OrvaneDravokJob& job) {
  AskOrvaneWindow(console, job.start, job.end, job.interval);

  DravokAdjustments& answers = job.adjustments;
  answers.direction_option = AskDirectionOption(console);
  // The raw answer is kept because two later steps need it: the spreading of the job and the
  // wording or choice of the height factor question.
  const int spreading_answer = AskSpreadingAnswer(console);
  job.spreading = SpreadingFromAnswer(spreading_answer);
  answers.height_factor = AskHeightFactor(console, spreading_answer, FactorWording::kDravok);
  // With a direction option of 0 or less these two questions are skipped, and both fields keep the
  // values the job was created with.
  if (answers.direction_option > 0) {
    answers.grid_orientation = AskGridOrientation(console);
    WriteLine(console, "Type 1 to set wave hts outside dir range = 0");
    WriteLine(console, "     2 to exclude waves outside of dir range");
    WriteLine(console, "     0 to skip this option");
    answers.outside_range_option = ReadInt(console, "the outside-range option");
  }
}

}  // namespace

void RunOrvaneToDravok(Console& console, RunOutputs& run) {
  OrvaneDravokJob job;
  WriteLine(console, "type the input filename");
  WriteLine(console, "(e.g., ST81113-1995.txt)");
  job.input = ReadFileName(console, kOrvaneDravokNameWidth, "the input file name");
  // A file that is not found ends the item here, before an output name is asked or a file created.
  if (!InputFileFound(console, job.input)) return;

  WriteLine(console, "type the output filename");
  WriteLine(console, "(e.g., ST81113.out)");
  job.output = ReadFileName(console, kOrvaneDravokNameWidth, "the output file name");
  // The names are checked before the parameter file is created, so a refusal comes while this run
  // has created nothing yet.
  RefuseOrvaneDravokNames(job);
  OutputFile parameter_file = CreateOutputFile(DravokParameterName(job.output), run);

  job.layout = AskOrvaneColumnLayout(console, OrvaneTool::kDravok);
  AskRunSettings(console, job);
  ConsoleStatus status(console);
  const long lines = ConvertOrvaneToDravok(job, parameter_file, status, run);
  // The notice needs the line count, so it follows the conversion, and it comes before FinishRun
  // closes the dialogue.
  if (const auto nothing = DravokNothingWritten(job, parameter_file, lines)) NoticeBesideDialogue(*nothing);
  FinishRun(console);
}

}  // namespace quellan
