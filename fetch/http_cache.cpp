/*
 * Decides where a downloaded file lives on disk. CacheFolder picks the root from the option or the
 * environment, and CachePath turns a URL into a path below such a root and creates the folders, so
 * that a download can write there at once.
 */
#include "fetch/http_cache.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/errors.h"

namespace quellan {

std::string CacheFolder(const std::string& option) {
  if (!option.empty()) return option;
  for (const char* variable : {"QUELLAN_CACHE", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // The first letter tells the two variables apart: QUELLAN_CACHE is used as it stands, the
    // shared XDG folder gets a subfolder.
    return variable[0] == 'Q' ? std::string(value) : std::string(value) + "/quellan";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') Fail("no folder for downloaded files: set QUELLAN_CACHE or use --cache");
  return std::string(home) + "/.cache/quellan";
}

std::string CachePath(const std::string& cache, const std::string& url) {
  const std::size_t scheme = url.find("://");
  std::string rest = url.substr(scheme == std::string::npos ? 0 : scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  for (char& c : host) {
    if (c == ':' || c == '@') c = '_';
  }
  const std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
  std::filesystem::path relative(host);
  for (const auto& segment : std::filesystem::path(path)) {
    if (segment == ".." ) Fail(url + ": a URL whose path climbs out of its folders is not cached");
    // A root segment, as from "host//a", must be dropped: appending an absolute path with /= would
    // discard the host before it.
    if (segment.empty() || segment == "." || segment == "/") continue;
    relative /= segment;
  }
  if (path.empty() || path.back() == '/' || host.empty()) Fail(url + ": the URL names no file");
  const std::filesystem::path file = std::filesystem::path(cache) / relative;
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) Fail("cannot create the cache folder " + file.parent_path().string() + ": " + error.message());
  return file.string();
}

}  // namespace quellan
