/*
 * Starts the quellan executable as a child process, with files in place of its three standard
 * streams, and hands back its exit status and the text it wrote. The two public run functions
 * share one routine, which writes the input, starts the child, may send it a signal partway, waits
 * for it and then reads the captured files. The working folder's path is replaced by a fixed mark
 * in that text, so that it can be compared with golden files from any folder. A golden comparison
 * reports the first differing line, or rewrites the golden file when the environment asks for it.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace quellan::e2e {
namespace fs = std::filesystem;
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` is found at every position, so the loop would insert `to` without end.
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

namespace {

RunResult Run(const TempFolder& folder, std::string_view input, const std::vector<std::string>& args,
              const char* stdout_path, const Interrupt* interrupt) {
  const fs::path in_path = folder.base / "stdin.txt";
  const fs::path out_path = stdout_path != nullptr ? fs::path(stdout_path) : folder.base / "stdout.txt";
  const fs::path err_path = folder.base / "stderr.txt";
  // The input is complete before the child starts, so a program that asks for more than was
  // scripted meets the end of file and does not hang.
  WriteText(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added, and the program is started after them, so a relative
  // QUELLAN_EXE would be looked for in folder.work.
  posix_spawn_file_actions_addchdir_np(&actions, folder.work.c_str());
  std::string exe = QUELLAN_EXE;
  // argv needs writable characters, so the arguments are copied. `words` must not change once the
  // pointers are taken.
  std::vector<std::string> words = args;
  std::vector<char*> argv = {exe.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return result;
  }
  if (interrupt != nullptr) {
    const auto large_enough = [&] {
      std::error_code error;
      if (!interrupt->prefix) {
        // On failure file_size returns the largest value, which would pass as large enough; a file
        // not there yet is ruled out by the error.
        return fs::file_size(folder.work / interrupt->watched, error) >= interrupt->after_bytes && !error;
      }
      for (const fs::directory_entry& entry : fs::directory_iterator(folder.work, error)) {
        if (entry.path().filename().string().rfind(interrupt->watched, 0) != 0) continue;
        if (fs::file_size(entry.path(), error) >= interrupt->after_bytes && !error) return true;
      }
      return false;
    };
    for (;;) {
      if (large_enough()) break;
      // This call also reaps the child, so the function must return here: the later waitpid would
      // find no child to report on.
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        ADD_FAILURE() << "the run ended before " << interrupt->watched << " held " << interrupt->after_bytes
                      << " bytes";
        return RunResult{};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, interrupt->signal);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  // A child ended by a signal has no exit status, and the result keeps its -1.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  // Reading a device such as /dev/full yields zero bytes without end, so only the harness's own
  // file is read back.
  if (stdout_path == nullptr) result.out = ReadText(out_path);
  result.err = ReadText(err_path);
  ReplaceAll(result.out, folder.work.string(), "<folder>");
  ReplaceAll(result.err, folder.work.string(), "<folder>");
  return result;
}

}  // namespace

RunResult RunQuellan(const TempFolder& folder, std::string_view input, const std::vector<std::string>& args,
                     const char* stdout_path) {
  return Run(folder, input, args, stdout_path, nullptr);
}

RunResult RunQuellanInterrupted(const TempFolder& folder, const std::vector<std::string>& args, Interrupt interrupt) {
  return Run(folder, "", args, nullptr, &interrupt);
}

fs::path GoldenPath(std::string_view relative) { return fs::path(QUELLAN_GOLDEN_DIR) / relative; }

fs::path ExamplesPath(std::string_view relative) { return fs::path(QUELLAN_EXAMPLES_DIR) / relative; }

void CopyInto(const TempFolder& folder, const fs::path& source, std::string_view name) {
  fs::copy_file(source, folder.work / name, fs::copy_options::overwrite_existing);
}

void ExpectMatchesGolden(std::string_view actual, std::string_view golden_relative) {
  const fs::path path = GoldenPath(golden_relative);
  const char* update = std::getenv("QUELLAN_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the file, and nothing is compared then.
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(path.parent_path());
    WriteText(path, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << "missing golden file " << path;
  const std::string expected = ReadText(path);
  if (expected == actual) return;
  std::istringstream want(expected);
  std::istringstream got{std::string(actual)};
  std::string want_line;
  std::string got_line;
  for (int line = 1;; ++line) {
    const bool more_want = static_cast<bool>(std::getline(want, want_line));
    const bool more_got = static_cast<bool>(std::getline(got, got_line));
    if (!more_want && !more_got) break;
    if (more_want != more_got || want_line != got_line) {
      ADD_FAILURE() << golden_relative << ": first difference at line " << line << "\n  expected: \""
                    << (more_want ? want_line : "<end of file>") << "\"\n  actual:   \""
                    << (more_got ? got_line : "<end of file>") << "\"";
      return;
    }
  }
  // Reached when all lines match but the texts do not: getline drops the newline, so "a" and "a\n"
  // give the same line.
  ADD_FAILURE() << golden_relative << ": differs in line endings or the final newline";
}

std::string MenuText() {
  const std::string stars(65, '*');
  return " " + stars + "\n Present working directory is: <folder>\n " + stars +
         "\n Make a choice from the following Quellan Tools\n"
         " 1 - NDBC spectra to Kelmarin\n"
         " 2 - CDIP spectra to Kelmarin\n"
         " 3 - Orvane spectra to Kelmarin\n"
         " 4 - Orvane spectra to Dravok format\n"
         " 9 - Exit\n " +
         stars + "\n\n";
}

}  // namespace quellan::e2e
