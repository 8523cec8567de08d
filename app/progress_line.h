#pragma once
// The progress line of a long command: on a terminal only, once the run has taken
// a second, one line on standard error rewritten in place and cleared at the end,
// so that a piped run's output stays exactly the same.

#include <chrono>
#include <iosfwd>
#include <string>

#include "core/progress.h"

namespace quellan {

class ProgressLine {
 public:
  /// `what` names the records ("records", "spectra"); nothing is shown unless `terminal`.
  ProgressLine(std::ostream& err, bool terminal, std::string what);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Shows records done, the percent of the input read and the time taken.
  void Show(const RunProgress& progress);

  /// Shows `text` as the line, under the same rules (a terminal, after a second, a few times a second).
  void ShowText(const std::string& text);

  /// Seconds since the line was made.
  [[nodiscard]] double Seconds() const;

 private:
  bool Due();  // a line may be drawn now

  std::ostream& err_;
  bool terminal_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_shown_{};
  bool shown_ = false;
};

}  // namespace quellan
