#include "orvane/orvane_to_dravok.h"

namespace quellan {

void RunOrvaneToDravok(Console& console) { WriteLine(console, "The Orvane-to-Dravok converter is not available in this build."); }

}  // namespace quellan
