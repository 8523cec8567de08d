#include "orvane/orvane_to_kelmarin.h"

namespace quellan {

void RunOrvaneToKelmarin(Console& console) { WriteLine(console, "The Orvane-to-Kelmarin converter is not available in this build."); }

}  // namespace quellan
