#pragma once
// The progress line of a transfer: a bar, the files, the bytes and the rate.

#include <string>

#include "fetch/fetch_stations.h"

namespace quellan {

/// `[########............] 3/12 files, 1.2 MB, 340 kB/s, 41010/41010d2019.txt.gz`.
[[nodiscard]] std::string FetchProgressText(const FetchProgress& progress, double seconds);

/// The server's base URL: `option` when given, else the environment variable `variable`, else `fallback`.
[[nodiscard]] std::string BaseUrl(const std::string& option, const char* variable, const char* fallback);

}  // namespace quellan
