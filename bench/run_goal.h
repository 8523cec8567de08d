#pragma once
// A whole-file run beside its goal, both measured in the same run of the
// benchmarks: the goal is max(½ × numpy's float32 estimate of the run's bands,
// 1.5 × the run's own I/O), where the I/O is the run's input read and its output
// files written again with nothing computed (bench/io_reference.h), and numpy's
// estimate is the run's bands at the speed bench/mem_estimator_numpy.py measures
// here, 100 records of 64 bands at once (about the converters' batch, and the
// fastest numpy goes on this machine).

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <filesystem>

#include "bench/io_reference.h"

namespace quellan::bench {

/// The converters run with `threads` threads (0: every core) while it lives, and,
/// for 1 or more, the process is held to that many of the cores it may use, as on
/// a machine of that many cores; both are restored at its end.
class RunThreads {
 public:
  explicit RunThreads(int threads);
  ~RunThreads();
  RunThreads(const RunThreads&) = delete;
  RunThreads& operator=(const RunThreads&) = delete;

 private:
  cpu_set_t cores_;
};

/// numpy's float32 estimate of one band in ns, measured now, on the cores the
/// process holds (NaN where /usr/bin/python3 has no numpy).
[[nodiscard]] double NumpyNanosecondsPerBand();

/// Sets the counters of a run of `wall_seconds` that estimated `bands` bands and
/// left its files in `folder` beside `input`: numpy_s (NumpyNanosecondsPerBand
/// measured right after the run), io_s (ReadAndWrite of the run's files, once,
/// right after it),
/// goal_s and vs_goal, the wall time over the goal.
void SetGoalCounters(benchmark::State& state, double wall_seconds, double bands, const std::filesystem::path& folder,
                     const std::filesystem::path& input);

/// Times `run()` once an iteration of `state`, then sets the goal counters.
template <typename Run>
void TimeAgainstGoal(benchmark::State& state, double bands, const std::filesystem::path& folder,
                     const std::filesystem::path& input, Run run) {
  std::chrono::duration<double> wall{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    wall += std::chrono::steady_clock::now() - start;
  }
  SetGoalCounters(state, wall.count() / static_cast<double>(state.iterations()), bands, folder, input);
}

}  // namespace quellan::bench
