#pragma once
// How a reader, an estimator or a pipeline reports what it noticed without ending the run.

#include <string>
#include <string_view>
#include <vector>

namespace quellan {

/// Receives the notices of a run, one console line of text at a time, in the order they
/// arise. The menu's sink writes them where the dialogue shows them, the command line's on
/// standard error, a test's keeps them. A stage never prints: it reports here.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  /// One line of a notice, without a leading blank or a newline.
  virtual void Notice(std::string_view line) = 0;
};

/// Keeps every line; for tests and for callers that report later.
class CollectedNotices final : public NoticeSink {
 public:
  void Notice(std::string_view line) override { lines_.emplace_back(line); }
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

/// Drops every notice.
class NoNotices final : public NoticeSink {
 public:
  void Notice(std::string_view) override {}
};

}  // namespace quellan
