#pragma once
// `quellan fetch`: the files of a list of stations, each into FOLDER/STATION/,
// one after the other. A file the server lacks is told as a notice and the
// others still come; a file that cannot be fetched is counted as failed and the
// others still come too.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/notices.h"
#include "fetch/http_download.h"
#include "fetch/station_files.h"

namespace quellan {

/// How far a fetch has come, for a progress line.
struct FetchProgress {
  int files_done = 0;          // files finished (fetched, unchanged, missing or failed)
  int files_total = 0;         // files asked for
  std::int64_t bytes = 0;      // bytes transferred so far, the file in progress included
  std::int64_t file_bytes = 0; // of the file in progress
  std::int64_t file_total = 0; // its length, 0 when unknown
  std::string file;            // the file in progress
};

using FetchProgressSink = std::function<void(const FetchProgress&)>;

/// The files of one station.
struct StationRequest {
  std::string station;             // as the user gave it
  std::vector<StationFile> files;  // where they are and what they are called
};

struct FetchJob {
  std::string server;                    // "NDBC" or "CDIP", for messages
  std::vector<StationRequest> stations;  // in order
  std::string folder = ".";              // each station's files go into folder/station/
  DownloadSettings settings;
  FetchProgressSink progress;            // may be empty
};

struct FetchedFile {
  std::string station;
  StationFile file;
  std::string path;  // where it is (or would be)
  DownloadResult result;
};

struct FetchSummary {
  std::vector<FetchedFile> files;   // in the order asked
  std::vector<std::string> empty;   // stations of which the server has none of the files asked
  [[nodiscard]] int Count(DownloadOutcome outcome) const;
  [[nodiscard]] std::int64_t Bytes() const;
};

/// Runs the fetch; never throws for what the network does (the summary holds
/// it). A folder that cannot be created ends the run (FatalError).
[[nodiscard]] FetchSummary FetchStationFiles(const FetchJob& job, NoticeSink& notices);

/// One line a station for standard output: `41010: 5 fetched (1.2 MB), 1 unchanged, 0 missing in ./41010`.
[[nodiscard]] std::vector<std::string> FetchSummaryLines(const FetchJob& job, const FetchSummary& summary);

/// The line of a failed fetch, or "" when nothing failed: files that could not be
/// fetched, and stations of which the server has none of the files asked.
[[nodiscard]] std::string FetchFailure(const FetchJob& job, const FetchSummary& summary);

/// 1.2 MB, 340 kB, 12 B.
[[nodiscard]] std::string ByteCountText(std::int64_t bytes);

}  // namespace quellan
