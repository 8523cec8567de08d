// The dialogue of menu item 1: NDBC spectra to Kelmarin.

#include "app/dialogues.h"
#include "app/questions.h"
#include "ndbc/ndbc_converter.h"
#include "spectral/depth.h"

namespace quellan {
namespace {

// The window, the interval, the output choice and the output names; the input
// name has been read and found.
void AskRunSettings(Console& console, NdbcJob& job) {
  // The two limits in the prompts work as open ends: a yymmddhh stamp such as 95110102 lies above
  // 0 and below 99999999.
  WriteLine(console, "Type starting time stamp (yymmddhh or 0)");
  job.window.start = ReadInt(console, "the starting time stamp");
  WriteLine(console, "Type ending time stamp (yymmddhh or 99999999)");
  job.window.end = ReadInt(console, "the ending time stamp");

  WriteEmptyLine(console);
  WriteLine(console, "Type the time interval (hr) for the output data");
  WriteLine(console, "     (e.g., 3 for 0 3 6 9 12 15 18 21 hr result");
  WriteLine(console, "            6 for 0 6 9 12 18 hr result        ");
  WriteLine(console, "            0 for writing out all of the result");
  job.window.interval = ReadInt(console, "the output interval");

  // The output choice comes before the other two answers because it decides whether the height
  // match is asked and which file names are needed.
  job.choice = BuoyOutputChoiceFromAnswer(AskBuoyOutputAnswer(console));
  // For the other choices height_match keeps the value the job was created with.
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    job.height_match = HeightMatchOptionFromAnswer(AskHeightMatchAnswer(console, "NDBC"));
  }
  job.names = AskBuoyOutputNames(console, job.choice, kNdbcNameWidth);
}

// Asked after the files are created: orientation, depths, wind and grid.
void AskKelmarinSetup(Console& console, NdbcJob& job) {
  // These answers are needed for the Kelmarin choice alone; RunNdbcConverter skips the whole set
  // otherwise.
  WriteEmptyLine(console);
  job.orientation = ReadGridOrientation(console);

  WriteEmptyLine(console);
  WriteLine(console, "Type the offshore NDBC buoy depth (m)");
  job.buoy_depth = ReadReal(console, "the buoy depth");

  WriteEmptyLine(console);
  WriteLine(console, "Type the seaward grid boundary depth (m)");
  WriteLine(console, "  or 0 to skip");
  job.boundary_depth = ReadReal(console, "the boundary depth");
  WriteEmptyLine(console);

  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to include wind data in the Kelmarin file");
  WriteLine(console, "     0 to skip");
  // Any answer other than 0 includes the wind, so 2 or -1 counts as yes.
  job.include_wind = ReadInt(console, "the wind answer") != 0;

  job.grid = AskFixedFrequencyGrid(console, GridWording::kNdbc);
}

}  // namespace

void RunNdbcConverter(Console& console, RunOutputs& run) {
  NdbcJob job;
  WriteLine(console, "Type in an NDBC buoy CD-ROM filename");
  WriteLine(console, "        (e.g., 46042_95.11)");
  job.input = ReadFileName(console, kNdbcNameWidth, "the NDBC buoy file name");
  // Returning here leaves `run` without outputs from this item, since none has been created yet.
  if (!InputFileFound(console, job.input)) return;
  // This works on the job while it holds little more than the input name, before any setting is
  // asked.
  PrepareNdbcRun(job);
  AskRunSettings(console, job);

  WriteEmptyLine(console);
  // Creation needs the choice and the names from AskRunSettings, and it comes before the Kelmarin
  // questions, so the file names are announced ahead of them.
  BuoyOutputs outputs = CreateNdbcOutputs(job, AnnounceOn(console, kNdbcNameWidth), run);
  if (job.choice == BuoyOutputChoice::kKelmarin) AskKelmarinSetup(console, job);

  ConsoleStatus status(console);
  // The summary feeds three steps: its lines go to the console, then the two optional notices go
  // to standard error. FinishRun comes last so that it closes the dialogue after all of them.
  const NdbcSummary summary = ConvertNdbc(job, outputs, status);
  status.Summary(NdbcSummaryLines(summary));
  if (const auto nothing = NdbcNothingWritten(job, summary, outputs)) NoticeBesideDialogue(*nothing);
  if (const auto missing = NdbcMissingWindLine(summary)) NoticeBesideDialogue(*missing);
  FinishRun(console);
}

}  // namespace quellan
