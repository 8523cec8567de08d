/*
 * Attaches example command lines to the help of the program and its subcommands. A table pairs a
 * command path with its text, and AddHelpExamples walks the tree of CLI::App objects along each
 * path to set the footer of the command it reaches. The subcommands must already be registered
 * when it is called, because a path that leads nowhere is skipped without a message.
 */
#include "app/command_line.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quellan {
namespace {

// Examples that run as written in examples/ (`make run` starts the menu there), one
// or two per command: what a new user types first.
struct HelpExamples {
  // Each name must match the registered subcommand exactly, with one blank between names; renaming
  // a command means changing its path here too, or its examples vanish from the help.
  std::string_view path;  // subcommands from the top, blank-separated; empty for quellan itself
  std::string_view text;
};

// The order of the entries does not matter, since each path is looked up from the top. Adjacent
// literals join into one string, so a long command may be split over source lines, but the text
// breaks where \n is written. Two entries with the same path would leave the later text in place,
// as setting a footer replaces the one before.
constexpr HelpExamples kHelpExamples[] = {
    {"",
     "Examples (in examples/):\n"
     "  quellan import ndbc 41010/41010{w,d,i,j,k}2019part.txt.gz -o 41010.arc\n"
     "  quellan ndbc 41010.arc --kelmarin 41010.eng --grid 42 --orientation 180 --buoy-depth 870 --boundary-depth 20\n"
     "  quellan view 41010.eng 41010.dat 41010.out -o 41010.html\n"
     "Each command has its own --help."},
    {"ndbc",
     "Examples (in examples/):\n"
     "  quellan ndbc 46042_95.11 --kelmarin bound.eng --grid 42 --orientation 0 --buoy-depth 100 --boundary-depth 20 "
     "--wind --interval 3\n"
     "  quellan ndbc 46042_95.11 --full-2d buoy2d.eng\n"
     "  quellan ndbc 46042_95.11 --full-2d exact.eng --estimator exact-mem --diagnostics\n"
     "  quellan ndbc 46042_95.11 --swan bound.sp2 --tpar bound.tpar --ww3 bound_spec.nc --netcdf bound.nc "
     "--position 37.75,-122.82"},
    {"cdip",
     "Examples (in examples/):\n"
     "  quellan cdip sp098_c32b201.txt --kelmarin cdip.eng --orientation 0 --boundary-depth 20 --interval 1\n"
     "  quellan cdip sp098_c32b201.txt --interval 1 --full-2d full.eng\n"
     "  quellan cdip sp098_c32b201.txt --swan cdip.sp2 --netcdf cdip.nc --directions 72"},
    {"orvane",
     "Examples (in examples/):\n"
     "  quellan orvane ST81113-1995.txt --columns 17 --layout \"1 16 10 11 5 6\" --stamp-form 1 --interval 6 "
     "--kelmarin ST81113.eng --direction-option 1 --spreading small --orientation 0 --station-depth 100 "
     "--boundary-depth 20\n"
     "  quellan orvane ST81113-1995.txt --columns 17 --layout \"1 16 10 11 5 6\" --stamp-form 1 --swan ST81113.sp2 "
     "--tpar ST81113.tpar --netcdf ST81113.nc"},
    {"dravok",
     "Example (in examples/):\n"
     "  quellan dravok ST81113-short.txt -o short.out --columns -11 --layout \"2 3 4 5 9 6 7 8 10 11\" --interval 3 "
     "--direction-option 1 --spreading small --orientation 0"},
    {"view",
     "Examples (in examples/, after the conversions of quellan ndbc --help):\n"
     "  quellan view bound.eng bound.out bound.txt bound.dat -o bound.html\n"
     "  quellan view buoy2d.eng -o buoy2d.html --records 95110102,95110104\n"
     "  quellan view buoy2d.eng exact.eng exact.est -o estimators.html\n"
     "  quellan view buoy2d.eng bound.sp2 bound.nc bound_spec.nc -o models.html"},
    {"import",
     "Example (in examples/):\n"
     "  quellan import ndbc 41010/41010{w,d,i,j,k}2019part.txt.gz -o 41010.arc"},
    {"import ndbc",
     "Example (in examples/; NDBC's historical files as downloaded, gzipped or not):\n"
     "  quellan import ndbc 41010/41010{w,d,i,j,k}2019part.txt.gz -o 41010.arc\n"
     "A station's realtime files:\n"
     "  quellan import ndbc 44013.data_spec 44013.swdir 44013.swdir2 44013.swr1 44013.swr2 44013.txt "
     "--anemometer-height 3.8 -o 44013_rt.arc"},
    {"import cdip",
     "Example (a CDIP netCDF file of station 028):\n"
     "  quellan import cdip 028p1_historic.nc -o sp028.txt --start 2019010100 --end 2019123123\n"
     "Examples (from CDIP's server: over OPeNDAP only January travels; over HTTP the whole file, once, into the "
     "cache):\n"
     "  quellan import cdip https://thredds.cdip.ucsd.edu/thredds/dodsC/cdip/archive/028p1/028p1_historic.nc "
     "-o sp028.txt --start 2019010100 --end 2019013123\n"
     "  quellan import cdip https://thredds.cdip.ucsd.edu/thredds/fileServer/cdip/archive/028p1/028p1_historic.nc "
     "-o sp028.txt"},
    {"fetch",
     "Examples (they download from NDBC's and CDIP's servers):\n"
     "  quellan fetch ndbc 41010 --year 2019\n"
     "  quellan fetch cdip 028"},
    {"batch",
     "Examples (stations.csv as the README shows it; rows with fetch yes download from NDBC and CDIP):\n"
     "  quellan batch stations.csv --jobs 4 -o boundaries\n"
     "  quellan batch stations.csv --print-commands > rows.sh && parallel < rows.sh"},
    {"fetch ndbc",
     "Examples (they download from NDBC's server, into 41010/ and 44013/):\n"
     "  quellan fetch ndbc 41010 --year 2018-2019\n"
     "  quellan fetch ndbc 44013 --realtime\n"
     "  quellan import ndbc 41010/41010{w,d,i,j,k}2019.txt.gz -o 41010_19.arc"},
    {"fetch cdip",
     "Examples (they download from CDIP's server, into 028/):\n"
     "  quellan fetch cdip 028\n"
     "  quellan import cdip 028/028p1_historic.nc -o sp028.txt --start 2019010100 --end 2019123123"},
};

}  // namespace

