// `quellan import cdip`: a CDIP netCDF wave file to the gauge file that menu item 2
// (or `quellan cdip`) converts.

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/fetch_progress_text.h"
#include "app/progress_line.h"
#include "core/notices.h"
#include "fetch/http_cache.h"
#include "fetch/http_download.h"
#include "fetch/station_files.h"
#include "importers/cdip_import.h"

namespace quellan {
namespace {

// "" when `text` is an hour yyyymmddhh (month 1-12, day 1-31, hour 0-23), else why not.
std::string HourStampProblem(const std::string& text) {
  // Length and digits are checked first, so every substr below yields exactly two digits and
  // std::stoi cannot throw.
  const bool digits = text.size() == 10 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "\"" + text + "\" is not yyyymmddhh (ten digits)";
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  const int hour = std::stoi(text.substr(8, 2));
  // The hour needs only an upper bound because a minus sign has already been refused. For example,
  // 1995133100 gives month 13 and is refused, while 1995123123 passes.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23) {
    return "\"" + text + "\" is not yyyymmddhh (month 01-12, day 01-31, hour 00-23)";
  }
  return "";
}

// "" when `text` is an existing file or an http(s) URL, else why not.
std::string InputProblem(const std::string& text) {
  if (IsHttpUrl(text)) return "";
  return CLI::ExistingFile(text);
}

// An OPeNDAP URL is opened by the netCDF library itself; any other is a file to download.
bool IsOpendapUrl(const std::string& url) { return url.find("/dodsC/") != std::string::npos; }

// The file of a plain HTTP URL in the cache: fetched when it is not there or changed on the server.
std::string CachedCopy(const std::string& url, const std::string& cache, CommandStreams& streams) {
  const std::string path = CachePath(cache, url);
  ProgressLine line(streams.err, streams.err_is_terminal, "bytes");
  const TransferSink on_transfer = [&line, &path](const TransferProgress& t) {
    line.ShowText(FetchProgressText({0, 1, t.bytes, t.bytes, t.total, path}, line.Seconds()));
  };
  const DownloadResult result = Download(url, path, {}, on_transfer);
  switch (result.outcome) {
    case DownloadOutcome::kFetched:
      streams.err << Printable(url) << ": fetched into the cache, " << Printable(path) << " ("
                  << ByteCountText(result.bytes) << ")\n";
      break;
    case DownloadOutcome::kUnchanged:
      streams.err << Printable(url) << ": unchanged on the server, read from the cache, " << Printable(path) << '\n';
      break;
    case DownloadOutcome::kMissing:
      Fail(url + ": the server has no such file (HTTP " + std::to_string(result.http_status) + ")");
    case DownloadOutcome::kFailed:
      Fail(result.problem);
  }
  return path;
}

struct ImportCdipOptions {
  std::string cache;           // the folder of downloaded files
  std::string input;           // the CDIP netCDF file
  std::string output;          // the gauge file
  long long start = 0;         // yyyymmddhh
  long long end = 9999123123;  // yyyymmddhh
};

}  // namespace

void AddImportCdipCommand(CLI::App& import, CommandAction& action) {
  auto o = std::make_shared<ImportCdipOptions>();
  CLI::App* command = import.add_subcommand(
      "cdip",
      "a CDIP netCDF wave file of one station ({stn}p1_d{NN}.nc, {stn}p1_historic.nc, {stn}p1_rt.nc; classic or "
      "netCDF-4) to the gauge file of 74-line blocks that menu item 2 (or quellan cdip) converts. Keeps the "
      "records of waveFlagPrimary 1; a flagged or missing band is written as zero. A 64-band file is written "
      "band for band, a 100-band file spread onto the 64 bands by the overlap of their bounds.");
  const CLI::Validator hour_stamp(HourStampProblem, "yyyymmddhh");
  command
      ->add_option("input", o->input,
                   "the CDIP netCDF file, or its URL: an OPeNDAP URL (.../thredds/dodsC/...) is read over the "
                   "network, only the window's records; any other http(s) URL (.../thredds/fileServer/...) is "
                   "downloaded into the cache and read there (a second import of an unchanged file transfers "
                   "nothing)")
      ->required()
      ->check(CLI::Validator(InputProblem, "FILE|URL"));
  command->add_option("--cache", o->cache,
                      "the folder of downloaded files (default: QUELLAN_CACHE, else $XDG_CACHE_HOME/quellan, else "
                      "~/.cache/quellan)");
  command->add_option("-o,--output", o->output, "the gauge file to write (written whole or not at all)")
      ->required();
  command
      ->add_option("--start", o->start,
                   "first hour kept, yyyymmddhh or yymmddhh (a year below 50 is 20yy) UTC, compared with the records' sample starts (the converter files "
                   "a record under the rounded hour of its sample start: a sample starting at 23:30 counts as hour "
                   "24 there); default: from the first record")
      ->check(hour_stamp)
      ->transform(TimeStampForm(StampYears::kFourDigits));
  command
      ->add_option("--end", o->end,
                   "last hour kept, yyyymmddhh or yymmddhh UTC, all of it: sample starts up to hh:59")
      ->check(hour_stamp)
      ->transform(TimeStampForm(StampYears::kFourDigits));
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      if (o->start > o->end) {
        throw UsageError("--start " + std::to_string(o->start) + " is after --end " + std::to_string(o->end));
      }
      CdipImportJob job;
      job.input = o->input;
      if (IsHttpUrl(o->input)) {
        // The gauge file names the file as a local import of it would, so that both give the same bytes.
        job.source_name = UrlFileName(o->input);
        if (!IsOpendapUrl(o->input)) job.input = CachedCopy(o->input, CacheFolder(o->cache), streams);
      }
      job.output = o->output;
      job.start = o->start;
      job.end = o->end;
      ProgressLine progress(streams.err, streams.err_is_terminal, "records looked at");
      job.progress = [&progress](std::size_t done, std::size_t total) {
        progress.Show({static_cast<long>(done), total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0});
      };
      StreamNotices notices(streams.err);
      CdipImportSummary summary = ImportCdip(job, notices);
      summary.input = o->input;
      for (const std::string& line : CdipImportSummaryLines(summary)) streams.out << line << '\n';
    };
  });
}

}  // namespace quellan
