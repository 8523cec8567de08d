// quellan: the menu of converters from buoy and hindcast records to wave model input.

#include <unistd.h>

#include <iostream>

#include "app/command_line.h"
#include "app/menu.h"
#include "core/float_mode.h"
#include "core/output_file.h"
#include "core/worker_pool.h"

int main(int argc, char** argv) {
  quellan::SetFlushToZero();
  quellan::InstallInterruptHandlers();
  // This must come before the first input or output on the standard streams; later its effect is
  // not defined by the standard.
  std::ios::sync_with_stdio(false);
  // One argument is enough to choose the command line; the menu starts when there is none.
  if (argc > 1) {
    quellan::CommandStreams streams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1, 0, {}};
    return quellan::RunCommandLine(argc, argv, streams);
  }
  if (const auto threads = quellan::ThreadsVariableError()) {
    std::cerr << "quellan: " << *threads << '\n';
    return 1;
  }
  quellan::Console console{std::cin, std::cout, isatty(STDOUT_FILENO) == 1};
  quellan::RunOutputs outputs;  // the files of the menu's conversions
  try {
    quellan::RunToolMenu(console, outputs);
  } catch (const quellan::FatalError& error) {
    // The dialogue so far goes out first, so the failure text follows it on a terminal.
    std::cout.flush();
    quellan::ReportFailure(error, outputs, std::cerr);
    return 1;
  }
  std::cout.flush();
  // A failed write, such as on a full disk, shows up in the stream state after the flush and turns
  // the exit code to 1.
  if (!std::cout) {
    std::cerr << "quellan: cannot write standard output\n";
    return 1;
  }
  return 0;
}
