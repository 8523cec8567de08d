/*
 * Keeps one status line up to date on a terminal. Show decides for each report whether to draw,
 * from the time since construction and since the last drawing, and the destructor erases the line
 * only if something was drawn. Sink wraps Show in a callback that points to this object, so the
 * object must outlive it.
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

void ProgressLine::Show(const RunProgress& progress) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  // A few updates a second are enough to read and cost nothing.
  if (shown_ && now - last_shown_ < std::chrono::milliseconds(200)) return;
  last_shown_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // snprintf cuts a longer text at 127 characters, so a long what_ cannot overrun the buffer.
  char line[128];
  // A fraction of 0 leaves out the percent; 0.25 prints as 25%.
  if (progress.fraction > 0.0) {
    std::snprintf(line, sizeof line, "%ld %s, %.0f%% of the input, %.1f s", progress.records, what_.c_str(),
                  100.0 * progress.fraction, seconds);
  } else {
    std::snprintf(line, sizeof line, "%ld %s, %.1f s", progress.records, what_.c_str(), seconds);
  }
  // The carriage return goes back to the line's start, and the erase code after the text removes
  // what is left of a longer earlier line.
  err_ << '\r' << line << "\x1b[K" << std::flush;
  shown_ = true;
}

ProgressSink ProgressLine::Sink() {
  return [this](const RunProgress& progress) { Show(progress); };
}

}  // namespace quellan
