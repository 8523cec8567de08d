#pragma once

#include "app/console.h"

namespace quellan {

/// The menu loop: banner, choice, converter, until the choice 9. Returns normally
/// only on 9; input faults end the program through FatalError.
void RunToolMenu(Console& console);

}  // namespace quellan
