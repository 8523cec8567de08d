// Benchmarks of the cdip converters.

#include <benchmark/benchmark.h>
