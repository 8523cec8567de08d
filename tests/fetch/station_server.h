#pragma once
// The tests' own NDBC and CDIP server (station_server.py) on 127.0.0.1: started
// on a folder laid out as the servers' paths, stopped when the object goes. No
// test reaches any other address: every URL the tests give is this server's,
// and proxies are switched off for the runs they start.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quellan::test {

/// One request the server answered.
struct ServedRequest {
  std::string method;
  std::string path;
  std::string query;  // percent-decoded
  int status = 0;
  long bytes = 0;     // body bytes sent
  std::string range;  // the request's Range header
};

class StationServer {
 public:
  /// Serves the files below `root`.
  explicit StationServer(std::filesystem::path root);
  ~StationServer();
  StationServer(const StationServer&) = delete;
  StationServer& operator=(const StationServer&) = delete;

  /// http://127.0.0.1:PORT
  [[nodiscard]] const std::string& url() const { return url_; }

  /// The requests answered since the last call (or the start), in order.
  [[nodiscard]] std::vector<ServedRequest> TakeRequests();

  /// The next `count` requests of `path` get `status`.
  void FailNext(const std::string& path, int status, int count);
  /// Every request of `path` gets the whole file's headers and only `bytes` of it
  /// (with `once`, only the first request).
  void CutAfter(const std::string& path, int bytes, bool once = false);
  /// No more faults.
  void ClearFaults();

 private:
  std::filesystem::path folder_;
  std::filesystem::path faults_;
  std::filesystem::path log_;
  std::size_t log_read_ = 0;
  std::string url_;
  pid_t pid_ = -1;
};

/// Copies `source` to `root`/`relative`, making its folders.
void Serve(const std::filesystem::path& root, const std::string& relative, const std::filesystem::path& source);

/// Writes `text` as `root`/`relative`, making its folders.
void ServeText(const std::filesystem::path& root, const std::string& relative, const std::string& text);

}  // namespace quellan::test
