// `quellan fetch ndbc|cdip`: a station's files from NDBC's or CDIP's servers (or
// a mirror) into a folder of its own, ready for `quellan import`.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/fetch_progress_text.h"
#include "app/period.h"
#include "app/progress_line.h"
#include "fetch/fetch_stations.h"
#include "fetch/station_files.h"

namespace quellan {
namespace {

// Parsed values of one subcommand; ndbc and cdip each get their own instance. An empty base_url
// means the option was not given, which lets BaseUrl look further.
struct FetchOptions {
  std::vector<std::string> stations;
  std::string folder = ".";
  std::string base_url;
  std::string period;
  bool realtime = false;
  bool historic = false;
};

// Runs a filled job: progress and notices go to the error stream, the summary lines to the output
// stream, so redirected output holds the summary alone.
void RunFetch(CommandStreams& streams, FetchJob& job) {
  ProgressLine line(streams.err, streams.err_is_terminal, "files");
  job.progress = [&line](const FetchProgress& p) { line.ShowText(FetchProgressText(p, line.Seconds())); };
  StreamNotices notices(streams.err);
  const FetchSummary summary = FetchStationFiles(job, notices);
  // The callback refers to the local progress line, so it is cleared before that line goes out of
  // scope; the job belongs to the caller and lives longer.
  job.progress = nullptr;
  for (const std::string& text : FetchSummaryLines(job, summary)) streams.out << text << '\n';
  // The summary is printed first, so the user still sees what happened to the files when the run
  // then ends in a failure.
  const std::string failure = FetchFailure(job, summary);
  if (!failure.empty()) Fail(failure);
}

// Binds the options both servers share to the fields of `o`. The parser keeps references to them
// and fills them later, so `o` must stay alive until parsing is over. `variable` and `server`
// serve the help text here; the lookup itself happens when the action runs.
CLI::App* AddCommonOptions(CLI::App& fetch, const char* name, const char* description, FetchOptions& o,
                           const char* variable, const char* server) {
  CLI::App* command = fetch.add_subcommand(name, description);
  command->add_option("stations", o.stations, "station numbers")->required();
  command->add_option("-d,--folder", o.folder, "each station's files go into FOLDER/STATION/ (default: here)");
  command->add_option("--base-url", o.base_url,
                      std::string("scheme and host of the server, for a mirror or a test server (default: ") +
                          variable + " when set, else " + server + "); the server's own paths follow it");
  return command;
}

}  // namespace

std::string FetchProgressText(const FetchProgress& p, double seconds) {
  constexpr int kWidth = 20;
  // Finished files give the base fraction, and the file under way adds its own share of one file.
  // With 3 of 12 files done and half of the fourth, done is 0.25 + 0.5 / 12 = 0.29, which fills 5
  // of the 20 cells. A total of zero leaves the bar empty instead of dividing by it.
  double done = p.files_total > 0 ? static_cast<double>(p.files_done) / p.files_total : 0.0;
  if (p.file_total > 0 && p.files_total > 0) {
    done += static_cast<double>(p.file_bytes) / static_cast<double>(p.file_total) / p.files_total;
  }
  // The clamp keeps both string lengths from going negative, for instance when more bytes arrive
  // than the stated total.
  const int filled = std::clamp(static_cast<int>(done * kWidth), 0, kWidth);
  std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] ";
  text += std::to_string(p.files_done) + "/" + std::to_string(p.files_total) + " files, " + ByteCountText(p.bytes);
  // No rate is shown until some time has passed, which also avoids a division by zero.
  if (seconds > 0.0) {
    text += ", " + ByteCountText(static_cast<std::int64_t>(static_cast<double>(p.bytes) / seconds)) + "/s";
  }
  return text + ", " + Printable(p.file);
}

