// The benchmarks run with flush-to-zero and denormals-are-zero, as the program does.

#include <benchmark/benchmark.h>

#include "core/float_mode.h"

int main(int argc, char** argv) {
  quellan::SetFlushToZero();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
