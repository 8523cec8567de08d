#include "ndbc/ndbc_converter.h"

namespace quellan {

void RunNdbcConverter(Console& console) { WriteLine(console, "The NDBC converter is not available in this build."); }

}  // namespace quellan
