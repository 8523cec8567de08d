#pragma once
// The command line: `quellan ndbc|cdip|orvane|dravok ...` runs one conversion
// from options, without questions; `quellan import ...` and `quellan view ...`
// run the other tools. Summaries go to standard output, notices to standard error.

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/progress_line.h"
#include "core/errors.h"
#include "core/notices.h"
#include "core/output_file.h"
#include "core/run_status.h"

namespace quellan {

/// Where a command writes: its summary lines on `out`, its notices on `err`.
struct CommandStreams {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;  // standard error is a terminal: a progress line may be shown
  int threads = 0;               // --threads given before the subcommand; 0 when not given
  RunOutputs outputs;            // the files the command creates, named when its run fails
};

/// Notices of a command: one line each on standard error.
class StreamNotices final : public NoticeSink {
 public:
  explicit StreamNotices(std::ostream& err) : err_(err) {}
  void Notice(std::string_view line) override { err_ << Printable(line) << '\n'; }

 private:
  std::ostream& err_;
};

/// The status of a command's conversion: each notice one line on standard error,
/// the progress on a line there while the records are read (on a terminal only,
/// cleared when they end), the summary on standard output as the menu shows it.
class CommandStatus final : public RunStatus {
 public:
  explicit CommandStatus(CommandStreams& streams) : streams_(streams) {}
  void Notice(std::string_view line) override { streams_.err << Printable(line) << '\n'; }
  void Progress(const RunProgress& progress) override;
  void Summary(const std::vector<std::string>& lines) override;

  /// A progress line for the records read from now on; EndProgress, or the end of
  /// the status, clears it.
  void BeginProgress();
  void EndProgress();

 private:
  CommandStreams& streams_;
  std::optional<ProgressLine> progress_;
};

/// What a command runs once every option is parsed. It throws FatalError when the
/// run fails and UsageError when the options do not make a run.
using CommandAction = std::function<void(CommandStreams& streams)>;

/// Options that parse but do not make a run (an answer the run needs is missing,
/// or two settings contradict each other). Status 2, like CLI11's own errors.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The years a time stamp option stores: the converters' yymmddhh, or yyyymmddhh.
enum class StampYears { kTwoDigits, kFourDigits };

/// A time stamp option's check: it takes yymmddhh (any number of digits up to 8,
/// leading zeros allowed) and yyyymmddhh (10 digits) alike, read as decimal whatever
/// its leading zeros, and hands the option the stamp in the form of `years` (a
/// two-digit year below 50 is 20yy). Months, days and hours out of their range are
/// refused; 0 and 99999999 ("from the first record", "to the last") pass as they are.
[[nodiscard]] CLI::Validator TimeStampForm(StampYears years);

/// A whole number read as decimal whatever its leading zeros (CLI11 alone reads
/// "010" as octal 8).
[[nodiscard]] CLI::Validator DecimalInteger();

/// A real option's checks: finite ("nan" and "inf" read as numbers, and would reach
/// the files as asterisks), and above or at least a limit, named in the message.
[[nodiscard]] CLI::Validator FiniteReal();
[[nodiscard]] CLI::Validator RealAbove(double limit);
[[nodiscard]] CLI::Validator RealAtLeast(double limit);

/// Refuses (UsageError) an output name that exists as a device, a FIFO or a socket:
/// the converters would write into it and form regular companion files beside it.
void RefuseSpecialOutputs(const std::vector<std::string>& names);

/// Each command adds its subcommand to `parent` and, from the subcommand's
/// callback, sets `action` to its run.
void AddNdbcCommand(CLI::App& parent, CommandAction& action);
void AddCdipCommand(CLI::App& parent, CommandAction& action);
void AddOrvaneCommand(CLI::App& parent, CommandAction& action);
void AddDravokCommand(CLI::App& parent, CommandAction& action);
void AddViewCommand(CLI::App& parent, CommandAction& action);
void AddFetchCommand(CLI::App& parent, CommandAction& action);
void AddBatchCommand(CLI::App& parent, CommandAction& action);

/// Each importer adds its subcommand to the `import` command.
void AddImportNdbcCommand(CLI::App& import, CommandAction& action);
void AddImportCdipCommand(CLI::App& import, CommandAction& action);

/// Writes the error line of a failed run, `quellan: what`, and one line per output
/// file of `run` noted on the way with the complete records it kept (after a failed
/// write, every file noted; after another failure, those that lost records).
void ReportFailure(const FatalError& error, RunOutputs& run, std::ostream& err);

/// Runs the command line `argv` (with at least one argument); returns the exit
/// status: 0 done, 1 a failed run, 2 a usage error.
/// Ends every command's --help with examples that run in examples/ (app/help_examples.cpp).
void AddHelpExamples(CLI::App& app);

[[nodiscard]] int RunCommandLine(int argc, const char* const* argv, CommandStreams& streams);

}  // namespace quellan