std::string BaseUrl(const std::string& option, const char* variable, const char* fallback) {
  if (!option.empty()) return option;
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as not set, so the fallback is used.
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Parsing downloads nothing: each subcommand's callback stores a closure in `action`, to be run
// later with the streams. `action` is captured by reference and must outlive the parse.
void AddFetchCommand(CLI::App& parent, CommandAction& action) {
  CLI::App* fetch = parent.add_subcommand(
      "fetch", "download stations' data files from NDBC or CDIP, ready for quellan import");
  fetch->require_subcommand(1);

  // Shared ownership keeps the options alive after this function returns, since the callback and
  // the stored action each hold a copy of the pointer.
  auto n = std::make_shared<FetchOptions>();
  CLI::App* ndbc = AddCommonOptions(
      *fetch, "ndbc",
      "NDBC's spectral files of stations (density, alpha1, alpha2, r1, r2) and their standard meteorological "
      "file: historical {id}{w,d,i,j,k,h}{year}.txt.gz for a period, or the realtime files of the last 45 days. "
      "A file already there and unchanged on the server is not fetched again; a file NDBC does not have is "
      "named and the others still come.",
      *n, "QUELLAN_NDBC_URL", kNdbcBaseUrl);
  CLI::Option_group* ndbc_when = ndbc->add_option_group("period", "which files (exactly one)");
  ndbc_when->add_flag("--realtime", n->realtime, "the realtime files (the last 45 days)");
  // The check runs during parsing, so a malformed period is reported as a usage problem of this
  // option before the action exists.
  ndbc_when
      ->add_option("--year,--period", n->period,
                   "the historical files of a year (2019), of years (2018-2020), or of the years that two days "
                   "or hours touch (20190115-20190320)")
      ->check(CLI::Validator(PeriodProblem, "PERIOD"));
  // Exactly one of the two must be given, so a false realtime flag later implies that a period was
  // typed.
  ndbc_when->require_option(1);
  ndbc->callback([&action, n] {
    action = [n](CommandStreams& streams) {
      FetchJob job;
      job.server = "NDBC";
      job.folder = n->folder;
      const std::string base = BaseUrl(n->base_url, "QUELLAN_NDBC_URL", kNdbcBaseUrl);
      Period period;
      if (!n->realtime) {
        std::string problem;
        // The result is dereferenced without a test because the option's validator has already
        // accepted the same text.
        period = *ParsePeriod(n->period, problem);
      }
      // The whole list is built before RunFetch starts, so a bad station number at its end stops
      // the command before the first transfer.
      for (const std::string& station : n->stations) {
        if (const std::string problem = NdbcStationProblem(station); !problem.empty()) throw UsageError(problem);
        job.stations.push_back({station, n->realtime ? NdbcRealtimeFiles(base, station)
                                                     : NdbcHistoricalFiles(base, station, period.first_year,
                                                                           period.last_year)});
      }
      RunFetch(streams, job);
    };
  });

  auto c = std::make_shared<FetchOptions>();
  CLI::App* cdip = AddCommonOptions(
      *fetch, "cdip",
      "CDIP's netCDF file of stations: the whole history ({stn}p1_historic.nc, the default) or the realtime "
      "file ({stn}p1_rt.nc), over HTTP. A file already there and unchanged on the server is not fetched again.",
      *c, "QUELLAN_CDIP_URL", kCdipBaseUrl);
  CLI::Option_group* cdip_which = cdip->add_option_group("file", "which file (at most one)");
  cdip_which->add_flag("--historic", c->historic, "the station's whole history (the default)");
  cdip_which->add_flag("--realtime", c->realtime, "the station's realtime file");
  // Giving neither flag is allowed: realtime then stays false, which selects the historic file
  // just as --historic does.
  cdip_which->require_option(0, 1);
  cdip->callback([&action, c] {
    action = [c](CommandStreams& streams) {
      FetchJob job;
      job.server = "CDIP";
      job.folder = c->folder;
      const std::string base = BaseUrl(c->base_url, "QUELLAN_CDIP_URL", kCdipBaseUrl);
      for (const std::string& station : c->stations) {
        if (const std::string problem = CdipStationProblem(station); !problem.empty()) throw UsageError(problem);
        // Each station has a single file here, so the list holds one element.
        job.stations.push_back({station, {CdipStationFile(base, station, c->realtime)}});
      }
      RunFetch(streams, job);
    };
  });
}

}  // namespace quellan
