#include "cdip/cdip_converter.h"

namespace quellan {

void RunCdipConverter(Console& console) { WriteLine(console, "The CDIP converter is not available in this build."); }

}  // namespace quellan
