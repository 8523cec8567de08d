#pragma once
// How a long run tells how far it has come, for a progress line.

namespace quellan {

/// How far a run has come.
struct RunProgress {
  long records = 0;       // records done
  double fraction = 0.0;  // of the input read, 0..1 (0 when unknown)
};

}  // namespace quellan
