/*
 * Fetches one URL into one file over libcurl, with retries, resumed transfers and conditional
 * requests. Download writes to a temporary file beside the target and renames it into place when
 * the answer is complete, so a failed transfer leaves the target as it was. One Transfer record
 * links the parts: OnHeader fills it from the response headers, OnBody uses these to place or
 * refuse the body, and Download reads it after each attempt to choose between finishing, resuming
 * and starting again. A small companion file keeps the validators that let the next run ask
 * whether the file changed.
 */
#include "fetch/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "core/output_file.h"

#ifndef QUELLAN_VERSION
#define QUELLAN_VERSION "unknown"
#endif

namespace quellan {
namespace {

namespace fs = std::filesystem;

// What a server said of a file, kept beside it to ask next time whether it changed.
struct Validators {
  std::string url;
  std::string etag;
  std::string last_modified;
  // Stays -1 when the companion has no size line, which LoadValidators rejects.
  std::int64_t size = -1;
};

// "data/a.txt" has its companion at "data/.a.txt.fetched".
std::string CompanionName(const std::string& path) {
  const fs::path p(path);
  std::string name = ".";
  name += p.filename().string();
  name += ".fetched";
  return (p.parent_path() / name).string();
}

// Gives -1 for a path that is absent or not a regular file, which can never equal a recorded size.
std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

// The validators of the file there, when it is still the file they describe.
std::optional<Validators> LoadValidators(const std::string& url, const std::string& path) {
  std::ifstream in(CompanionName(path));
  if (!in) return std::nullopt;
  Validators v;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string key = line.substr(0, tab);
    const std::string value = line.substr(tab + 1);
    if (key == "url") v.url = value;
    if (key == "etag") v.etag = value;
    if (key == "last-modified") v.last_modified = value;
    if (key == "size") v.size = std::atoll(value.c_str());
  }
  // The size ties the companion to the file: one that was deleted, cut or edited to another length
  // is fetched anew instead of being reported as unchanged.
  if (v.url != url || v.size < 0 || FileSize(path) != v.size) return std::nullopt;
  // With neither validator there is nothing to make a request conditional on.
  if (v.etag.empty() && v.last_modified.empty()) return std::nullopt;
  return v;
}

// Best effort: without its companion a file is only fetched again next time.
void SaveValidators(const std::string& path, const Validators& v) {
  const std::string companion = CompanionName(path);
  // Written under another name and renamed, so that the companion's own name does not show a
  // half-written state.
  const std::string temporary = companion + ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "url\t" << v.url << "\netag\t" << v.etag << "\nlast-modified\t" << v.last_modified << "\nsize\t"
        << v.size << '\n';
    if (!out) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), companion.c_str()) != 0) std::remove(temporary.c_str());
}

// Folds the case of `text` alone, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (a != prefix[i]) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  int fd = -1;                    // the temporary file
  std::int64_t written = 0;       // bytes in it
  std::int64_t response_base = 0; // where the current response's body starts in the file
  bool body_checked = false;      // the current response's status was looked at
  bool keep_body = false;         // the current response's body goes to the file
  bool restart_whole = false;     // a range answer did not continue where the file ends
  int write_error = 0;            // errno of a failed write
  // From the current response's headers.
  std::string etag;
  std::string last_modified;
  std::int64_t content_length = -1;
  std::int64_t range_start = -1;  // of a 206 answer
  bool accepts_ranges = false;
  CURL* curl = nullptr;
  const TransferSink* progress = nullptr;
};

// Called by libcurl for each header line. Returning the full length tells it to go on; lines not
// known here are passed over.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (StartsWithNoCase(line, "http/")) {  // a new response (after a redirect or a 100 Continue)
    t.etag.clear();
    t.last_modified.clear();
    t.content_length = -1;
    t.range_start = -1;
    t.accepts_ranges = false;
    t.body_checked = false;
  } else if (StartsWithNoCase(line, "etag:")) {
    t.etag = Trimmed(line.substr(5));
  } else if (StartsWithNoCase(line, "last-modified:")) {
    t.last_modified = Trimmed(line.substr(14));
  } else if (StartsWithNoCase(line, "content-length:")) {
    t.content_length = std::atoll(std::string(Trimmed(line.substr(15))).c_str());
  } else if (StartsWithNoCase(line, "accept-ranges:")) {
    t.accepts_ranges = Trimmed(line.substr(14)) == "bytes";
  } else if (StartsWithNoCase(line, "content-range:")) {
    const std::string value(Trimmed(line.substr(14)));  // bytes START-END/LENGTH
    // "bytes 400-999/1000" gives 400, as the number ends at the dash. Other units leave -1, which
    // OnBody refuses for a 206 answer.
    if (value.rfind("bytes ", 0) == 0) t.range_start = std::atoll(value.c_str() + 6);
  }
  return size * count;
}

