#pragma once

#include "app/console.h"

namespace quellan {

/// Runs the converter's dialogue, record loop and summary, then returns to the menu.
void RunOrvaneToKelmarin(Console& console);

}  // namespace quellan
