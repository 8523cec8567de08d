// `quellan batch TABLE`: the rows of a table of stations, each fetched, imported,
// converted and viewed by quellan's own commands, the rows in parallel; or, with
// --print-commands, one shell line a row for a cluster's array jobs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/batch_table.h"
#include "app/command_line.h"
#include "app/progress_line.h"
#include "core/worker_pool.h"
#include "view/gather.h"

// Plans a whole batch before running any of it: the table is read, PlanRow turns each row into
// command lines, and RefuseSharedOutputs blocks rows whose files clash. From there the action
// either prints shell lines or hands the plans to a worker pool. Workers only read the plans, and
// each fills its own slot of a result vector sized beforehand, so the one lock needed is for the
// progress line. RunRow takes a row's commands in order, each as a child process, and stops at the
// first failure. A failed or refused row is recorded rather than ending the batch; the failure is
// raised after the table is out.
extern char** environ;

namespace quellan {
namespace {

namespace fs = std::filesystem;

struct BatchOptions {
  std::string table;
  // 0 means the option was not given; its range starts at 1, so a user cannot ask for 0.
  int jobs = 0;
  bool print_commands = false;
  std::string data_folder = ".";
  std::string output_folder = ".";
  std::string ndbc_url;
  std::string cdip_url;
};

// Written by the one worker that has the row, and read for the table after pool.Wait().
struct RowResult {
  bool done = false;
  std::string error;           // the first error line of the command that failed
  long records = -1;           // of the full-plane parameter file; -1: unknown
  float highest = std::nanf(""); // its highest Hs, m
  int files = 0;               // of the row's outputs, those there
};

// The link in /proc names the running binary, so a row's commands run the same program as the
// batch itself.
std::string ThisExecutable() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("quellan") : self.string();
}

// Prefers a line with the program's own prefix over whatever was printed before it: from "warning:
// x" then "quellan: no file" it takes the second. Without such a line the first non-empty one
// serves, and without any text "exit status 3" or the like. The result is therefore never empty,
// which RunRow relies on, as an empty string means success there.
std::string FirstErrorLine(const std::string& err, int status) {
  std::istringstream lines(err);
  std::string line;
  std::string first;
  while (std::getline(lines, line)) {
    if (line.rfind("quellan: ", 0) == 0) return line;
    if (first.empty() && !line.empty()) first = line;
  }
  return first.empty() ? "exit status " + std::to_string(status) : first;
}

// Runs one command with its output appended to the row's log; "" when it succeeded.
std::string RunCommand(const std::vector<std::string>& words, const std::string& log) {
  // Errors go to a file of their own so that the first error line can be picked out of them; they
  // are appended to the log once the command has ended, and so follow all of its normal output
  // there.
  const std::string err_path = log + ".err";
  {
    // The block closes the stream, so the command's words are in the log before the child starts
    // appending to it.
    std::ofstream out(log, std::ios::app);
    out << "$";
    for (const std::string& word : words) out << ' ' << ShellWord(word);
    out << '\n';
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv holds pointers into these strings, since posix_spawn wants char* and not const char*; the
  // copy must stay unchanged until the spawn.
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not the place to look.
  if (spawned != 0) return "cannot start " + words[0] + ": " + std::strerror(spawned);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  std::string err;
  {
    std::ifstream in(err_path);
    std::ostringstream text;
    text << in.rdbuf();
    err = text.str();
  }
  std::remove(err_path.c_str());
  std::ofstream(log, std::ios::app) << err;
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return "";
  // A command ended by a signal has no exit status; it gets 128 plus the signal's number as in a
  // shell, so SIGKILL (9) shows as 137.
  const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return FirstErrorLine(err, status);
}

// Files are counted for failed rows too, so the table shows what is there after a row stopped
// halfway; records and highest Hs are read only when every command succeeded.
void Summarise(const RowPlan& plan, RowResult& result) {
  for (const std::string& file : plan.outputs) {
    std::error_code error;
    result.files += fs::is_regular_file(file, error) ? 1 : 0;
  }
  if (!result.done || plan.parameter_file.empty()) return;
  try {
    NoNotices quiet;
    const PageData page = GatherPage({{plan.parameter_file}, "", {}}, quiet);
    if (!page.files.empty()) result.records = page.files[0].records;
    for (const Series& series : page.series) {
      if (series.quantity != Quantity::kHeight || series.plane != Plane::kFull) continue;
      for (const SeriesPoint& point : series.points) {
        // highest starts as NaN, and a comparison with NaN is false, so the first real value needs
        // the isnan test to get in. Points that are NaN themselves are passed over.
        if (!std::isnan(point.max) && (std::isnan(result.highest) || point.max > result.highest)) {
          result.highest = point.max;
        }
      }
    }
  } catch (const FatalError&) {
    // The row's own commands have read the file; a summary without its figures is no failure.
  }
}

void RunRow(const RowPlan& plan, RowResult& result) {
  if (!plan.problem.empty()) {
    result.error = plan.problem;
  } else {
    std::error_code error;
    // RunCommand appends, so the log of an earlier batch has to go first or the two would run
    // together.
    fs::remove(plan.log, error);
    result.done = true;
    // Later commands read what earlier ones wrote, the conversion its import and the page its
    // conversions, so nothing after a failure is worth starting.
    for (const std::vector<std::string>& command : plan.commands) {
      result.error = RunCommand(command, plan.log);
      if (!result.error.empty()) {
        result.done = false;
        break;
      }
    }
  }
  Summarise(plan, result);
}

// Text wider than its column is kept whole and pushes the rest of the line right, rather than
// being cut.
std::string Cell(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

void WriteSummaryTable(std::ostream& out, const std::vector<BatchRow>& rows, const std::vector<RowPlan>& plans,
                       const std::vector<RowResult>& results) {
  out << "line  source  station               records  highest Hs  files  status  first error\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RowResult& result = results[r];
    char highest[32] = "-";
    if (!std::isnan(result.highest)) std::snprintf(highest, sizeof highest, "%.2f m", static_cast<double>(result.highest));
    out << Cell(std::to_string(rows[r].line), 4, true) << "  " << Cell(rows[r].source, 6, false) << "  "
        << Cell(Printable(plans[r].label), 20, false) << "  "
        << Cell(result.records >= 0 ? std::to_string(result.records) : "-", 7, true) << "  "
        << Cell(highest, 10, true) << "  " << Cell(std::to_string(result.files), 5, true) << "  "
        << Cell(result.done ? "done" : "failed", 6, false) << "  " << Printable(result.error) << '\n';
  }
}

// Two rows that would write one file (the same station and period twice, or one
// name given twice) would spoil each other's files: the later one does not run.
void RefuseSharedOutputs(const std::string& table, const std::vector<BatchRow>& rows, std::vector<RowPlan>& plans) {
  std::map<std::string, std::size_t> writer;
  for (std::size_t r = 0; r < plans.size(); ++r) {
    if (!plans[r].problem.empty()) continue;
    for (const std::string& file : plans[r].outputs) {
      // Files are compared, not names: a row named a with full2d and a row named a-2d with
      // kelmarin both write a-2d.eng. Normalising makes ./a.eng and a.eng one key. emplace leaves
      // an existing entry alone, so the first row keeps the file and at->second gives its index
      // for the message.
      const auto [at, fresh] = writer.emplace(fs::path(file).lexically_normal().string(), r);
      if (fresh) continue;
      plans[r].problem = LocatedError(table, rows[r].line,
                                      "writes " + file + " as the row of line " + std::to_string(rows[at->second].line) +
                                          " does: give one of them a name of its own");
      plans[r].commands.clear();
      break;
    }
  }
}

}  // namespace

void AddBatchCommand(CLI::App& parent, CommandAction& action) {
  // The options are filled during parsing and read when the action runs, both after this function
  // has returned; the shared pointer held by the callback and the action keeps them alive.
  auto o = std::make_shared<BatchOptions>();
  CLI::App* command = parent.add_subcommand(
      "batch",
      "run a table of stations (CSV, one row each: source, station, period, depths, orientation, anemometer "
      "height, outputs; see the README): for each row fetch when asked, import, convert and view, the rows in "
      "parallel. Every row runs even when another fails; a table at the end gives each row's records, highest "
      "Hs, files, status and first error line; status 1 when any row failed. Each row's commands and their "
      "output go to NAME.log in the output folder.");
  command->add_option("table", o->table, "the CSV table of stations")->required()->check(CLI::ExistingFile);
  command->add_option("--jobs,-j", o->jobs, "rows at once (default: every core, or QUELLAN_THREADS); each "
                                            "row's conversions share the cores left")
      ->check(CLI::Range(1, 1024));
  command->add_flag("--print-commands", o->print_commands,
                    "print one self-contained shell line a row and run nothing, for a cluster's array jobs");
  command->add_option("-d,--data", o->data_folder,
                      "the folder of the stations' files: DATA/STATION/, where quellan fetch puts them (default: here)");
  command->add_option("-o,--output-folder", o->output_folder, "where every row's files go (default: here)");
  command->add_option("--ndbc-url", o->ndbc_url, "--base-url of the NDBC fetches (default: QUELLAN_NDBC_URL, else NDBC)");
  command->add_option("--cdip-url", o->cdip_url, "--base-url of the CDIP fetches (default: QUELLAN_CDIP_URL, else CDIP)");
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      const std::vector<BatchRow> rows = ReadBatchTable(o->table);
      if (rows.empty()) Fail(o->table + ": no row below the header");
      const int cores = DefaultThreads();
      // No more jobs than rows, so that a short table leaves its cores to the conversions: 16
      // cores and 5 rows give 5 jobs of 3 threads each. With --jobs 32 and 40 rows the division
      // gives 0, which max raises to 1, as 0 would leave --threads out altogether.
      const int jobs = std::min<int>(o->jobs > 0 ? o->jobs : cores, static_cast<int>(rows.size()));
      BatchSettings settings;
      settings.executable = ThisExecutable();
      settings.data_folder = o->data_folder;
      settings.output_folder = o->output_folder;
      settings.ndbc_url = o->ndbc_url;
      settings.cdip_url = o->cdip_url;
      // Printed lines run on other machines, each with all of its own cores.
      settings.threads = o->print_commands ? 0 : std::max(1, cores / jobs);
      std::vector<RowPlan> plans;
      for (const BatchRow& row : rows) plans.push_back(PlanRow(o->table, row, settings));
      RefuseSharedOutputs(o->table, rows, plans);

      if (o->print_commands) {
        // Each line starts by changing to this folder, so relative paths in the table and options
        // mean the same wherever the line is run.
        const std::string folder = fs::current_path().string();
        int refused = 0;
        for (const RowPlan& plan : plans) {
          if (!plan.problem.empty()) {
            streams.err << "quellan: " << Printable(plan.problem) << '\n';
            ++refused;
            continue;
          }
          streams.out << ShellLine(plan, folder, o->output_folder) << '\n';
        }
        if (refused > 0) Fail(std::to_string(refused) + (refused == 1 ? " row" : " rows") + " of " + o->table + " cannot run");
        return;
      }

      std::error_code error;
      fs::create_directories(o->output_folder, error);
      // create_directories also returns false when the folder is already there, so the error code
      // is what tells a failure.
      if (error) Fail("cannot create the output folder " + o->output_folder + ": " + error.message());
      std::vector<RowResult> results(rows.size());
      {
        ProgressLine line(streams.err, streams.err_is_terminal, "rows");
        std::mutex progress_mutex;
        std::size_t finished = 0;
        std::size_t failed_so_far = 0;
        // Declared after the progress line, mutex and counters its workers use, so it is destroyed
        // before them. The enclosing block also ends the progress line before the table is
        // written.
        WorkerPool pool(jobs);
        pool.Start(rows.size(), [&](std::size_t r, int) {
          RunRow(plans[r], results[r]);
          const std::lock_guard<std::mutex> lock(progress_mutex);
          ++finished;
          failed_so_far += results[r].done ? 0 : 1;
          line.ShowText(std::to_string(finished) + " of " + std::to_string(rows.size()) + " rows done (" +
                        std::to_string(failed_so_far) + " failed), " + std::to_string(static_cast<long>(line.Seconds())) + " s");
        });
        pool.Wait();
      }
      WriteSummaryTable(streams.out, rows, plans, results);
      const long failed = std::count_if(results.begin(), results.end(), [](const RowResult& r) { return !r.done; });
      streams.out << rows.size() << (rows.size() == 1 ? " row: " : " rows: ") << rows.size() - failed << " done, "
                  << failed << " failed\n";
      if (failed > 0) {
        // Brings the table out ahead of the error message, which refers to it as above.
        streams.out.flush();
        Fail(std::to_string(failed) + " of " + std::to_string(rows.size()) + " rows of " + o->table +
             " failed (the table above names each; NAME.log in the output folder holds its commands' output)");
      }
    };
  });
}

}  // namespace quellan
