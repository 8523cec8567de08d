#pragma once
// The output files of the two buoy converters (NDBC and CDIP), which ask for
// them alike: the output question, the height matching question, the output
// name with its companions, the announced creation of each file, and the
// spectral table row of a half-plane record.

#include <string>
#include <string_view>

#include "app/console.h"
#include "formats/spectral_table_file.h"
#include "core/text_files.h"
#include "spectral/half_plane.h"

namespace quellan {

/// What the output answer asks for; answers other than 0, 1 and 2 are not
/// rejected: they write the full-plane parameter file only, under the "out" companion.
enum class BuoyOutputChoice { kParametersOnly, kFullPlane, kKelmarin, kOther };

/// The choice of an output answer.
[[nodiscard]] BuoyOutputChoice BuoyOutputChoiceFromAnswer(int answer);

/// Writes an empty line and the three lines of the output question, and reads the answer.
[[nodiscard]] int AskBuoyOutputAnswer(Console& console);

/// Writes the three lines of the height matching question for `buoy` ("NDBC"
/// or "CDIP") and reads the answer.
[[nodiscard]] int AskHeightMatchAnswer(Console& console, std::string_view buoy);

struct BuoyOutputNames {
  std::string parameters;  // full-plane parameter file: as typed for choice 0, else the "out" companion
  std::string spectrum;    // full 2-D or Kelmarin spectrum file, as typed (not for choice 0)
  std::string table;       // spectral table, the "txt" companion
  std::string half_plane;  // half-plane parameter file, the "dat" companion
};

/// Writes an empty line and the output name question of `choice`, reads the
/// name into `width` characters and derives the companions (stop at "." or blank).
[[nodiscard]] BuoyOutputNames AskBuoyOutputNames(Console& console, BuoyOutputChoice choice, int width);

/// The open output files of a run; the ones a choice does not write stay closed.
struct BuoyOutputs {
  OutputFile parameters;  // full-plane parameter file
  OutputFile spectrum;    // full 2-D or Kelmarin spectrum file
  OutputFile table;       // spectral table
  OutputFile half_plane;  // half-plane parameter file
};

/// Writes an empty line and announces and creates the files of `choice`, the
/// parameter file under `parameter_label`; no file may be the input file.
[[nodiscard]] BuoyOutputs CreateBuoyOutputs(Console& console, const std::string& input, BuoyOutputChoice choice,
                                            const BuoyOutputNames& names, const char* parameter_label, int width);

/// Closes every file of the run (reporting a failure with the file's name).
void CloseBuoyOutputs(BuoyOutputs& outputs);

/// The spectral table row of one half-plane record, spreading exponent 20. A
/// record without energy has no direction, period or peak shape to give: those
/// columns are not supplied (999) and `gamma` is not used.
[[nodiscard]] SpectralTableRow HalfPlaneTableRow(int stamp, const HalfPlaneParameters& parameters, float gamma,
                                                 float wind, float depth);

}  // namespace quellan
