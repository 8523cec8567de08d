#pragma once
// Where NDBC and CDIP keep a station's files, and the names they give them.
//
// NDBC historical (station in lower case):
//   {base}/data/historical/{swden,swdir,swdir2,swr1,swr2,stdmet}/{id}{w,d,i,j,k,h}{year}.txt.gz
// NDBC realtime, the last 45 days (station in upper case):
//   {base}/data/realtime2/{ID}.{data_spec,swdir,swdir2,swr1,swr2,txt}
// CDIP, one station's whole history or its realtime file, over plain HTTP:
//   {base}/thredds/fileServer/cdip/archive/{stn}p1/{stn}p1_historic.nc
//   {base}/thredds/fileServer/cdip/realtime/{stn}p1_rt.nc
// and the same paths under /thredds/dodsC/ for OPeNDAP.
// {base} is the scheme and host (https://www.ndbc.noaa.gov, https://thredds.cdip.ucsd.edu),
// or a mirror's, with a path of its own if it has one.

#include <optional>
#include <string>
#include <vector>

namespace quellan {

inline constexpr const char* kNdbcBaseUrl = "https://www.ndbc.noaa.gov";
inline constexpr const char* kCdipBaseUrl = "https://thredds.cdip.ucsd.edu";

/// One file of a station on its server.
struct StationFile {
  std::string url;   // where the server has it
  std::string name;  // the file name it is saved under (the server's own)
  std::string what;  // for messages: "2019 density", "realtime r2", "historic netCDF"
  int year = 0;      // historical NDBC files: the year; else 0
};

/// "" when `station` is an NDBC station (five letters or digits), else why not.
[[nodiscard]] std::string NdbcStationProblem(const std::string& station);

/// "" when `station` is a CDIP station (three digits), else why not.
[[nodiscard]] std::string CdipStationProblem(const std::string& station);

/// The station's historical files of the years `first` to `last`: for each year the
/// density, α1, α2, r1, r2 and standard meteorological files, in that order.
[[nodiscard]] std::vector<StationFile> NdbcHistoricalFiles(const std::string& base, const std::string& station,
                                                           int first, int last);

/// The station's realtime files: density, α1, α2, r1, r2 and standard meteorological.
[[nodiscard]] std::vector<StationFile> NdbcRealtimeFiles(const std::string& base, const std::string& station);

/// The station's netCDF file of CDIP: its whole history, or the realtime file.
[[nodiscard]] StationFile CdipStationFile(const std::string& base, const std::string& station, bool realtime);

/// `base` without a trailing slash.
[[nodiscard]] std::string WithoutTrailingSlash(std::string base);

/// The last segment of a URL's path (before any query or fragment): the file's name.
[[nodiscard]] std::string UrlFileName(const std::string& url);

}  // namespace quellan
