/*
 * Downloads the files of a list of stations one after the other and puts what happened into words.
 * FetchStationFiles makes each station's folder, passes its files to Download, keeps one running
 * progress record for the caller's sink and collects the outcomes in a summary. Once a station's
 * files are through, NoticeMissing sets those the server lacks beside the years that were found.
 * FetchSummaryLines and FetchFailure then read the summary together with the job, so both need the
 * job that produced it.
 */
#include "fetch/fetch_stations.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/errors.h"

namespace quellan {
namespace {

namespace fs = std::filesystem;

// "density" of "2019 density": what a file holds, without its year.
std::string KindOf(const StationFile& file) {
  // A year of 0 marks a file whose text has no year in front, so a blank in it must not be taken
  // for the end of one.
  if (file.year == 0) return file.what;
  const std::size_t blank = file.what.find(' ');
  return blank == std::string::npos ? file.what : file.what.substr(blank + 1);
}

// Tells the files of one station that the server lacks, with the years of the
// same kind that it has, so that the user sees where the station's record begins.
void NoticeMissing(const FetchJob& job, const std::vector<FetchedFile>& station_files, NoticeSink& notices) {
  std::map<std::string, std::vector<int>> years_found;
  for (const FetchedFile& f : station_files) {
    if (f.file.year != 0 && f.result.outcome != DownloadOutcome::kMissing) years_found[KindOf(f.file)].push_back(f.file.year);
  }
  for (const FetchedFile& f : station_files) {
    if (f.result.outcome != DownloadOutcome::kMissing) continue;
    std::string line = job.server + " has no " + f.file.what + " file for " + f.station + " (" + f.file.url + ")";
    // Years are grouped by kind, so a missing "2019 density" is set beside the density years
    // found; with none found the notice ends after the URL.
    const auto found = years_found.find(KindOf(f.file));
    if (found != years_found.end()) {
      // Where the station's record of that kind begins or has its gaps, as far as this fetch saw.
      line += "; of the years asked for, it has the ";
      line += KindOf(f.file);
      line += " files of ";
      for (std::size_t i = 0; i < found->second.size(); ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(found->second[i]);
      }
    }
    notices.Notice(line);
  }
}

}  // namespace

int FetchSummary::Count(DownloadOutcome outcome) const {
  int n = 0;
  for (const FetchedFile& f : files) n += f.result.outcome == outcome ? 1 : 0;
  return n;
}

std::int64_t FetchSummary::Bytes() const {
  std::int64_t n = 0;
  for (const FetchedFile& f : files) n += f.result.bytes;
  return n;
}

std::string ByteCountText(std::int64_t bytes) {
  char text[32];
  // Units are powers of ten: 1234567 gives "1.2 MB", 340200 gives "340 kB".
  if (bytes >= 1000000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  }
  return text;
}

FetchSummary FetchStationFiles(const FetchJob& job, NoticeSink& notices) {
  FetchSummary summary;
  FetchProgress progress;
  // Counted before the first download, so that the sink has the full total from its first call.
  for (const StationRequest& request : job.stations) progress.files_total += static_cast<int>(request.files.size());
  std::int64_t bytes_before = 0;
  for (const StationRequest& request : job.stations) {
    const fs::path folder = fs::path(job.folder) / request.station;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) Fail("cannot create the folder " + folder.string() + ": " + error.message());
    // The summary keeps the files of all stations in one list; from this index on they are this
    // station's, which the slice below relies on.
    const std::size_t first = summary.files.size();
    for (const StationFile& file : request.files) {
      FetchedFile fetched{request.station, file, (folder / file.name).string(), {}};
      progress.file = fetched.path;
      progress.file_bytes = 0;
      progress.file_total = 0;
      if (job.progress) job.progress(progress);
      // The file's own count is added to that of the finished ones: with 500 bytes before it and
      // 200 in, the sink sees 700.
      const TransferSink on_transfer = [&](const TransferProgress& t) {
        progress.file_bytes = t.bytes;
        progress.file_total = t.total;
        progress.bytes = bytes_before + t.bytes;
        if (job.progress) job.progress(progress);
      };
      fetched.result = Download(file.url, fetched.path, job.settings, on_transfer);
      bytes_before += fetched.result.bytes;
      progress.bytes = bytes_before;
      ++progress.files_done;
      if (job.progress) job.progress(progress);
      if (fetched.result.outcome == DownloadOutcome::kFailed) notices.Notice(fetched.result.problem);
      summary.files.push_back(std::move(fetched));
    }
    const std::vector<FetchedFile> station_files(summary.files.begin() + static_cast<long>(first), summary.files.end());
    NoticeMissing(job, station_files, notices);
    bool any_there = false;
    // A failed file counts as there, so that a network failure is not told as a station the server
    // lacks.
    for (const FetchedFile& f : station_files) any_there = any_there || f.result.outcome != DownloadOutcome::kMissing;
    if (!any_there) summary.empty.push_back(request.station);
  }
  return summary;
}

std::vector<std::string> FetchSummaryLines(const FetchJob& job, const FetchSummary& summary) {
  std::vector<std::string> lines;
  for (const StationRequest& request : job.stations) {
    int counts[4] = {};
    std::int64_t bytes = 0;
    for (const FetchedFile& f : summary.files) {
      if (f.station != request.station) continue;
      // The outcome's numeric value is the index, so the texts below depend on the order fetched,
      // unchanged, missing, failed in DownloadOutcome.
      ++counts[static_cast<int>(f.result.outcome)];
      bytes += f.result.bytes;
    }
    std::string line = request.station + ": " + std::to_string(counts[0]) + " fetched (" + ByteCountText(bytes) +
                       "), " + std::to_string(counts[1]) + " unchanged, " + std::to_string(counts[2]) +
                       " missing on the server";
    if (counts[3] > 0) line += ", " + std::to_string(counts[3]) + " failed";
    lines.push_back(line + ", in " + (fs::path(job.folder) / request.station).string());
  }
  return lines;
}

std::string FetchFailure(const FetchJob& job, const FetchSummary& summary) {
  const int failed = summary.Count(DownloadOutcome::kFailed);
  std::string line;
  if (failed > 0) {
    line = std::to_string(failed) + (failed == 1 ? " file" : " files") + " could not be fetched";
    for (const FetchedFile& f : summary.files) {
      // The first problem stands for the rest here; FetchStationFiles has already given each one
      // as a notice.
      if (f.result.outcome != DownloadOutcome::kFailed) continue;
      line += " (" + f.result.problem + ")";
      break;
    }
  }
  for (const std::string& station : summary.empty) {
    if (!line.empty()) line += "; ";
    line += job.server + " has none of the files asked for of " + station;
  }
  return line;
}

}  // namespace quellan
