/*
 * Prints the prompts of the converters' dialogues and turns the typed answers into numbers,
 * frequency grids, output names and column layouts. Each function writes its prompt to the console
 * before it reads, and nothing is kept between calls, so the order of questions is the caller's.
 * Some answers feed a later question: the output choice selects the prompt for the file name, and
 * the spreading answer decides whether a height factor is asked at all. Several answers go back as
 * typed, leaving their interpretation to the caller.
 */
#include "app/questions.h"

#include "orvane/record_adjustments.h"
#include "spectral/half_plane.h"

namespace quellan {

FrequencyGrid AskFixedFrequencyGrid(Console& console, GridWording wording) {
  // The wording changes only the printed text; both branches lead to the same read and the same
  // numbering of grids.
  if (wording == GridWording::kNdbc) {
    ShowMessage(console, {"Type 1 to select 30 frequencies: .04, .05, .., 0.33",
                          "       (3 to 25 sec, for general ocean wave growth)",
                          "     2 to select 40 frequencies: .06, .07, .., 0.45",
                          "       (2.2 to 17 sec, for full-plane GOM wind sea)",
                          "     3 to select 42 frequencies: .04, .05, .., 0.45",
                          "       (2.2 to 25 sec, for full-plane sea with bay)"});
  } else {
    ShowMessage(console, {"Type 1 to select 30 frequencies: .04,.05, .., 0.33",
                          "       (3 to 25 sec, for general ocean wave growth",
                          "     2 to select 40 frequencies: .06,.07, .., 0.45",
                          "       (2.2 to 17 sec, for full-plane GOM wind sea",
                          "     3 to select 42 frequencies: .04,.05, .., 0.45",
                          "       (2.2 to 25 sec, for full-plane sea with bay"});
  }
  // The ranges in the prompt follow from a 0.01 Hz step: 30 frequencies from 0.04 end at 0.04 + 29
  // x 0.01 = 0.33, and 42 end at 0.04 + 41 x 0.01 = 0.45.
  return FixedFrequencyGrid(ReadInt(console, "the frequency grid choice"));
}

FrequencyGrid AskTypedFrequencyGrid(Console& console) {
  WriteEmptyLine(console);
  WriteLine(console, "*** Default frequency settings ***");
  WriteLine(console, "    Total bins (nf) = 30");
  WriteLine(console, "    1st freq  (ff0) = 0.04 (hz)");
  WriteLine(console, "    freq inc (delf) = 0.01 (hz)");
  WriteLine(console, "    max freq (30th) = 0.33 (hz)");
  WriteEmptyLine(console);
  WriteLine(console, "(3 to 25 sec, for general ocean wave range)");
  WriteEmptyLine(console);
  WriteLine(console, "type new freq settings, nf(>10), ff0, delf");
  WriteLine(console, "    (e.g., 40, .06, .01 for 2.2 to 17 sec;");
  WriteLine(console, "           42, .04, .01 for 2.2 to 25 sec)");
  WriteEmptyLine(console);
  WriteLine(console, "  or 0 0 0 to skip:");
  // All three fields are read and parsed before nf is looked at, so skipping still takes three
  // numbers.
  const auto fields = ReadAnswerFields(console, 3, "the frequency settings nf, ff0, delf");
  const int nf = ParseIntAnswer(fields[0], "the number of frequencies nf");
  const float ff0 = ParseRealAnswer(fields[1], "the first frequency ff0");
  const float delf = ParseRealAnswer(fields[2], "the frequency increment delf");
  // Start from the defaults, so that every count of 10 or less, zero and negative ones included,
  // falls through both tests below and keeps them; ff0 and delf are then ignored. These numbers
  // must agree with the default settings printed above.
  FrequencyGrid grid = MakeFrequencyGrid(30, 0.04f, 0.01f);
  if (nf > kMaxGridFrequencies) {
    // The spectrum holds at most 95 frequencies; a silent cut would shift the grid's top.
    WriteLine(console, "*** nf above 95 is not supported; the default settings are kept");
  } else if (nf > 10) {
    // For example, 40 .06 .01 gives 40 frequencies from 0.06 up to 0.06 + 39 x 0.01 = 0.45 Hz.
    grid = MakeFrequencyGrid(nf, ff0, delf);
  }
  WriteEmptyLine(console);
  return grid;
}

float ReadGridOrientation(Console& console) {
  WriteLine(console, "Type the Kelmarin x-axis orientation in");
  WriteLine(console, "Cartesian cooridinates (deg, as in *.sim)");
  return ReadReal(console, "the Kelmarin x-axis orientation");
}

// The answer is a plain number, whereas AskBuoyOutputNames takes a BuoyOutputChoice, so the caller
// converts between the two.
int AskBuoyOutputAnswer(Console& console) {
  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to write a full 2-D spectral file");
  WriteLine(console, "  or 2 to write a Kelmarin spectral file");
  WriteLine(console, "  or 0 to skip:");
  return ReadInt(console, "the output choice");
}

int AskHeightMatchAnswer(Console& console, std::string_view buoy) {
  // The copy is needed because a string_view cannot be joined to the literals below with +.
  const std::string name(buoy);
  WriteLine(console, "Type 1 to use " + name + " buoy half-plane wave ht");
  WriteLine(console, "  or 2 to use " + name + " buoy full-plane wave ht");
  WriteLine(console, "  or 0 to skip (recommended):");
  return ReadInt(console, "the wave height option");
}

BuoyOutputNames AskBuoyOutputNames(Console& console, BuoyOutputChoice choice, int width) {
  WriteEmptyLine(console);
  if (choice == BuoyOutputChoice::kParametersOnly) {
    WriteLine(console, "Type output full-plane wave filename (*.out)");
    // The same width limits the typed name and is passed on for the names derived from it, here
    // and in the spectrum case below.
    return BuoyOutputNamesOf(choice, ReadFileName(console, width, "the output file name"), width);
  }
  WriteLine(console, "Type output spectrum filename (*.eng)");
  return BuoyOutputNamesOf(choice, ReadFileName(console, width, "the output spectrum file name"), width);
}

void AskOrvaneWindow(Console& console, int& start, int& end, int& interval) {
  WriteEmptyLine(console);
  WriteLine(console, "type start and end time stamps (yymmddhh)");
  WriteLine(console, "    (i.e., 0 99999999)");
  // Both stamps are read as one answer; eight digits, up to the 99999999 of the prompt, fit in an
  // int.
  int window[2] = {};
  ReadInts(console, window, "the start and end time stamps");
  start = window[0];
  end = window[1];
  WriteEmptyLine(console);
  WriteLine(console, "type n to output very n-hr data");
  WriteLine(console, "  or 0 to output all data");
  interval = ReadInt(console, "the output interval");
}

OrvaneColumnLayout AskOrvaneColumnLayout(Console& console, OrvaneTool tool) {
  const bool kelmarin = tool == OrvaneTool::kKelmarin;
  // Each layout fills only its own fields: the long one leaves the mean period and the four date
  // columns as declared here, the short one leaves stamp_column.
  OrvaneColumnLayout layout;
  WriteEmptyLine(console);
  WriteLine(console, "type the total number of columns for Orvane file");
  if (kelmarin) {
    WriteLine(console, "     (i.e., 17 for new format, -11 for short format)");
  } else {
    WriteLine(console, "     (i.e., 33 for long timestamp format,");
    WriteLine(console, "           -11 for short timelist format)");
  }
  layout.count = ReadInt(console, "the number of columns");
  // Checked before the column questions, because the sign of the count decides which of them is
  // asked.
  CheckOrvaneColumnCount(layout.count);
  WriteEmptyLine(console);

  // A positive count means one column holds the whole time stamp and six numbers follow. Otherwise
  // year, month, day and hour have a column each and ten numbers follow.
  if (layout.count > 0) {
    WriteLine(console, "type Column No. for timestamp, wave mean direction,");
    WriteLine(console, "                    sig wave height, peak period,");
    WriteLine(console, "                    wind speed, wind direction");
    WriteLine(console, "                    (i.e., 1 16 10 11 5 6)");
    // The assignments must keep the order of the prompt. With 1 16 10 11 5 6 the stamp is in
    // column 1, direction in 16, height in 10, peak period in 11, wind speed in 5 and wind
    // direction in 6.
    int columns[6] = {};
    ReadInts(console, columns, "the column numbers");
    layout.stamp_column = columns[0];
    layout.direction_column = columns[1];
    layout.height_column = columns[2];
    layout.peak_period_column = columns[3];
    layout.wind_speed_column = columns[4];
    layout.wind_direction_column = columns[5];
  } else {
    WriteLine(console, kelmarin ? "type Column No. for iy, im, id, ih," : "type Column No. for iyear, month, iday, ihr,");
    WriteLine(console, "            wave mean direction, sig height,");
    WriteLine(console, "            peak period, mean period");
    WriteLine(console, "            wind speed, wind direction");
    WriteLine(console, "    (i.e., 2, 3, 4, 5, 11, 6, 7, 8, 10, 11)");
    // Same rule, other order: the date takes the first four numbers, and the mean period comes
    // between peak period and wind speed.
    int columns[10] = {};
    ReadInts(console, columns, "the column numbers");
    layout.year_column = columns[0];
    layout.month_column = columns[1];
    layout.day_column = columns[2];
    layout.hour_column = columns[3];
    layout.direction_column = columns[4];
    layout.height_column = columns[5];
    layout.peak_period_column = columns[6];
    layout.mean_period_column = columns[7];
    layout.wind_speed_column = columns[8];
    layout.wind_direction_column = columns[9];
  }
  // Runs once for both layouts, after the branch has filled its columns and before the stamp form
  // is known.
  CheckOrvaneColumns(layout);

  if (layout.count > 0) {
    WriteEmptyLine(console);
    WriteLine(console, "type 1 for timestamp in yyyymmddhhmmss");
    WriteLine(console, "     2 for timestamp in yyyymmddhhmm");
    // The numbering depends on the tool: 3 means yyyymmddhh for Kelmarin but yymmddhh for the
    // other tool, where Kelmarin uses 4. The answer is stored as typed, so form can only be
    // interpreted together with the tool.
    if (kelmarin) {
      WriteLine(console, "     3 for timestamp in yyyymmddhh");
      WriteLine(console, "     4 for timestamp in   yymmddhh");
    } else {
      WriteLine(console, "     3 for timestamp in   yymmddhh");
    }
    layout.form = ReadInt(console, "the time stamp form");
    WriteEmptyLine(console);
  } else {
    // With the date in separate columns there is no stamp format to ask for, so the form follows
    // from the tool alone.
    layout.form = ShortLayoutStampForm(tool);
  }
  return layout;
}

int AskDirectionOption(Console& console) {
  WriteEmptyLine(console);
  WriteLine(console, "type 1 to turn seaward waves toward shore");
  WriteLine(console, "       (recommended for near coast waves)");
  WriteLine(console, "  or 2 to force coming waves in +/-30 deg:");
  return ReadInt(console, "the direction option");
}

int AskSpreadingAnswer(Console& console) {
  WriteEmptyLine(console);
  WriteLine(console, "type 1 for small wave directional distribution");
  WriteLine(console, "       (recommended for local wind waves)");
  WriteLine(console, "  or 2 for wider wave directional distribution");
  WriteLine(console, "       (for multiple directional wave systems)");
  return ReadInt(console, "the directional distribution choice");
}

float AskHeightFactor(Console& console, int spreading_answer, FactorWording wording) {
  // Any answer but 2 returns before a prompt is written or input is read, so a prepared list of
  // answers must hold a factor only after a 2. The factor 1 means no correction.
  if (spreading_answer != 2) return 1.0f;
  WriteEmptyLine(console);
  WriteLine(console, "type a wave height correction factor");
  WriteLine(console, wording == FactorWording::kDravok ? "       (0.5 recommended; 1 for no correction)"
                                                       : "      (0.5 recommended; 1.0 for no correction)");
  return ReadReal(console, "the wave height correction factor");
}

float AskGridOrientation(Console& console) {
  // The one place here where the typed angle is brought into range; callers of ReadGridOrientation
  // have to do it themselves.
  return OrientationInRange(ReadGridOrientation(console));
}

}  // namespace quellan
