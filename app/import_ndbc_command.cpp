// The importers of today's buoy data as subcommands of `quellan import`.

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/progress_line.h"
#include "core/notices.h"
#include "importers/ndbc_import.h"

namespace quellan {
namespace {

struct ImportNdbcOptions {
  std::vector<std::string> inputs;  // data files of one station
  std::string output;               // archive to write
  float anemometer_height = 0.0f;   // m
  // Not owned here. Its count tells whether the height was typed at all, which the default 0.0 in
  // anemometer_height could not show.
  CLI::Option* height_option = nullptr;
};

}  // namespace

void AddImportNdbcCommand(CLI::App& import, CommandAction& action) {
  // Shared with the callback and the action below, because the parser fills the fields only after
  // this function has returned.
  auto o = std::make_shared<ImportNdbcOptions>();
  CLI::App* command = import.add_subcommand(
      "ndbc",
      "NDBC data files of one station to an NDBC CD-ROM archive file that menu item 1 (or quellan ndbc) "
      "converts. Historical files {station}{w,d,i,j,k,h}{year}.txt (gzipped or not), realtime files "
      "{station}.data_spec, .swdir, .swdir2, .swr1, .swr2 and .txt, or an NDBC netCDF file .nc. The density "
      "and all four directional kinds are needed; the meteorological file (h, .txt) is optional.");
  command->add_option("inputs", o->inputs, "the station's data files, in any order")
      ->required()
      ->check(CLI::ExistingFile);
  command->add_option("-o,--output", o->output, "the archive file to write (written whole or not at all)")
      ->required();
  // The option is kept so that the action can later ask how often it was given.
  o->height_option =
      command
          ->add_option("--anemometer-height", o->anemometer_height,
                       "height of the anemometer above the sea, m (2.1 to 19.9), from the station's page on "
                       "the NDBC web site; required with a meteorological file")
          ->type_name("METRES");
  // Parsing only puts the work into the action; no input is read and no archive written until the
  // caller runs it.
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      NdbcImportJob job;
      job.inputs = o->inputs;
      job.output = o->output;
      // Without the option the job's height stays unset, and the loop below relies on that to tell
      // a missing height from a given one.
      if (o->height_option->count() > 0) job.anemometer_height = o->anemometer_height;
      for (const std::string& input : job.inputs) {
        // A given height lets every file pass. Without one, the first meteorological file stops
        // the command before ImportNdbc starts: density and directional files alone pass, but
        // adding an h file raises the error with that file's name.
        if (job.anemometer_height || !IsNdbcMeteorologicalFile(input)) continue;
        throw UsageError("--anemometer-height METRES is required with the meteorological file " + input +
                         ": no NDBC data file holds the height; the station's page on the NDBC web site "
                         "gives it");
      }
      ProgressLine progress(streams.err, streams.err_is_terminal, "records written");
      // The fraction 0.0 makes ProgressLine::Show leave out the percent, so the line reads like
      // "1200 records written, 3.4 s".
      job.progress = [&progress](const NdbcImportProgress& p) { progress.Show({p.records_written, 0.0}); };
      StreamNotices notices(streams.err);
      const NdbcImportSummary summary = ImportNdbc(job, notices);
      // Only the summary goes to the output stream; progress and notices use the error stream, so
      // a redirected output holds nothing but these lines.
      for (const std::string& line : NdbcSummaryLines(summary)) streams.out << line << '\n';
    };
  });
}

}  // namespace quellan
