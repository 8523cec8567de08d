#pragma once
// The floating-point mode every run of the converters uses.

namespace quellan {

/// Flushes results below the smallest normal float to zero and reads such inputs as
/// zero, for the calling thread, from now on. Without SSE this does nothing.
void SetFlushToZero();

}  // namespace quellan
