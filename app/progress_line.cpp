/*
 * Draws a throttled status line on a stream. Show and ShowText both ask Due first, then return to
 * the line's start, write, and erase what a longer earlier line left; the destructor clears the
 * line if one was ever drawn.
 */
#include "app/progress_line.h"

#include <cstdio>
#include <ostream>

namespace quellan {

ProgressLine::ProgressLine(std::ostream& err, bool terminal, std::string what)
    : err_(err), terminal_(terminal), what_(std::move(what)) {}

ProgressLine::~ProgressLine() {
  if (shown_) err_ << "\r\x1b[K" << std::flush;
}

// More than a query: a true result also restarts the 200 ms wait, so call it only when about to
// draw.
bool ProgressLine::Due() {
  if (!terminal_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return false;
  // A few updates a second are enough to read and cost nothing.
  if (shown_ && now - last_shown_ < std::chrono::milliseconds(200)) return false;
  last_shown_ = now;
  return true;
}

void ProgressLine::ShowText(const std::string& text) {
  if (!Due()) return;
  err_ << '\r' << text << "\x1b[K" << std::flush;
  shown_ = true;
}

double ProgressLine::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressLine::Show(const RunProgress& progress) {
  if (!Due()) return;
  const double seconds = Seconds();
  char line[128];
  // A fraction of zero drops the percentage from the line instead of showing 0%.
  if (progress.fraction > 0.0) {
    std::snprintf(line, sizeof line, "%ld %s, %.0f%% of the input, %.1f s", progress.records, what_.c_str(),
                  100.0 * progress.fraction, seconds);
  } else {
    std::snprintf(line, sizeof line, "%ld %s, %.1f s", progress.records, what_.c_str(), seconds);
  }
  err_ << '\r' << line << "\x1b[K" << std::flush;
  shown_ = true;
}

}  // namespace quellan
