#include "app/command_line.h"

#include <ostream>

#include "core/errors.h"
#include "core/output_file.h"

#ifndef QUELLAN_VERSION
#define QUELLAN_VERSION "unknown"
#endif

namespace quellan {

void ReportFailure(const FatalError& error, std::ostream& err) {
  err << "quellan: " << error.what() << '\n';
  const bool output_failed = dynamic_cast<const OutputFailure*>(&error) != nullptr;
  for (const std::string& line : TakeOutputReport(output_failed)) err << "quellan: " << line << '\n';
}

int RunCommandLine(int argc, const char* const* argv, CommandStreams& streams) {
  CLI::App app{"Quellan Tools: buoy and hindcast records to wave model boundary input.\n"
               "Without arguments quellan starts the menu of converters.",
               "quellan"};
  app.set_version_flag("--version", "quellan " QUELLAN_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);

  CommandAction action;
  AddNdbcCommand(app, action);
  AddCdipCommand(app, action);
  AddOrvaneCommand(app, action);
  AddDravokCommand(app, action);
  AddViewCommand(app, action);

  // The importers of today's buoy data are subcommands of `import`: each one adds
  // itself here with its own Add...Command(*import, action).
  CLI::App* import = app.add_subcommand("import", "import today's buoy data into the layouts the converters read");
  import->require_subcommand(1);
  AddImportNdbcCommand(*import, action);
  AddImportCdipCommand(*import, action);
  AddHelpExamples(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error, streams.out, streams.err);
    return status == 0 ? 0 : 2;
  }
  try {
    if (action) action(streams);
  } catch (const UsageError& error) {
    streams.err << "quellan: " << error.what() << "\nRun with --help for more information.\n";
    return 2;
  } catch (const FatalError& error) {
    streams.out.flush();
    ReportFailure(error, streams.err);
    return 1;
  }
  streams.out.flush();
  if (!streams.out) {
    streams.err << "quellan: cannot write standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace quellan
