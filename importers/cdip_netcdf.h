#pragma once
// A netCDF file opened for reading through the netCDF C library, whatever its
// kind (classic, 64-bit offset, netCDF-4), and the few reads the CDIP importer
// makes. Every failure ends the run naming the file and the variable:
// `028p1.nc: variable waveA1Value: NetCDF: Start+count exceeds dimension bound`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellan {

/// The one form of a netCDF error's location: `file: variable name: what`
/// (`file: what` when `variable` is empty).
[[nodiscard]] std::string NetcdfError(std::string_view file, std::string_view variable, std::string_view what);

/// The most records an import reads from one netCDF file: over a century of
/// half-hourly records, and a few tens of MB of per-record values.
inline constexpr std::size_t kMostNetcdfRecords = 2'000'000;

/// Ends the run, before anything is allocated for them, when the `length`
/// records that dimension `dimension_id` of the open file `nc_id` (named `file`)
/// declares cannot be real: more than kMostNetcdfRecords, or, in the classic
/// kinds (which store every value whole), more than the file's size holds at the
/// bytes a record takes in the variables along that dimension. A header may
/// declare two thousand million records in a file of a few kB.
void RequireRecordsInFile(int nc_id, const std::string& file, int dimension_id, std::size_t length);

/// The refusal of a file the netCDF library cannot open: `name: cannot open as
/// netCDF: <reason>`, or, for a gzip file, `name: a gzip-compressed file: gunzip
/// it first ...` (the library reads no compressed stream).
[[noreturn]] void FailNetcdfOpen(const std::string& name, int status);

/// Years a netCDF time may fall in: the archive and the gauge file hold two-digit
/// years, so a stamp outside them would be written as another century's.
inline constexpr int kFirstNetcdfYear = 1900;
inline constexpr int kLastNetcdfYear = 2099;

/// Whether `seconds` since 1970-01-01 lies in the years kFirstNetcdfYear to
/// kLastNetcdfYear (false for NaN and infinities).
[[nodiscard]] bool IsNetcdfTimeInRange(double seconds);

/// Owns the id of an open netCDF file and closes it when it goes.
class NetcdfFile {
 public:
  /// Opens `name` read-only; a refusal ends the run: `name: cannot open as netCDF: <reason>`.
  explicit NetcdfFile(std::string name);
  /// Takes over `id`, a file the caller opened (a URL, a file in memory), named `name` in errors.
  NetcdfFile(int id, std::string name) : name_(std::move(name)), id_(id) {}
  ~NetcdfFile();
  NetcdfFile(NetcdfFile&& other) noexcept;
  NetcdfFile& operator=(NetcdfFile&&) = delete;
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  [[nodiscard]] int id() const { return id_; }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
  int id_ = -1;
};

/// One variable of an open file; valid while the file stays open.
struct NetcdfVariable {
  int file_id = -1;       // netCDF id of the file it belongs to
  std::string file_name;  // the file's name, used in errors
  int id = -1;            // netCDF variable id
  std::string name;       // as in the file, used in errors
};

/// The length of dimension `name`, or nothing when the file has no such dimension.
[[nodiscard]] std::optional<std::size_t> FindDimension(const NetcdfFile& file, const char* name);

/// The variable `name`, or nothing when the file has none.
[[nodiscard]] std::optional<NetcdfVariable> FindVariable(const NetcdfFile& file, const char* name);

/// The variable `name`; a file without it ends the run: `file: variable name: not in the file`.
[[nodiscard]] NetcdfVariable RequireVariable(const NetcdfFile& file, const char* name);

/// Caps the library's cache of decompressed chunks of a netCDF-4 variable at
/// `bytes` (the default keeps up to 16 MiB of each variable a file is read
/// through); classic files have no such cache and nothing changes.
void LimitChunkCache(const NetcdfVariable& variable, std::size_t bytes);

/// The names of the variable's dimensions, in order.
[[nodiscard]] std::vector<std::string> DimensionNames(const NetcdfVariable& variable);

/// Ends the run naming the variable when its dimensions are not `expected`:
/// `file: variable waveHs: has dimensions (station, waveTime), expected (waveTime)`.
void RequireDimensions(const NetcdfVariable& variable, const std::vector<std::string>& expected);

/// The values of the hyperslab at `start` with `count` values per dimension,
/// converted by the library to the requested type (the library refuses a value
/// that does not fit, and the run ends naming the variable).
[[nodiscard]] std::vector<float> ReadFloats(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                                            const std::vector<std::size_t>& count);
[[nodiscard]] std::vector<int> ReadInts(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                                        const std::vector<std::size_t>& count);
[[nodiscard]] std::vector<long long> ReadLongs(const NetcdfVariable& variable,
                                               const std::vector<std::size_t>& start,
                                               const std::vector<std::size_t>& count);

/// The first value of the variable (its only value when it is a scalar), as a double.
[[nodiscard]] double ReadFirstDouble(const NetcdfVariable& variable);

/// A character variable as text, up to its first NUL and at most `most` characters,
/// trailing blanks removed.
[[nodiscard]] std::string ReadText(const NetcdfVariable& variable, std::size_t most);

/// The float attribute `attribute` of the variable (its first value), or nothing when absent.
[[nodiscard]] std::optional<float> FloatAttribute(const NetcdfVariable& variable, const char* attribute);

/// The text attribute `attribute` of the variable, or nothing when absent.
[[nodiscard]] std::optional<std::string> TextAttribute(const NetcdfVariable& variable, const char* attribute);

}  // namespace quellan
