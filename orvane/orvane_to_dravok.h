#pragma once

#include "app/console.h"

namespace quellan {

/// Runs the converter's dialogue and record loop, then returns to the menu.
void RunOrvaneToDravok(Console& console);

}  // namespace quellan
