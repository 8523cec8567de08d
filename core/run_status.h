#pragma once
// How a run reports: the notices it raises, how far it has come and its summary,
// through one interface. A converter never prints: it tells its status, and each
// front end (the menu's console, the command line, a test) implements the status
// for where its lines go.

#include <string>
#include <string_view>
#include <vector>

#include "core/notices.h"
#include "core/progress.h"

namespace quellan {

/// What a run tells while it works and once it has ended. Its notices come as a
/// NoticeSink's, one console line at a time, so that a reader takes the status as
/// its sink.
class RunStatus : public NoticeSink {
 public:
  /// How far the run has come; told now and then (every few hundred records).
  virtual void Progress(const RunProgress& progress) = 0;
  /// The summary of the run, as console lines (an empty text is an empty line),
  /// told once when its files hold what it wrote.
  virtual void Summary(const std::vector<std::string>& lines) = 0;
};

/// Keeps the notices and the summary and drops the progress: for tests, and for
/// callers that report later.
class CollectedStatus final : public RunStatus {
 public:
  void Notice(std::string_view line) override { notices_.emplace_back(line); }
  void Progress(const RunProgress&) override {}
  void Summary(const std::vector<std::string>& lines) override { summary_ = lines; }
  [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }
  [[nodiscard]] const std::vector<std::string>& summary() const { return summary_; }

 private:
  std::vector<std::string> notices_;
  std::vector<std::string> summary_;
};

}  // namespace quellan
