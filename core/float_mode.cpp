#include "core/float_mode.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace quellan {

// The single-precision arithmetic of the converters is defined with subnormal
// values read and written as zero; the program, its tests and its benchmarks all
// run that way, so the tests check what the program computes.
void SetFlushToZero() {
#if defined(__SSE__)
  constexpr unsigned kFlushToZero = 0x8000;       // MXCSR bit 15, FTZ
  constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6, DAZ
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#endif
}

}  // namespace quellan
