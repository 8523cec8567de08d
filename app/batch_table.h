#pragma once
// The table of `quellan batch`: one station a row, as CSV (commas, fields in
// double quotes where they hold a comma, "" for a quote; blank lines and lines
// starting with # passed over). The first other line names the columns, in any
// order; only `source` and `station` are required:
//
//   source             ndbc, cdip or orvane
//   station            an NDBC station (41010), a CDIP station (028), or an Orvane station file
//   period             2019, 2018-2019, 20190115-20190320 or 2019011500-2019032023, or realtime
//                      (NDBC: required; CDIP: empty for the whole file; Orvane: a window, may be empty)
//   fetch              yes to fetch the station's files first (NDBC, CDIP); default no: they are
//                      expected where quellan fetch puts them, DATA/STATION/
//   anemometer_height  m; the NDBC meteorological file is then imported too
//   buoy_depth         m (NDBC --buoy-depth, Orvane --station-depth)
//   boundary_depth     m
//   orientation        degrees, the grid's x-axis
//   grid               30, 40 or 42 (NDBC, CDIP)
//   interval           hours between output records
//   outputs            blank- or +-separated: kelmarin, full2d, parameters (not Orvane), swan,
//                      tpar, netcdf, page; default kelmarin
//   name               the outputs' name in the output folder (default STATION_PERIOD, or the
//                      Orvane file's name without its extension)
//   options            further options of the converter, as on its command line
//
// Each row becomes the quellan command lines that do its work: fetch when asked,
// import, convert (once for each of kelmarin, full2d and parameters, the model
// files with the first), view.

#include <optional>
#include <string>
#include <vector>

namespace quellan {

struct BatchRow {
  long line = 0;                 // in the table, for messages
  std::string source;            // ndbc, cdip, orvane
  std::string station;
  std::string period;
  bool fetch = false;
  std::string fetch_text;        // as written (yes, no or empty)
  std::string anemometer_height, buoy_depth, boundary_depth, orientation, grid, interval;  // as written
  std::vector<std::string> outputs;
  std::string name;
  std::string options;
};

/// Reads the table; a file that cannot be read, a missing or unknown column or a
/// row of more fields than columns ends the run naming the file and line.
[[nodiscard]] std::vector<BatchRow> ReadBatchTable(const std::string& path);

/// Where a batch reads and writes, and how its commands run.
struct BatchSettings {
  std::string executable = "quellan";  // the first word of every command
  std::string data_folder = ".";       // fetched files: DATA/STATION/
  std::string output_folder = ".";     // every file a row writes
  std::string ndbc_url;                // --base-url of the NDBC fetches (empty: the fetch's default)
  std::string cdip_url;                // likewise for CDIP
  int threads = 0;                     // --threads of each conversion (0: not given)
};

/// The work of one row.
struct RowPlan {
  std::string label;                            // the station, for the summary
  std::string problem;                          // why the row cannot run ("" when it can), `table:line: ...`
  std::vector<std::vector<std::string>> commands;  // in order, each its words, the executable first
  std::vector<std::string> outputs;             // the files the row writes (page and model files included)
  std::string parameter_file;                   // the full-plane parameter file, for the summary ("" if none)
  std::string log;                              // where the commands' output goes
};

[[nodiscard]] RowPlan PlanRow(const std::string& table, const BatchRow& row, const BatchSettings& settings);

/// One line for a POSIX shell: `cd FOLDER && mkdir -p OUT && COMMAND && COMMAND ...`, each word quoted where needed.
[[nodiscard]] std::string ShellLine(const RowPlan& plan, const std::string& folder, const std::string& output_folder);

/// `word` as a POSIX shell reads it back: bare when it is plain, else in single quotes.
[[nodiscard]] std::string ShellWord(const std::string& word);

}  // namespace quellan
