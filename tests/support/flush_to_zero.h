#pragma once
// The flush-to-zero and denormals-are-zero modes of the calling thread, set
// for a scope: the program runs with both on, and the vector paths must give
// the scalar bits in either mode.

#include <xmmintrin.h>

namespace quellan::test {

/// Sets both modes on (or both off) for this thread, and restores the old ones at the end of the scope.
class FlushToZeroScope {
 public:
  explicit FlushToZeroScope(bool on) : saved_(_mm_getcsr()) {
    constexpr unsigned kBoth = 0x8040;
    _mm_setcsr(on ? (saved_ | kBoth) : (saved_ & ~kBoth));
  }
  ~FlushToZeroScope() { _mm_setcsr(saved_); }
  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

 private:
  unsigned saved_;
};

}  // namespace quellan::test
