/*
 * Times a separate executable by starting it through the shell with scripted answers, so each
 * iteration covers its launch, its work and its exit.
 */
#include "bench/reference_program.h"

#include <cstdlib>
#include <fstream>

namespace quellan::bench {

void RunReferenceProgram(benchmark::State& state, const std::filesystem::path& folder, const std::string& answers) {
  const char* program = std::getenv("QUELLAN_REFERENCE");
  if (program == nullptr || *program == '\0') {
    state.SkipWithError("set QUELLAN_REFERENCE to an earlier quellan executable to time it beside this one");
    return;
  }
  const std::filesystem::path script = folder / "reference-answers.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the shell opens it.
  std::ofstream(script) << answers;
  const std::string command =
      "cd '" + folder.string() + "' && '" + program + "' < '" + script.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the reference program failed");
      break;
    }
  }
  std::filesystem::remove(script);
}

}  // namespace quellan::bench
