#pragma once
// One pass over each file named for a page: its series reduced per column and its
// chosen spectrum records, memory flat in the file length.

#include <string>
#include <vector>

#include "core/notices.h"
#include "view/page_data.h"

namespace quellan {

/// What a page is drawn from.
struct ViewJob {
  std::vector<std::string> files;  // the program's own output files, any layout, in page order
  std::string output;              // the page to write
  std::vector<int> records;        // TimeStamps of the spectrum records to draw; empty: the default choice
  int threads = 0;                 // threads reading a spectrum file's records in blocks (0: every core)
};

/// The plane of a wave parameter file by its name: the three characters after the
/// first "." are "dat" for the half-plane (boundary) file the converters write beside
/// their spectrum file; every other name is a full-plane (offshore) file.
[[nodiscard]] Plane ParameterFilePlane(const std::string& name);

/// Reads every file of `job` once. Each reader's notices (fields of asterisks, a cut
/// last record, a record without a date, asked stamps not found) go to `notices` and
/// onto the page; a file of no known layout or out of its layout ends the run naming
/// file and line.
[[nodiscard]] PageData GatherPage(const ViewJob& job, NoticeSink& notices);

}  // namespace quellan
