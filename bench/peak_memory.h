#pragma once
// The peak memory of the benchmark process, to show that a whole-file run stays
// flat.

#include <sys/resource.h>

namespace quellan::bench {

/// The largest resident set of the process so far, in kilobytes.
inline long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace quellan::bench