// Handles each entry on its own, descending one level per name in the path. An empty path skips
// the loop, so its text lands on `app` itself.
void AddHelpExamples(CLI::App& app) {
  for (const HelpExamples& examples : kHelpExamples) {
    CLI::App* command = &app;
    std::string path(examples.path);
    size_t start = 0;
    while (command != nullptr && start < path.size()) {
      // The last name has no blank after it, so find returns npos and min turns that into the end
      // of the path. For "import ndbc" the first pass takes 0 to 6, "import", and the next starts
      // at 7 and takes up to 11, "ndbc"; start then becomes 12 and the loop ends.
      const size_t end = std::min(path.find(' ', start), path.size());
      CLI::App* next = nullptr;
      // The empty filter asks for all registered subcommands; the call without an argument would
      // give those parsed from the command line, of which there are none before parsing.
      for (CLI::App* sub : command->get_subcommands({})) {
        if (sub->get_name() == path.substr(start, end - start)) next = sub;
      }
      // An unknown name leaves null here, which ends the walk at once instead of attaching the
      // text to the parent command.
      command = next;
      start = end + 1;
    }
    // The leading newline sets the examples apart from the help text above them.
    if (command != nullptr) command->footer("\n" + std::string(examples.text));
  }
}

}  // namespace quellan
