/*
 * Builds evenly spaced frequency grids, from one of three fixed choices or from three numbers
 * typed at the console. The asking functions print their prompt, read the answer and let
 * MakeFrequencyGrid bound the count and fill in the frequencies.
 */
#include "formats/frequency_grid.h"

#include <algorithm>

namespace quellan {

FrequencyGrid MakeFrequencyGrid(int nf, float ff0, float delf) {
  FrequencyGrid grid;
  // Keeps the loop inside the grid's array: a negative count gives an empty grid, and one above
  // the capacity is cut without a message, so a caller that wants to report it must test first.
  grid.nf = std::clamp(nf, 0, kMaxGridFrequencies);
  grid.ff0 = ff0;
  grid.delf = delf;
  // Summing in float lets rounding build up along the grid; ff0 + i * delf could differ in the
  // last bits.
  float f = ff0;
  for (int i = 0; i < grid.nf; ++i) {
    grid.f[static_cast<size_t>(i)] = f;
    f += delf;
  }
  return grid;
}

// An answer other than 2 or 3, zero included, gives the 30-bin grid. The last bin is ff0 + (nf -
// 1) * delf: choice 2 ends at 0.06 + 39 * 0.01 = 0.45.
FrequencyGrid FixedFrequencyGrid(int answer) {
  if (answer == 2) return MakeFrequencyGrid(40, 0.06f, 0.01f);
  if (answer == 3) return MakeFrequencyGrid(42, 0.04f, 0.01f);
  return MakeFrequencyGrid(30, 0.04f, 0.01f);
}

FrequencyGrid AskFixedFrequencyGrid(Console& console, GridWording wording) {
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
  // The wording changes the printed text alone; an answer selects the same grid under both.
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
  const auto fields = ReadAnswerFields(console, 3, "the frequency settings nf, ff0, delf");
  const int nf = ParseIntAnswer(fields[0], "the number of frequencies nf");
  const float ff0 = ParseRealAnswer(fields[1], "the first frequency ff0");
  const float delf = ParseRealAnswer(fields[2], "the frequency increment delf");
  // Stays in force unless nf is 11 to 95; a smaller nf, such as the 0 of the skip answer, discards
  // the typed ff0 and delf.
  FrequencyGrid grid = MakeFrequencyGrid(30, 0.04f, 0.01f);
  if (nf > kMaxGridFrequencies) {
    // The spectrum holds at most 95 frequencies; a silent cut would shift the grid's top.
    WriteLine(console, "*** nf above 95 is not supported; the default settings are kept");
  } else if (nf > 10) {
    grid = MakeFrequencyGrid(nf, ff0, delf);
  }
  WriteEmptyLine(console);
  return grid;
}

}  // namespace quellan
