#pragma once
// Where downloaded files are kept between runs: CACHE/HOST/PATH of their URL, so
// that a second import of the same URL asks the server only whether it changed.

#include <string>

namespace quellan {

/// `option` when given, else QUELLAN_CACHE, else $XDG_CACHE_HOME/quellan, else
/// $HOME/.cache/quellan. Ends the run (FatalError) when none can be found.
[[nodiscard]] std::string CacheFolder(const std::string& option);

/// The path of `url`'s file below `cache` (its folders created): CACHE/host[_port]/path.
/// A URL whose path climbs out (a ".." segment) or names no file ends the run.
[[nodiscard]] std::string CachePath(const std::string& cache, const std::string& url);

}  // namespace quellan
