/*
 * Turns an argument list into one run and an exit status. RunCommandLine builds the CLI11 tree,
 * tests the command words and the thread setting, parses, and only then calls the action that the
 * chosen subcommand's callback stored, so a run starts with its options complete. The validators
 * rewrite or refuse option text before CLI11 converts it. CommandStatus carries a run's notices,
 * progress and summary to the two streams, and the RunOutputs in CommandStreams lets ReportFailure
 * tell what the files kept.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string_view>
#include <optional>
#include <vector>

#include "app/console.h"
#include "core/errors.h"
#include "core/output_file.h"
#include "core/worker_pool.h"

#ifndef QUELLAN_VERSION
#define QUELLAN_VERSION "unknown"
#endif

namespace quellan {
namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The decimal value of a text of digits, without leading zeros.
std::string WithoutLeadingZeros(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

// A real as CLI11 will read it, or nothing when the text is not a number.
std::optional<double> RealOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12m" leaves a rest and is no number. An
  // overflow such as "1e999" does come back as a value, infinity, which the callers refuse with
  // isfinite.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string NumberText(double limit) {
  std::string text = std::to_string(limit);
  // to_string gives six decimals, and the point keeps the zeros before it from being taken: 100
  // goes from "100.000000" to "100." and then "100", and 0.5 ends as "0.5".
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The distance of two words: insertions, deletions, changes and swaps of two
// neighbours each count one ("nbdc" is one from "ndbc").
size_t WordDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance of the first i characters of a and the first j of b; row and column 0
  // are pure insertions and deletions. For "nbdc" and "ndbc" the swap is found at i = j = 3 and
  // costs d[1][1] + 1 = 1, where two changes would cost 2.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The line for a word where a subcommand of `app` was expected and none matches;
// nothing when `word` names one.
std::optional<std::string> UnknownCommand(const CLI::App& app, const std::string& word) {
  std::string nearest;
  size_t best = 3;  // farther than two edits is no likely typing slip
  std::string names;
  for (const CLI::App* sub : app.get_subcommands({})) {
    const std::string& name = sub->get_name();
    if (name == word) return std::nullopt;
    names += (names.empty() ? "" : ", ") + name;
    const size_t distance = WordDistance(word, name);
    // Strictly less, so of two equally near names the one met first is kept.
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  std::string line = "unknown command '" + Printable(word) + "'";
  if (!nearest.empty()) return line + "; did you mean '" + nearest + "'?";
  return line + "; the commands are " + names;
}

// The first word where a subcommand is expected, following the path of the ones
// already named (`quellan import nbdc`); the options before it that take a value
// (--threads N) are passed over. Nothing when every such word names a subcommand.
std::optional<std::string> CheckCommandWords(const CLI::App& app, int argc, const char* const* argv) {
  const CLI::App* level = &app;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") return std::nullopt;
    // The value after --threads must be skipped by hand, or the 4 of `--threads 4 ndbc` would be
    // taken for an unknown command. When it is missing the loop ends and CLI11 reports it.
    if (word == "--threads") {
      ++i;
      continue;
    }
    if (word.rfind("--threads=", 0) == 0) continue;
    if (!word.empty() && word[0] == '-') return std::nullopt;  // CLI11 says what is wrong with it
    if (const auto unknown = UnknownCommand(*level, word)) return unknown;
    const CLI::App* next = level->get_subcommand(word);
    // Only a command that requires a further subcommand, such as import, sends the walk one level
    // down; after ndbc the next word is its input file and must not be compared with command
    // names.
    if (next->get_require_subcommand_min() == 0) return std::nullopt;  // the rest are the command's own
    level = next;
  }
  return std::nullopt;
}

}  // namespace

// Works on the digits without leading zeros, at most 10 of them, which is why the value is a long
// long. 2006010100 gives year 2006, month 1, day 1, hour 0; kTwoDigits stores 6010100 and
// kFourDigits 2006010100. The text 06010100 arrives as 6010100, year 6, and ends as the same two
// stamps.
CLI::Validator TimeStampForm(StampYears years) {
  return CLI::Validator(
      [years](std::string& text) -> std::string {
        if (!AllDigits(text)) return "\"" + Printable(text) + "\" is no time stamp: yymmddhh or yyyymmddhh, digits only";
        // Leading zeros are zeros of the year: 06010100 is 2006, 0095110102 is 95.
        const std::string digits = WithoutLeadingZeros(text);
        if (digits.size() == 9 || digits.size() > 10) {
          return "\"" + Printable(text) + "\" is no time stamp: yymmddhh has 8 digits, yyyymmddhh 10";
        }
        const long long value = std::stoll(digits);
        const bool four_digit = digits.size() == 10;
        // The open ends have to leave before the month test, which 99999999 would fail with month
        // 99. For four-digit years the upper end grows to ten nines so that it stays above a
        // ten-digit stamp.
        if (value == 0 || (!four_digit && value == 99999999)) {
          text = digits;
          if (years == StampYears::kFourDigits && value != 0) text = "9999999999";
          return {};
        }
        const long long year = value / 1000000;
        const int mm = static_cast<int>(value / 10000 % 100);
        const int dd = static_cast<int>(value / 100 % 100);
        const int hh = static_cast<int>(value % 100);
        if (mm < 1 || mm > 12 || dd < 1 || dd > 31 || hh > 23) {
          return "\"" + Printable(text) + "\" is no time stamp: month 1-12, day 1-31 and hour 0-23 in yymmddhh or yyyymmddhh";
        }
        const long long rest = value % 1000000;
        long long stamp = 0;
        if (years == StampYears::kTwoDigits) {
          stamp = (year % 100) * 1000000 + rest;
        } else {
          const long long full_year = four_digit ? year : (year < 50 ? 2000 + year : 1900 + year);
          stamp = full_year * 1000000 + rest;
        }
        text = std::to_string(stamp);
        return {};
      },
      years == StampYears::kTwoDigits ? "yymmddhh or yyyymmddhh" : "yyyymmddhh or yymmddhh", "TIMESTAMP");
}

CLI::Validator DecimalInteger() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // True for a plus sign as well, since both must be cut off before the digit test; just the
        // minus is written back, so "+010" becomes "10" and "-07" becomes "-7".
        const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+');
        const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
        if (!AllDigits(digits)) return "\"" + Printable(text) + "\" is not a whole number";
        text = (text[0] == '-' ? "-" : "") + WithoutLeadingZeros(digits);
        return {};
      },
      "", "DECIMAL");
}

CLI::Validator FiniteReal() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<double> value = RealOf(text);
        if (!value) return {};  // CLI11's conversion names what is not a number
        if (!std::isfinite(*value)) return "\"" + Printable(text) + "\" is not a finite number";
        return {};
      },
      "", "FINITE");
}

CLI::Validator RealAbove(double limit) {
  return CLI::Validator(
      [limit](std::string& text) -> std::string {
        const std::optional<double> value = RealOf(text);
        if (!value) return {};
        if (!std::isfinite(*value) || !(*value > limit)) {
          return "must be a number above " + NumberText(limit) + ", found " + Printable(text);
        }
        return {};
      },
      "> " + NumberText(limit), "ABOVE");
}

CLI::Validator RealAtLeast(double limit) {
  return CLI::Validator(
      [limit](std::string& text) -> std::string {
        const std::optional<double> value = RealOf(text);
        if (!value) return {};
        if (!std::isfinite(*value) || !(*value >= limit)) {
          return "must be a number of " + NumberText(limit) + " or more, found " + text;
        }
        return {};
      },
      ">= " + NumberText(limit), "ATLEAST");
}

void RefuseSpecialOutputs(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (const char* kind = SpecialFileKind(name)) {
      throw UsageError("output file '" + Printable(name) + "' is " + kind +
                       ": the converters write regular files (and form their companions beside them)");
    }
  }
}

void CommandStatus::Progress(const RunProgress& progress) {
  // Without BeginProgress there is no line and the report is dropped, so a conversion can report
  // whether or not progress is shown.
  if (progress_) progress_->Show(progress);
}

void CommandStatus::Summary(const std::vector<std::string>& lines) {
  EndProgress();
  Console console{std::cin, streams_.out};
  ConsoleStatus(console).Summary(lines);
}

void CommandStatus::BeginProgress() { progress_.emplace(streams_.err, streams_.err_is_terminal, "records"); }

void CommandStatus::EndProgress() { progress_.reset(); }

void ReportFailure(const FatalError& error, RunOutputs& run, std::ostream& err) {
  err << "quellan: " << error.what() << '\n';
  // The cast looks at the error's real type, so the caught object must arrive by reference; a copy
  // made as FatalError would lose it and report a failed write like other failures.
  const bool output_failed = dynamic_cast<const OutputFailure*>(&error) != nullptr;
  for (const std::string& line : run.TakeReport(output_failed)) err << "quellan: " << line << '\n';
}

int RunCommandLine(int argc, const char* const* argv, CommandStreams& streams) {
  CLI::App app{"Quellan Tools: buoy and hindcast records to wave model boundary input.\n"
               "Without arguments quellan starts the menu of converters.",
               "quellan"};
  app.set_version_flag("--version", "quellan " QUELLAN_VERSION);
  app.require_subcommand(1);
  // An option after the subcommand stays with it instead of going up to the program, which is why
  // converters that use threads add a --threads of their own.
  app.fallthrough(false);
  app.add_option("--threads", streams.threads,
                 "threads working on the spectra, also after the subcommand (default: every core, or "
                 "QUELLAN_THREADS)")
      ->check(CLI::Range(1, 256))
      ->transform(DecimalInteger());

  // Filled by a subcommand's callback during app.parse. The action holds pointers to options that
  // app owns, so it must run while app still exists.
  CommandAction action;
  AddNdbcCommand(app, action);
  AddCdipCommand(app, action);
  AddOrvaneCommand(app, action);
  AddDravokCommand(app, action);
  AddViewCommand(app, action);

  // The importers of today's buoy data are subcommands of `import`: each one adds
  // itself here with its own Add...Command(*import, action).
  CLI::App* import = app.add_subcommand("import", "import today's buoy data into the layouts the converters read");
  import->require_subcommand(1);
  AddImportNdbcCommand(*import, action);
  AddImportCdipCommand(*import, action);
  AddFetchCommand(app, action);
  AddBatchCommand(app, action);
  AddHelpExamples(app);

  if (const auto unknown = CheckCommandWords(app, argc, argv)) {
    streams.err << "quellan: " << *unknown << "\nRun with --help for more information.\n";
    return 2;
  }
  if (const auto threads = ThreadsVariableError()) {
    streams.err << "quellan: " << *threads << "\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error, streams.out, streams.err);
    if (status != 0) return 2;
    // --help and --version: done only when the text reached standard output.
    streams.out.flush();
    if (!streams.out) {
      streams.err << "quellan: cannot write standard output\n";
      return 1;
    }
    return 0;
  }

  try {
    if (action) action(streams);
  } catch (const UsageError& error) {
    streams.err << "quellan: " << error.what() << "\nRun with --help for more information.\n";
    return 2;
  } catch (const FatalError& error) {
    streams.out.flush();
    ReportFailure(error, streams.outputs, streams.err);
    return 1;
  }
  streams.out.flush();
  // A failed write may show only at the flush, so the stream is tested after it; a lost summary
  // counts as a failed run even though the conversion is done.
  if (!streams.out) {
    streams.err << "quellan: cannot write standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace quellan
