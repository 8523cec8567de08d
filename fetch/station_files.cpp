/*
 * Builds the names and URLs of a station's files from a base address, a station id and, for the
 * historical ones, a range of years; it does no network work and keeps no state. Ids are checked
 * separately: the two Problem functions return an empty string or a message, and the functions
 * that build URLs put the id in without checking it. The NDBC lists both walk one table of kinds,
 * so their files come in the same order.
 */
#include "fetch/station_files.h"

#include <cctype>

namespace quellan {
namespace {

// Works on its own copy. The cast to unsigned char matters because tolower is undefined for a
// negative char.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// NDBC's kinds of historical file: its folder, its letter, and what it holds.
struct NdbcKind {
  const char* folder;
  const char* letter;
  const char* realtime_suffix;
  const char* what;
};

// The row order is the order of both NDBC lists. A row added here adds one file to every
// historical year and one to the realtime list.
constexpr NdbcKind kNdbcKinds[] = {
    {"swden", "w", "data_spec", "density"},
    {"swdir", "d", "swdir", "alpha1"},
    {"swdir2", "i", "swdir2", "alpha2"},
    {"swr1", "j", "swr1", "r1"},
    {"swr2", "k", "swr2", "r2"},
    {"stdmet", "h", "txt", "meteorological"},
};

}  // namespace

std::string NdbcStationProblem(const std::string& station) {
  // The length decides first and each character can only turn the answer to false, so an empty id
  // is refused although the loop never runs.
  bool alphanumeric = station.size() == 5;
  for (char c : station) alphanumeric = alphanumeric && std::isalnum(static_cast<unsigned char>(c)) != 0;
  if (alphanumeric) return "";
  return "\"" + station + "\" is not an NDBC station (five letters or digits, such as 41010 or sisw1)";
}

std::string CdipStationProblem(const std::string& station) {
  bool digits = station.size() == 3;
  for (char c : station) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (digits) return "";
  return "\"" + station + "\" is not a CDIP station (three digits, such as 028)";
}

// Strips every slash at the end, so a base ending in "ndbc//" ends in "ndbc" and the paths
// appended later start with exactly one slash.
std::string WithoutTrailingSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::vector<StationFile> NdbcHistoricalFiles(const std::string& base, const std::string& station, int first,
                                             int last) {
  const std::string root = WithoutTrailingSlash(base) + "/data/historical/";
  const std::string id = Lower(station);
  std::vector<StationFile> files;
  // Both ends of the range are included, and a first year after the last gives an empty list.
  // Station SISW1 in 2019 starts with swden/sisw1w2019.txt.gz.
  for (int year = first; year <= last; ++year) {
    for (const NdbcKind& kind : kNdbcKinds) {
      const std::string name = id + kind.letter + std::to_string(year) + ".txt.gz";
      files.push_back({root + kind.folder + "/" + name, name, std::to_string(year) + " " + kind.what, year});
    }
  }
  return files;
}

std::vector<StationFile> NdbcRealtimeFiles(const std::string& base, const std::string& station) {
  const std::string root = WithoutTrailingSlash(base) + "/data/realtime2/";
  const std::string id = Upper(station);
  std::vector<StationFile> files;
  for (const NdbcKind& kind : kNdbcKinds) {
    const std::string name = id + "." + kind.realtime_suffix;
    files.push_back({root + name, name, std::string("realtime ") + kind.what, 0});
  }
  return files;
}

StationFile CdipStationFile(const std::string& base, const std::string& station, bool realtime) {
  const std::string root = WithoutTrailingSlash(base) + "/thredds/fileServer/cdip/";
  if (realtime) {
    const std::string name = station + "p1_rt.nc";
    return {root + "realtime/" + name, name, "realtime netCDF", 0};
  }
  const std::string name = station + "p1_historic.nc";
  return {root + "archive/" + station + "p1/" + name, name, "historic netCDF", 0};
}

std::string UrlFileName(const std::string& url) {
  // The query and fragment go first because they may hold slashes: "a/b.nc?x=c/d" gives "b.nc",
  // not "d". A path ending in a slash gives an empty name.
  std::string path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace quellan
