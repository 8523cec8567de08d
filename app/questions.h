#pragma once
// The questions several dialogues share: the frequency grids, the grid
// orientation, the buoy converters' outputs and height match, and the Orvane
// converters' column layout, direction option, spreading and height factor.

#include <string>
#include <string_view>

#include "app/console.h"
#include "buoy/buoy_outputs.h"
#include "orvane/orvane_reader.h"
#include "spectral/frequency_grid.h"

namespace quellan {

enum class GridWording { kNdbc, kCdip };

/// Writes the six lines of the fixed-grid question in the converter's wording,
/// reads the answer and returns its grid.
[[nodiscard]] FrequencyGrid AskFixedFrequencyGrid(Console& console, GridWording wording);

/// The typed-grid question of the Orvane to Kelmarin converter: shows the
/// defaults, reads nf, ff0 and delf; a count above 10 replaces the defaults.
/// A count above 95 is refused with one line and the defaults are kept.
[[nodiscard]] FrequencyGrid AskTypedFrequencyGrid(Console& console);

/// Writes the two lines of the orientation question and reads the orientation
/// as typed (not yet brought into range: that happens once, by its user).
[[nodiscard]] float ReadGridOrientation(Console& console);

/// Writes an empty line and the three lines of the output question, and reads the answer.
[[nodiscard]] int AskBuoyOutputAnswer(Console& console);

/// Writes the three lines of the height matching question for `buoy` ("NDBC"
/// or "CDIP") and reads the answer.
[[nodiscard]] int AskHeightMatchAnswer(Console& console, std::string_view buoy);

/// Writes an empty line and the output name question of `choice`, reads the
/// name into `width` characters and derives the companions.
[[nodiscard]] BuoyOutputNames AskBuoyOutputNames(Console& console, BuoyOutputChoice choice, int width);

/// Asks the Orvane converters' start and end stamps (yymmddhh) and output interval (hours).
void AskOrvaneWindow(Console& console, int& start, int& end, int& interval);

/// Asks the column count, the column numbers and the stamp form of an Orvane
/// file; a count or a column out of range ends the run with a line that names it.
[[nodiscard]] OrvaneColumnLayout AskOrvaneColumnLayout(Console& console, OrvaneTool tool);

/// Which wording of the height factor question a converter uses.
enum class FactorWording { kDravok, kKelmarin };

/// Asks the direction option (empty line and three lines) and reads it.
[[nodiscard]] int AskDirectionOption(Console& console);

/// Asks the spreading choice (empty line and four lines) and reads the answer.
[[nodiscard]] int AskSpreadingAnswer(Console& console);

/// Asks the height correction factor when the spreading answer is exactly 2; 1.0 otherwise.
[[nodiscard]] float AskHeightFactor(Console& console, int spreading_answer, FactorWording wording);

/// Asks the grid x-axis orientation and returns it brought into 0..360.
[[nodiscard]] float AskGridOrientation(Console& console);

}  // namespace quellan
