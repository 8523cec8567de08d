// Benchmarks of the ndbc converters.

#include <benchmark/benchmark.h>
