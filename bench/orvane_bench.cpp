// Benchmarks of the orvane converters.

#include <benchmark/benchmark.h>
