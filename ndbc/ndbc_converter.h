#pragma once

#include "app/console.h"

namespace quellan {

/// Runs the converter's dialogue, record loop and summary, then returns to the menu.
void RunNdbcConverter(Console& console);

}  // namespace quellan
