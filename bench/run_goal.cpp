#include "bench/run_goal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace quellan::bench {
namespace {

// Records of 64 bands that numpy estimates at once.
constexpr int kNumpyRecords = 100;

cpu_set_t CoresOfProcess() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  return cores;
}

}  // namespace

RunThreads::RunThreads(int threads) : cores_(CoresOfProcess()) {
  if (threads <= 0) {
    unsetenv("QUELLAN_THREADS");
    return;
  }
  setenv("QUELLAN_THREADS", std::to_string(threads).c_str(), 1);
  cpu_set_t held;
  CPU_ZERO(&held);
  for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < threads; ++core) {
    if (!CPU_ISSET(core, &cores_)) continue;
    CPU_SET(core, &held);
    ++taken;
  }
  sched_setaffinity(0, sizeof held, &held);
}

RunThreads::~RunThreads() {
  sched_setaffinity(0, sizeof cores_, &cores_);
  unsetenv("QUELLAN_THREADS");
}

double NumpyNanosecondsPerBand() {
  const std::string command = "/usr/bin/python3 '" QUELLAN_SOURCE_DIR "/bench/mem_estimator_numpy.py' --ns-per-band " +
                              std::to_string(kNumpyRecords) + " 2>/dev/null";
  double value = std::numeric_limits<double>::quiet_NaN();
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf", &value) != 1) value = std::numeric_limits<double>::quiet_NaN();
    if (::pclose(pipe) != 0) value = std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

void SetGoalCounters(benchmark::State& state, double wall_seconds, double bands, const std::filesystem::path& folder,
                     const std::filesystem::path& input) {
  // One pass right after the run, over the run's own files. Further passes here
  // ran up to three times faster than the first (their pages never reached the
  // disk queue before they were replaced), and writing new files faster still:
  // a floor the run itself never meets.
  const auto start = std::chrono::steady_clock::now();
  ReadAndWrite(FilesOfRun(folder, input));
  const double io = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double numpy = bands > 0.0 ? bands * NumpyNanosecondsPerBand() * 1e-9 : 0.0;
  const double goal = std::isnan(numpy) ? 1.5 * io : std::max(0.5 * numpy, 1.5 * io);
  if (!std::isnan(numpy)) state.counters["numpy_s"] = numpy;
  state.counters["io_s"] = io;
  state.counters["goal_s"] = goal;
  state.counters["vs_goal"] = wall_seconds / goal;
}

}  // namespace quellan::bench
