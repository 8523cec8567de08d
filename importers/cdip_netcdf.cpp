/*
 * Wraps the netCDF C library for the importers: opens a file, looks up dimensions, variables and
 * attributes, and reads slices into vectors. NetcdfFile owns the open id and closes it; a
 * NetcdfVariable only carries a copy of that id, so the file must outlive it. The Find and
 * Attribute functions return nullopt for what is absent, while other library errors pass through
 * Check and end the run with a message built by NetcdfError. RequireRecordsInFile is the
 * exception: where it cannot judge a file, it lets it pass.
 */
#include "importers/cdip_netcdf.h"

#include <netcdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/errors.h"

namespace quellan {
namespace {

// For calls made before there is a variable handle; an empty `variable` leaves the variable out of
// the message.
void Check(int status, const NetcdfFile& file, std::string_view variable) {
  if (status != NC_NOERR) Fail(NetcdfError(file.name(), variable, nc_strerror(status)));
}

void Check(int status, const NetcdfVariable& variable) {
  if (status != NC_NOERR) Fail(NetcdfError(variable.file_name, variable.name, nc_strerror(status)));
}

// An empty list gives 1, the single value of a scalar variable. {3, 64} gives 192, and a zero
// anywhere gives 0.
std::size_t ValueCount(const std::vector<std::size_t>& count) {
  std::size_t values = 1;
  for (std::size_t n : count) values *= n;
  return values;
}

// The library takes bare pointers and reads one start and one count per dimension, so a vector
// that is too short would be read past its end. This has to run before each slice read; whether
// the indices lie inside the variable is left to the library.
void CheckShape(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                const std::vector<std::size_t>& count) {
  int dimensions = 0;
  Check(nc_inq_varndims(variable.file_id, variable.id, &dimensions), variable);
  if (start.size() != static_cast<std::size_t>(dimensions) || count.size() != start.size()) {
    Fail(NetcdfError(variable.file_name, variable.name,
                     "read with " + std::to_string(start.size()) + " indices, the variable has " +
                         std::to_string(dimensions) + " dimensions"));
  }
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text = "(";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text + ")";
}

}  // namespace

// Gives "a.nc: variable waveHs: not in the file", or "a.nc: not in the file" when `variable` is
// empty.
std::string NetcdfError(std::string_view file, std::string_view variable, std::string_view what) {
  std::string text(file);
  text += ": ";
  if (!variable.empty()) {
    text += "variable ";
    text += variable;
    text += ": ";
  }
  text += what;
  return text;
}

// Tests a declared record count before anything is sized by it, first against a fixed ceiling,
// then, for the classic formats, against the bytes the file has. The second test is given up
// quietly when an inquiry fails.
void RequireRecordsInFile(int nc_id, const std::string& file, int dimension_id, std::size_t length) {
  char name[NC_MAX_NAME + 1] = {};
  if (nc_inq_dimname(nc_id, dimension_id, name) != NC_NOERR) name[0] = '\0';
  if (length > kMostNetcdfRecords) {
    Fail(NetcdfError(file, "", "dimension " + std::string(name) + " declares " + std::to_string(length) +
                                   " records, more than the " + std::to_string(kMostNetcdfRecords) +
                                   " an import reads"));
  }
  int format = 0;
  if (nc_inq_format(nc_id, &format) != NC_NOERR) return;
  // Only these formats store values plainly. netCDF-4 data may be compressed or never written, so
  // its file size says nothing about the number of records.
  if (format != NC_FORMAT_CLASSIC && format != NC_FORMAT_64BIT_OFFSET && format != NC_FORMAT_CDF5) return;
  // The bytes a record takes: every variable along the dimension, its other dimensions whole.
  int variables = 0;
  if (nc_inq_nvars(nc_id, &variables) != NC_NOERR) return;
  std::size_t record_bytes = 0;
  for (int v = 0; v < variables; ++v) {
    int dimensions = 0;
    nc_type type = NC_NAT;
    // Scalars are passed over here, which also makes `ids[0]` below valid.
    if (nc_inq_varndims(nc_id, v, &dimensions) != NC_NOERR || dimensions < 1) continue;
    std::vector<int> ids(static_cast<std::size_t>(dimensions));
    // A variable counts only if the dimension is its first, the place a record dimension has in
    // the classic formats.
    if (nc_inq_vardimid(nc_id, v, ids.data()) != NC_NOERR || ids[0] != dimension_id) continue;
    if (nc_inq_vartype(nc_id, v, &type) != NC_NOERR) continue;
    std::size_t bytes = 0;
    if (nc_inq_type(nc_id, type, nullptr, &bytes) != NC_NOERR) continue;
    // Starts at 1 because the leading dimension is the one being tested. A float variable with 64
    // bands per record takes 4 * 64 = 256 bytes; four plain float variables beside it bring the
    // record to 272.
    for (std::size_t d = 1; d < ids.size(); ++d) {
      std::size_t n = 0;
      if (nc_inq_dimlen(nc_id, ids[d], &n) != NC_NOERR) n = 0;
      // The zero test comes first because SIZE_MAX / n would divide by it. A product that would
      // wrap is not taken, so the sum cannot turn into a random small number.
      bytes = n == 0 || bytes > SIZE_MAX / n ? bytes : bytes * n;
    }
    record_bytes += bytes;
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // An OPeNDAP URL has no file size, so `error` is set and the test is skipped. The zero check
  // guards the division below.
  if (error || record_bytes == 0) return;
  // Divides instead of multiplying, as a huge declared length times the record size could wrap.
  // With 272 bytes a record, a file of 1000000 bytes allows 3676 records. Header bytes are not
  // deducted, so the limit is slightly generous.
  if (length <= size / record_bytes) return;
  Fail(NetcdfError(file, "", "dimension " + std::string(name) + " declares " + std::to_string(length) +
                                 " records of " + std::to_string(record_bytes) + " bytes, more than the file's " +
                                 std::to_string(size) + " bytes hold (a damaged or cut file)"));
}

// Does not return. It looks at the first two bytes, since 1f 8b marks gzip data, and can then say
// how to proceed; a name that fopen cannot open, such as a URL, gets the library's own message.
// The file is closed before Fail leaves the function.
void FailNetcdfOpen(const std::string& name, int status) {
  unsigned char magic[2] = {0, 0};
  if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
    const size_t got = std::fread(magic, 1, 2, file);
    std::fclose(file);
    if (got == 2 && magic[0] == 0x1f && magic[1] == 0x8b) {
      Fail(NetcdfError(name, "", "a gzip-compressed file, which the netCDF library does not read: gunzip it first "
                                 "(gunzip -k '" + name + "') and import the .nc file"));
    }
  }
  Fail(NetcdfError(name, "", std::string("cannot open as netCDF: ") + nc_strerror(status)));
}

// The end is exclusive: 4102444799 passes, 4102444800 does not. NaN fails both comparisons and is
// out of range.
bool IsNetcdfTimeInRange(double seconds) {
  constexpr double kFirst = -2208988800.0;  // 1900-01-01 00:00 UTC
  constexpr double kEnd = 4102444800.0;     // 2100-01-01 00:00 UTC
  return seconds >= kFirst && seconds < kEnd;
}

NetcdfFile::NetcdfFile(std::string name) : name_(std::move(name)) {
  // Over OPeNDAP the library fetches every small variable whole at the first
  // read unless told not to; the importers read slices, and only those should travel.
  const bool opendap = name_.rfind("http://", 0) == 0 || name_.rfind("https://", 0) == 0;
  // Client options stand in the URL's fragment, so the first is introduced by '#' and a further
  // one by '&'. `name_` stays as given, which keeps the option out of messages.
  const std::string path = opendap ? name_ + (name_.find('#') == std::string::npos ? "#noprefetch" : "&noprefetch") : name_;
  const int status = nc_open(path.c_str(), NC_NOWRITE, &id_);
  if (status != NC_NOERR) {
    id_ = -1;
    FailNetcdfOpen(name_, status);
  }
}

// The source gives up its id, or both destructors would close the same file.
NetcdfFile::NetcdfFile(NetcdfFile&& other) noexcept : name_(std::move(other.name_)), id_(other.id_) {
  other.id_ = -1;
}

NetcdfFile::~NetcdfFile() {
  // A file opened read-only has nothing to flush, so a failing close loses nothing.
  if (id_ >= 0) nc_close(id_);
}

// Only an unknown name gives nullopt. A dimension that exists but is empty returns 0, so callers
// must tell the two apart.
std::optional<std::size_t> FindDimension(const NetcdfFile& file, const char* name) {
  int dimension = -1;
  const int status = nc_inq_dimid(file.id(), name, &dimension);
  if (status == NC_EBADDIM) return std::nullopt;
  Check(status, file, "");
  std::size_t length = 0;
  Check(nc_inq_dimlen(file.id(), dimension, &length), file, "");
  return length;
}

// For variables a file may lack; RequireVariable turns the same absence into an error.
std::optional<NetcdfVariable> FindVariable(const NetcdfFile& file, const char* name) {
  int variable = -1;
  const int status = nc_inq_varid(file.id(), name, &variable);
  if (status == NC_ENOTVAR) return std::nullopt;
  Check(status, file, name);
  return NetcdfVariable{file.id(), file.name(), variable, name};
}

NetcdfVariable RequireVariable(const NetcdfFile& file, const char* name) {
  std::optional<NetcdfVariable> variable = FindVariable(file, name);
  if (!variable) Fail(NetcdfError(file.name(), name, "not in the file"));
  return *variable;
}

// Bounds the memory the library keeps for decompressed chunks of this one variable. Classic files
// have no chunks, so for them nothing is done.
void LimitChunkCache(const NetcdfVariable& variable, std::size_t bytes) {
  int format = 0;
  Check(nc_inq_format(variable.file_id, &format), variable);
  if (format != NC_FORMAT_NETCDF4 && format != NC_FORMAT_NETCDF4_CLASSIC) return;
  constexpr std::size_t kSlots = 1009;   // a prime well above the chunks that fit
  constexpr float kPreemption = 0.75f;  // the library's default
  Check(nc_set_var_chunk_cache(variable.file_id, variable.id, bytes, kSlots, kPreemption), variable);
}

// Names come in storage order, slowest-varying first; a scalar gives an empty list.
std::vector<std::string> DimensionNames(const NetcdfVariable& variable) {
  const int file = variable.file_id;
  int dimensions = 0;
  Check(nc_inq_varndims(file, variable.id, &dimensions), variable);
  std::vector<int> ids(static_cast<std::size_t>(dimensions));
  Check(nc_inq_vardimid(file, variable.id, ids.data()), variable);
  std::vector<std::string> names;
  for (int id : ids) {
    char name[NC_MAX_NAME + 1] = {};
    Check(nc_inq_dimname(file, id, name), variable);
    names.emplace_back(name);
  }
  return names;
}

// The order counts as well as the names, because slices are addressed by position: swapped
// dimensions of fitting lengths would read without an error and give the wrong values.
void RequireDimensions(const NetcdfVariable& variable, const std::vector<std::string>& expected) {
  const std::vector<std::string> found = DimensionNames(variable);
  if (found == expected) return;
  Fail(NetcdfError(variable.file_name, variable.name,
                   "has dimensions " + JoinNames(found) + ", expected " + JoinNames(expected)));
}

// Values arrive with the last dimension varying fastest, converted by the library from the stored
// type; one that does not fit a float is an error. Fill values come back as ordinary numbers, so
// callers must compare them with the fill attribute.
std::vector<float> ReadFloats(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                              const std::vector<std::size_t>& count) {
  CheckShape(variable, start, count);
  std::vector<float> values(ValueCount(count));
  Check(nc_get_vara_float(variable.file_id, variable.id, start.data(), count.data(), values.data()),
        variable);
  return values;
}

std::vector<int> ReadInts(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                          const std::vector<std::size_t>& count) {
  CheckShape(variable, start, count);
  std::vector<int> values(ValueCount(count));
  Check(nc_get_vara_int(variable.file_id, variable.id, start.data(), count.data(), values.data()),
        variable);
  return values;
}

// 64 bits, since seconds since 1970 pass the 32-bit limit of 2147483647 in January 2038, well
// inside the range IsNetcdfTimeInRange accepts.
std::vector<long long> ReadLongs(const NetcdfVariable& variable, const std::vector<std::size_t>& start,
                                 const std::vector<std::size_t>& count) {
  CheckShape(variable, start, count);
  std::vector<long long> values(ValueCount(count));
  Check(nc_get_vara_longlong(variable.file_id, variable.id, start.data(), count.data(), values.data()),
        variable);
  return values;
}

// An index of zeros serves arrays of any rank, and for a scalar it is empty, so a value stored
// either way can be read.
double ReadFirstDouble(const NetcdfVariable& variable) {
  const int file = variable.file_id;
  int dimensions = 0;
  Check(nc_inq_varndims(file, variable.id, &dimensions), variable);
  const std::vector<std::size_t> index(static_cast<std::size_t>(dimensions), 0);
  double value = 0.0;
  Check(nc_get_var1_double(file, variable.id, index.data(), &value), variable);
  return value;
}

// Returns the first string of a character variable. With dimensions (3, 40) and `most` 16 the
// counts become {1, 16}. An empty dimension makes the length 0, the read is skipped and the text
// is empty.
std::string ReadText(const NetcdfVariable& variable, std::size_t most) {
  const int file = variable.file_id;
  nc_type type = NC_NAT;
  Check(nc_inq_vartype(file, variable.id, &type), variable);
  if (type != NC_CHAR) Fail(NetcdfError(variable.file_name, variable.name, "is not a character variable"));
  int dimensions = 0;
  Check(nc_inq_varndims(file, variable.id, &dimensions), variable);
  std::vector<int> ids(static_cast<std::size_t>(dimensions));
  Check(nc_inq_vardimid(file, variable.id, ids.data()), variable);
  std::vector<std::size_t> start(ids.size(), 0);
  std::vector<std::size_t> count(ids.size(), 1);
  std::size_t length = 1;
  for (std::size_t d = 0; d < ids.size(); ++d) {
    std::size_t dimension_length = 0;
    Check(nc_inq_dimlen(file, ids[d], &dimension_length), variable);
    // Only the last dimension is read, and of it no more than `most` characters.
    count[d] = d + 1 == ids.size() ? std::min(dimension_length, most) : std::min<std::size_t>(dimension_length, 1);
    length *= count[d];
  }
  std::string text(length, '\0');
  if (length > 0) Check(nc_get_vara_text(file, variable.id, start.data(), count.data(), text.data()), variable);
  // Fixed-length text is padded with NULs or blanks. The cut at the first NUL comes first, because
  // blanks in front of it are not yet at the end; "ABC  " followed by NULs becomes "ABC". Leading
  // blanks stay.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  text.erase(text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
  return text;
}

// The library writes all values of the attribute, so the buffer must have its full length although
// only the first is returned. An attribute without values counts as absent.
std::optional<float> FloatAttribute(const NetcdfVariable& variable, const char* attribute) {
  const int file = variable.file_id;
  std::size_t length = 0;
  const int status = nc_inq_attlen(file, variable.id, attribute, &length);
  if (status == NC_ENOTATT) return std::nullopt;
  Check(status, variable);
  if (length == 0) return std::nullopt;
  std::vector<float> values(length);
  Check(nc_get_att_float(file, variable.id, attribute, values.data()), variable);
  return values.front();
}

// An attribute of another type counts as absent, while an empty text is returned as an empty
// string. Unlike ReadText, this keeps padding.
std::optional<std::string> TextAttribute(const NetcdfVariable& variable, const char* attribute) {
  const int file = variable.file_id;
  nc_type type = NC_NAT;
  std::size_t length = 0;
  const int status = nc_inq_att(file, variable.id, attribute, &type, &length);
  if (status == NC_ENOTATT) return std::nullopt;
  Check(status, variable);
  if (type != NC_CHAR) return std::nullopt;
  std::string text(length, '\0');
  if (length > 0) Check(nc_get_att_text(file, variable.id, attribute, text.data()), variable);
  return text;
}

}  // namespace quellan