// Empties the temporary file. The offset must go back as well as the length, or the next write
// would leave a hole of zeros at the front.
bool Rewind(Transfer& t) {
  if (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) != 0) {
    t.write_error = errno;
    return false;
  }
  t.written = 0;
  return true;
}

// Appends a piece of the body to the temporary file. The first piece of a response settles whether
// the body is wanted and where it begins. Returning 0 makes libcurl end the transfer with a write
// error; write_error or restart_whole then tells Download why.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!t.body_checked) {
    t.body_checked = true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    t.keep_body = status == 200 || status == 206;
    if (status == 200 && t.written > 0 && !Rewind(t)) return 0;  // the server sent the whole file again
    // With 400 bytes in the file, a part that starts anywhere but at 400 would leave a gap or
    // repeat data, so it is refused and the file begun again.
    if (status == 206 && t.range_start != t.written) {
      t.restart_whole = true;
      return 0;
    }
    // Taken after a possible Rewind: 0 for a whole file, the length already held for a continued
    // one.
    t.response_base = t.written;
  }
  // Claimed as taken, so that the transfer ends normally and Download can judge the status.
  if (!t.keep_body) return bytes;  // an error page: not the file
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(t.fd, data + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.write_error = errno;
      return 0;
    }
    // A write may take less than it was given; the loop goes on with the rest.
    done += static_cast<std::size_t>(n);
  }
  t.written += static_cast<std::int64_t>(bytes);
  return bytes;
}

// libcurl counts the current response alone, so the part already held is added: with 400 bytes
// held, 100 of 600 is told as 500 of 1000. An unknown length stays 0. Returning 0 lets the
// transfer go on.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.progress != nullptr && *t.progress && t.keep_body) {
    const std::int64_t base = t.response_base;
    (*t.progress)({base + static_cast<std::int64_t>(now), total > 0 ? base + static_cast<std::int64_t>(total) : 0});
  }
  return 0;
}

// Errors that another try may get past. A write error is not among them, so a refused range is
// retried through restart_whole.
bool IsTransientCurlError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_COULDNT_RESOLVE_HOST:
      return true;
    default:
      return false;
  }
}

