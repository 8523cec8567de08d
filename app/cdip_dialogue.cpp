// The dialogue of menu item 2: CDIP spectra to Kelmarin.

#include "app/dialogues.h"
#include "app/questions.h"
#include "cdip/cdip_converter.h"
#include "cdip/cdip_gauge_reader.h"

namespace quellan {
namespace {

// The window, the interval, the output choice and the output names; the input
// name has been read and found.
void AskRunSettings(Console& console, CdipJob& job) {
  WriteEmptyLine(console);
  WriteLine(console, "input starting time stamp (yymmddhh or 0)");
  job.start = ReadInt(console, "the starting time stamp");
  WriteLine(console, "input ending time stamp (yymmddhh or 99999999)");
  job.end = ReadInt(console, "the ending time stamp");

  WriteEmptyLine(console);
  WriteLine(console, "Type 0 to output all available results");
  WriteLine(console, "  or n to output exact every n-hr data");
  job.interval = ReadInt(console, "the output interval");

  const int answer = AskBuoyOutputAnswer(console);
  job.choice = BuoyOutputChoiceFromAnswer(answer);
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    job.height_match = HeightMatchOptionFromAnswer(AskHeightMatchAnswer(console, "CDIP"));
  }
  if (ResetCdipInterval(job, answer)) {
    WriteEmptyLine(console);
    WriteLine(console, kCdipIntervalResetNotice);
  }
  job.names = AskBuoyOutputNames(console, job.choice, kCdipNameWidth);
}

// Asked after the files are created: orientation, then (when the file holds a
// block) the boundary depth beside the buoy's and the grid.
void AskKelmarinSetup(Console& console, CdipJob& job) {
  WriteEmptyLine(console);
  job.orientation = ReadGridOrientation(console);
  const CdipFacts& facts = CdipFactsOf(job);
  if (!facts.has_block) return;
  const float buoy_depth = facts.depth;

  WriteEmptyLine(console);
  WriteLineWithNumber(console, "CDIP buoy location depth (m) =", buoy_depth);

  WriteEmptyLine(console);
  WriteLine(console, "Type the seaward grid boundary depth (m)");
  WriteLine(console, "  or 0 to skip");
  job.boundary_depth = ReadReal(console, "the boundary depth");
  if (!(buoy_depth > 0.0f)) WriteLine(console, kCdipNoDepthNotice);
  WriteEmptyLine(console);

  job.grid = AskFixedFrequencyGrid(console, GridWording::kCdip);
}

}  // namespace

void RunCdipConverter(Console& console, RunOutputs& run) {
  CdipJob job;
  WriteLine(console, "Type in an CDIP (SCRIPPS) gauge data filename");
  WriteLine(console, "        (e.g., sp098_c32b201.txt)");
  job.input = ReadFileName(console, kCdipNameWidth, "the gauge data file name");
  if (!InputFileFound(console, job.input)) return;
  // An unreadable file ends the run before any further question. A file without a
  // block goes through the dialogue to the end of the run: the questions that need
  // a block are not asked, the files created stay empty.
  PrepareCdipRun(job);
  AskRunSettings(console, job);

  WriteEmptyLine(console);
  BuoyOutputs outputs = CreateCdipOutputs(job, AnnounceOn(console, kCdipNameWidth), run);
  if (job.choice == BuoyOutputChoice::kKelmarin) AskKelmarinSetup(console, job);

  ConsoleStatus status(console);  // the menu writes no model file: no notice to tell
  const CdipSummary summary = ConvertCdip(job, outputs, status);
  status.Summary(CdipSummaryLines(summary));
  if (const auto nothing = CdipNothingWritten(job, outputs)) NoticeBesideDialogue(*nothing);
  FinishRun(console);
}

}  // namespace quellan
