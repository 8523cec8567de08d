#pragma once
// The dialogue of each menu item: it asks every setting, fills the converter's
// job and runs it, showing the converter's notices and summary on the console.

#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "buoy/buoy_outputs.h"

namespace quellan {

// Each item creates its files as outputs of `run`, which names them when the run fails.

/// Menu item 1: NDBC spectra to Kelmarin.
void RunNdbcConverter(Console& console, RunOutputs& run);
/// Menu item 2: CDIP spectra to Kelmarin.
void RunCdipConverter(Console& console, RunOutputs& run);
/// Menu item 3: Orvane spectra to Kelmarin.
void RunOrvaneToKelmarin(Console& console, RunOutputs& run);
/// Menu item 4: Orvane spectra to Dravok format.
void RunOrvaneToDravok(Console& console, RunOutputs& run);

/// Announces each buoy output file on the console: its label, then its name
/// indented by 5 in a field of `width` characters.
[[nodiscard]] OutputAnnouncer AnnounceOn(Console& console, int width);

/// Tells `line` on standard error, beside the dialogue: what the dialogue's own
/// lines leave unsaid (a run that wrote no record, fields of asterisks).
void NoticeBesideDialogue(std::string_view line);


}  // namespace quellan