bool IsTransientStatus(long status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHandle {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  // libcurl does not take over the header list, so it is freed here along with the handle.
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

// A unique temporary file in the target's folder, never equal to anything already there.
int CreateTemporary(const std::string& path, std::string& temporary) {
  std::string pattern = path + ".part-XXXXXX";
  // mkstemp fills in the name in place and creates the file for its owner alone, hence the wider
  // mode set below.
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) {
    ::fchmod(fd, 0644);
    temporary = pattern;
  }
  return fd;
}

// Works on a copy of the result, so the attempts, status and byte count gathered so far stay in
// it.
DownloadResult Failed(DownloadResult result, std::string problem) {
  result.outcome = DownloadOutcome::kFailed;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

bool IsHttpUrl(const std::string& text) { return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://"); }

DownloadResult Download(const std::string& url, const std::string& path, const DownloadSettings& settings,
                        const TransferSink& progress) {
  InitialiseCurlOnce();
  DownloadResult result;
  struct stat target {};
  // lstat does not follow links, so a symbolic link at the target is refused too; the rename would
  // replace the link itself.
  if (::lstat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    return Failed(result, path + " exists and is not a regular file: not replaced by " + url);
  }
  const std::optional<Validators> known = LoadValidators(url, path);

  std::string temporary;
  Transfer t;
  t.fd = CreateTemporary(path, temporary);
  if (t.fd < 0) return Failed(result, "cannot create a file beside " + path + ": " + std::strerror(errno));
  struct RemoveTemporary {
    Transfer& t;
    std::string& name;
    // A descriptor of -1 and an empty name mean there is nothing left to clean up; the success
    // path sets both.
    ~RemoveTemporary() {
      if (t.fd >= 0) ::close(t.fd);
      if (!name.empty()) ::unlink(name.c_str());
    }
  } remove_temporary{t, temporary};
  const RemovedOnInterrupt removed_on_interrupt(temporary, path);

  CurlHandle handle;
  if (handle.curl == nullptr) return Failed(result, url + ": cannot start libcurl");
  CURL* curl = handle.curl;
  t.curl = curl;
  t.progress = &progress;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which does not go well with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "quellan/" QUELLAN_VERSION);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_seconds);
  // No limit is set on the whole transfer, so large files may take long; one slower than a byte a
  // second for stall_seconds ends as a timeout, which is retried.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.stall_seconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Progress is off by default in libcurl, and OnProgress would not be called without this.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  std::string resume_validator;  // the ETag or Last-Modified of the part in the file
  int delay_ms = settings.first_retry_delay_ms;
  for (int attempt = 1; attempt <= settings.attempts; ++attempt) {
    if (attempt > 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      // A first delay of 500 ms gives waits of 500, 1000 and 2000 ms.
      delay_ms *= 2;
    }
    curl_slist_free_all(handle.headers);
    handle.headers = nullptr;
    // Asked only while no part is held: a continued transfer needs the rest of the file, not an
    // answer about the old one.
    const bool conditional = known && t.written == 0;
    if (conditional && !known->etag.empty()) {
      handle.headers = curl_slist_append(handle.headers, ("If-None-Match: " + known->etag).c_str());
    }
    if (conditional && !known->last_modified.empty()) {
      handle.headers = curl_slist_append(handle.headers, ("If-Modified-Since: " + known->last_modified).c_str());
    }
    if (t.written > 0) {
      handle.headers = curl_slist_append(handle.headers, ("Range: bytes=" + std::to_string(t.written) + "-").c_str());
      // If the file is still the same the server sends the rest as a 206, otherwise the whole as a
      // 200, for which OnBody empties the file first.
      handle.headers = curl_slist_append(handle.headers, ("If-Range: " + resume_validator).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
    error_text[0] = '\0';
    t.body_checked = false;
    t.keep_body = false;
    t.restart_whole = false;
    const std::int64_t before = t.written;
    const CURLcode code = curl_easy_perform(curl);
    result.attempts = attempt;
    result.http_status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.http_status);
    // A part that grows from 400 to 1000 bytes adds 600. A restarted file may end up shorter than
    // before, which must not lower the count.
    if (t.written > before) result.bytes += t.written - before;
    const long status = result.http_status;

    // Looked at before the curl code, which would give the same event as a general write error
    // without its cause.
    if (t.write_error != 0) return Failed(result, "cannot write " + temporary + ": " + std::strerror(t.write_error));
    if (code == CURLE_OK) {
      // A 304 is accepted just when validators were sent; otherwise it falls through to the HTTP
      // failure below.
      if (status == 304 && conditional) {
        result.outcome = DownloadOutcome::kUnchanged;
        return result;
      }
      if (status == 404 || status == 410) {
        result.outcome = DownloadOutcome::kMissing;
        return result;
      }
      if (status == 200 || status == 206) {
        // For a resumed file the declared length covers the rest alone: 400 held and 600 announced
        // must make 1000. Without a Content-Length the check is skipped.
        if (t.content_length >= 0 && t.written != t.response_base + t.content_length) {
          return Failed(result, url + ": the server's answer ended after " + std::to_string(t.written) + " bytes");
        }
        // The data goes to disk before the rename, so that the target's name does not come to
        // stand for contents not yet stored.
        if (::fsync(t.fd) != 0 || ::close(t.fd) != 0) {
          t.fd = -1;
          return Failed(result, "cannot write " + temporary + ": " + std::strerror(errno));
        }
        t.fd = -1;
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
          return Failed(result, "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno));
        }
        temporary.clear();
        // Follows the rename, so that the companion describes the file now at `path`.
        SaveValidators(path, {url, t.etag, t.last_modified, t.written});
        result.outcome = DownloadOutcome::kFetched;
        return result;
      }
      // The error page was not kept, so a part from an earlier attempt is still there to resume
      // from.
      if (IsTransientStatus(status) && attempt < settings.attempts) continue;
      return Failed(result, url + ": HTTP " + std::to_string(status) + (attempt > 1 ? " after " + std::to_string(attempt) + " tries" : ""));
    }
    const std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    // A range refused by OnBody arrives as a write error, not a transient one, so restart_whole
    // has to be asked for separately.
    if (!IsTransientCurlError(code) && !t.restart_whole) return Failed(result, url + ": " + reason);
    if (attempt == settings.attempts) {
      return Failed(result, url + ": " + reason + " (" + std::to_string(attempt) + " tries)");
    }
    // A cut transfer goes on from where it stopped when the server can say the
    // file is still the same one; otherwise it starts again.
    const std::string validator = !t.etag.empty() ? t.etag : t.last_modified;
    // The part is given up when the server takes no ranges, offers no validator, or names another
    // one than the part began with, since old and new contents would otherwise be joined.
    if (t.restart_whole || !t.accepts_ranges || validator.empty() || (!resume_validator.empty() && validator != resume_validator)) {
      if (!Rewind(t)) return Failed(result, "cannot write " + temporary + ": " + std::strerror(t.write_error));
      resume_validator.clear();
    } else {
      resume_validator = validator;
    }
  }
  // Reached when settings.attempts is below 1, as the last attempt returns from within the loop.
  return Failed(result, url + ": no answer");
}

}  // namespace quellan
