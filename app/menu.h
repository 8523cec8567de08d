#pragma once

#include "app/console.h"
#include "core/output_file.h"

namespace quellan {

/// The menu loop: banner, choice, converter, until the choice 9. Returns normally
/// only on 9; input faults end the program through FatalError, and `run` then names
/// the files of the conversion that failed.
void RunToolMenu(Console& console, RunOutputs& run);

}  // namespace quellan
