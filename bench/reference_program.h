#pragma once
// An earlier release run on the same input as a whole-file benchmark, so that the
// two are measured in one run: QUELLAN_REFERENCE names its quellan executable,
// which is driven through its menu.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace quellan::bench {

/// Runs the reference program in `folder` with `answers` on its standard input
/// (its console output is discarded) once per iteration of `state`. Skips the
/// benchmark when QUELLAN_REFERENCE is not set; fails it when the program does.
void RunReferenceProgram(benchmark::State& state, const std::filesystem::path& folder, const std::string& answers);

}  // namespace quellan::bench
