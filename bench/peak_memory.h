#pragma once
// The peak memory of the benchmark process, to show that a whole-file run stays
// flat, and the thread count of the whole-file runs.

#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace quellan::bench {

/// The largest resident set of the process so far, in kilobytes.
inline long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// The converters of the following runs use `threads` threads (0: every core).
inline void UseThreads(int threads) {
  if (threads <= 0) {
    unsetenv("QUELLAN_THREADS");
  } else {
    setenv("QUELLAN_THREADS", std::to_string(threads).c_str(), 1);
  }
}

}  // namespace quellan::bench
