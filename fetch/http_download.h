#pragma once
// One file over HTTP(S) with libcurl, written the safe way: under a unique
// temporary name in the target's folder, renamed over the target only once the
// whole body has come; removed on every failure, so that a cut transfer never
// leaves a file that looks whole.
//
// A file fetched before keeps its server's validators (ETag, Last-Modified and
// its size) in a hidden companion `.NAME.fetched` beside it. The next fetch of
// the same URL asks the server with If-None-Match / If-Modified-Since, and a
// "304 Not Modified" transfers nothing; a local file whose size no longer
// matches is fetched again whole. Timeouts, cut transfers, 408, 429 and 5xx
// answers are tried again after 0.5, 1 and 2 s; a cut transfer resumes where it
// stopped (Range with If-Range) when the server offers byte ranges.

#include <cstdint>
#include <functional>
#include <string>

namespace quellan {

/// How far the transfer of one file has come.
struct TransferProgress {
  std::int64_t bytes = 0;  // bytes of the body received so far (this file)
  std::int64_t total = 0;  // the body's length, 0 when the server does not say
};

/// Told during a transfer, a few times a second at most; empty: nobody asks.
using TransferSink = std::function<void(const TransferProgress&)>;

enum class DownloadOutcome {
  kFetched,    // the file was written (or written again)
  kUnchanged,  // the file there is the server's: nothing transferred
  kMissing,    // the server has no such file (404 or 410)
  kFailed,     // the transfer failed; the file there, if any, is as it was
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::kFailed;
  std::int64_t bytes = 0;   // body bytes transferred, resumed parts included
  long http_status = 0;     // the last answer's status, 0 when there was none
  int attempts = 0;         // requests made
  std::string problem;      // kFailed: why, one line naming the URL
};

struct DownloadSettings {
  int attempts = 4;                  // requests at most, the first included
  long connect_timeout_seconds = 30; // to open the connection
  long stall_seconds = 60;           // a transfer that moves no byte for this long is cut
  int first_retry_delay_ms = 500;    // doubled after every failed attempt
};

/// Fetches `url` into `path` (its folder must exist). Never throws for what the
/// network or the server does: the outcome says it.
[[nodiscard]] DownloadResult Download(const std::string& url, const std::string& path,
                                      const DownloadSettings& settings = {}, const TransferSink& progress = {});

/// True when `text` is an http:// or https:// URL.
[[nodiscard]] bool IsHttpUrl(const std::string& text);

}  // namespace quellan
