// The dialogue of menu item 3: Orvane spectra to Kelmarin.

#include "app/dialogues.h"
#include "app/questions.h"
#include "orvane/orvane_to_kelmarin.h"
#include "orvane/record_adjustments.h"

namespace quellan {
namespace {

// A grid that CheckOrvaneGrid faults does not end the run and is not asked for again: the reason
// is shown and nf 30, ff0 0.04 and delf 0.01 are used instead.
FrequencyGrid AskGrid(Console& console) {
  const FrequencyGrid grid = AskTypedFrequencyGrid(console);
  const OrvaneGridCheck check = CheckOrvaneGrid(grid);
  if (check.fault == OrvaneGridFault::kNone) return grid;
  WriteLine(console, "*** " + check.what + "; the default settings are kept");
  return MakeFrequencyGrid(30, 0.04f, 0.01f);
}

// The window, the interval, the mode and in Kelmarin mode the direction and spreading answers.
void AskRunSettings(Console& console, OrvaneKelmarinJob& job) {
  AskOrvaneWindow(console, job.start, job.end, job.interval);

  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to write a full 2-D spectral file");
  WriteLine(console, "  or 2 to write a Kelmarin spectral file");
  const int output_choice = ReadInt(console, "the output choice");
  // The message can say that no file was created because RunOrvaneToKelmarin asks these settings
  // before it creates any.
  if (output_choice != 1 && output_choice != 2) {
    Fail("output choice " + std::to_string(output_choice) + " is neither 1 nor 2; no file was created");
  }
  job.mode = output_choice == 2 ? DirectionLayout::kHalfPlane : DirectionLayout::kFullCircle;
  // In full-circle mode these questions are skipped, so the direction option, spreading and height
  // factor keep the values the job was constructed with.
  if (job.mode == DirectionLayout::kHalfPlane) {
    job.direction_option = AskDirectionOption(console);
    // The raw answer is kept beside the converted spreading because AskHeightFactor needs it: it
    // asks for a factor only when the answer is exactly 2 and otherwise gives 1.0.
    const int spreading_answer = AskSpreadingAnswer(console);
    job.spreading = SpreadingFromAnswer(spreading_answer);
    job.height_factor = AskHeightFactor(console, spreading_answer, FactorWording::kKelmarin);
  }
}

void ShowCompanion(Console& console, const char* label, const std::string& name) {
  WriteLine(console, label);
  WriteNameLine(console, 12, name, kOrvaneKelmarinNameWidth);
}

// Kelmarin mode, after the files are created: orientation and depths.
void AskDepthSetup(Console& console, OrvaneKelmarinJob& job) {
  job.grid_orientation = AskGridOrientation(console);
  WriteEmptyLine(console);
  WriteLine(console, "Type station depth (m)");
  job.station_depth = ReadReal(console, "the station depth");
  WriteEmptyLine(console);
  WriteLine(console, "Type the seaward grid boundary depth (m)");
  job.boundary_depth = ReadReal(console, "the seaward grid boundary depth");
  // The notice only informs: both depths stay in the job as typed and the dialogue goes on.
  if (const auto notice = OrvaneDepthNotice(job.station_depth, job.boundary_depth)) WriteLine(console, *notice);
}

}  // namespace

// Collects a job in the order the questions appear, creates its files, then converts. The order
// matters to anyone feeding prepared answers: in Kelmarin mode the orientation and the two depths
// are read after the output name, once the files exist.
void RunOrvaneToKelmarin(Console& console, RunOutputs& run) {
  OrvaneKelmarinJob job;
  WriteLine(console, "type the input filename");
  WriteLine(console, "(e.g., ST81113-1995.txt)");
  job.input = ReadFileName(console, kOrvaneKelmarinNameWidth, "the input file name");
  // Leaves before any further question and before any output is created; FinishRun is not reached
  // on this path.
  if (!InputFileFound(console, job.input)) return;

  job.grid = AskGrid(console);
  job.layout = AskOrvaneColumnLayout(console, OrvaneTool::kKelmarin);
  AskRunSettings(console, job);

  WriteEmptyLine(console);
  WriteLine(console, "Type output spectrum filename (*.eng)");
  job.spectrum_name = ReadFileName(console, kOrvaneKelmarinNameWidth, "the output spectrum file name");
  WriteEmptyLine(console);
  // Must come before the first create call, so that a refused name stops the run with nothing
  // created.
  RefuseOrvaneKelmarinNames(job);

  // One set of files serves both create calls, the conversion and the final check for an empty
  // result, so it has to live until the end of the run.
  OrvaneKelmarinFiles files;
  CreateOrvaneSpectrumFiles(job, files, run);
  const OrvaneKelmarinNames names = OrvaneKelmarinNamesOf(job.spectrum_name);
  WriteEmptyLine(console);
  WriteLine(console, "***** Additional output files *****");
  WriteEmptyLine(console);
  ShowCompanion(console, "  Offshore wave Orvane-short file:", names.offshore);
  // The offshore file is listed in both modes, while the table, boundary and Dravok files are
  // created and listed only for answer 2.
  if (job.mode == DirectionLayout::kHalfPlane) {
    CreateOrvaneKelmarinSetFiles(job, files, run);
    ShowCompanion(console, "  Kelmarin txt:", names.table);
    ShowCompanion(console, "  Kelmarin boundary Orvane-short file:", names.boundary);
    ShowCompanion(console, "  Optional Dravok Kelmarin input:", names.dravok);
    WriteEmptyLine(console);
    AskDepthSetup(console, job);
  }

  ConsoleStatus status(console);
  const OrvaneKelmarinSummary summary = ConvertOrvaneToKelmarin(job, files, status);
  status.Summary(OrvaneKelmarinSummaryLines(summary));
  // Asked only after the conversion, since the answer depends on what the run put into the files.
  if (const auto nothing = OrvaneKelmarinNothingWritten(job, files)) NoticeBesideDialogue(*nothing);
  FinishRun(console);
}

}  // namespace quellan
