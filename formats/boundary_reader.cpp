/*
 * Opens a boundary file, detects its format from its first bytes and returns its records one by
 * one with densities per degree and directions coming from. Opening reads the header and grid into
 * the reader and leaves it at the first record; each read then moves it on, through the text
 * stream for SWAN or through an index for netCDF. The grid read at opening sets how many values
 * each record must hold, so opening has to come first. A file out of its layout goes to Fail with
 * the place named, while a plain end of data returns false.
 */
#include "formats/boundary_reader.h"

#include <netcdf.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/time_stamps.h"

namespace quellan {
namespace {

constexpr float kRadiansPerDegree = 0.01745329f;

// The blank-separated fields of a line.
std::vector<std::string_view> Fields(const std::string& line) {
  // The fields point into the caller's line, so that string must outlive them and stay unchanged.
  // Runs of blanks count as one separator, and a blank line gives no fields.
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) fields.emplace_back(line.data() + at, end - at);
    at = end;
  }
  return fields;
}

// "text" in quotes (built by appending: g++ 12 warns falsely of "\"" + string).
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// Names the line read last, so it should be called before reading further.
[[noreturn]] void Bad(const InputFile& file, const std::string& what) {
  Fail(LocatedError(file.name, file.line_number, what));
}

// For places where the layout requires another line: the end of the file is an error here, unlike
// at the start of a record.
std::string NextLine(InputFile& file, const char* wanted) {
  std::string line;
  if (!ReadLine(file, line)) Bad(file, std::string("the file ends where ") + wanted + " should follow");
  return line;
}

float NumberOf(const InputFile& file, std::string_view field, const char* what) {
  float value = 0.0f;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be used up, so "1.5x" is refused. The finite test is needed because
  // from_chars also accepts "inf" and "nan".
  if (result.ec != std::errc() || result.ptr != field.data() + field.size() || !std::isfinite(value)) {
    Bad(file, Quoted(field) + " is not a number (" + what + ")");
  }
  return value;
}

// Only the first field counts and the rest of the line is ignored, so "36 number of directions"
// gives 36.
float FirstNumber(InputFile& file, const char* what) {
  const std::string line = NextLine(file, what);
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.empty()) Bad(file, std::string("no ") + what + " on this line");
  return NumberOf(file, fields.front(), what);
}

int CountOf(InputFile& file, const char* what) {
  const float count = FirstNumber(file, what);
  // The upper limit keeps a damaged count from driving a huge loop. Whole numbers up to 100000 are
  // exact in a float, so the conversion to int loses nothing.
  if (!(count >= 0.0f) || count > 100000.0f || count != std::floor(count)) {
    Bad(file, std::string("the ") + what + " is not a whole number of 0 to 100000");
  }
  return static_cast<int>(count);
}

// yyyymmdd.hhmmss, SWAN's time coding 1.
std::optional<long long> SwanSeconds(std::string_view text) {
  // The fixed length and the point at index 8 make all the offsets below valid. For example,
  // 20190301.063000 is 17956 days and 23400 seconds, which gives 1551421800.
  if (text.size() != 15 || text[8] != '.') return std::nullopt;
  // Returns -1 unless every character of the part is used, and the range tests below refuse that
  // value.
  const auto part = [&](size_t at, size_t length) {
    int value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + at + length, value);
    return result.ec == std::errc() && result.ptr == text.data() + at + length ? value : -1;
  };
  const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
  const int hour = part(9, 2), minute = part(11, 2), second = part(13, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Reads keyword blocks until QUANT, which must come last, since the loop stops there with the
// stream at the first record. The grid blocks before it may come in either order.
void OpenSwan(const std::string& name, BoundaryReader& reader) {
  reader.file = OpenInputFile(name);
  InputFile& file = *reader.file;
  std::string line = NextLine(file, "the first line");
  if (!IsSwanFirstLine(line)) Bad(file, Quoted(line.substr(0, 40)) + " is not the first line of a SWAN file");
  bool cartesian = false;
  for (;;) {
    line = NextLine(file, "the QUANT block");
    const std::vector<std::string_view> fields = Fields(line);
    // Blank lines and lines starting with $ are skipped only between blocks; inside a block each
    // line is taken as a value.
    if (fields.empty() || fields.front().front() == '$') continue;
    // This view points into the current line. It stays valid while a block is read because the
    // helpers read into strings of their own.
    const std::string_view word = fields.front();
    if (word == "TIME") {
      if (CountOf(file, "time coding option") != 1) Bad(file, "only time coding option 1 is read");
    } else if (word == "LONLAT" || word == "LOCATIONS") {
      const int n = CountOf(file, "number of locations");
      if (n != 1) Bad(file, "a file of " + std::to_string(n) + " locations; the program writes one");
      (void)NextLine(file, "the location");
    } else if (word == "AFREQ" || word == "RFREQ") {
      const int n = CountOf(file, "number of frequencies");
      for (int i = 0; i < n; ++i) reader.frequencies.push_back(FirstNumber(file, "frequency"));
    } else if (word == "NDIR" || word == "CDIR") {
      cartesian = word == "CDIR";
      const int n = CountOf(file, "number of directions");
      for (int i = 0; i < n; ++i) {
        const float d = FirstNumber(file, "direction");
        // Cartesian directions are going to, counterclockwise from east.
        reader.directions.push_back(cartesian ? std::fmod(270.0f - d + 720.0f, 360.0f) : d);
      }
    } else if (word == "QUANT") {
      if (CountOf(file, "number of quantities") != 1) Bad(file, "only files of one quantity are read");
      const std::string quantity = NextLine(file, "the quantity");
      if (!quantity.starts_with("VaDens")) Bad(file, "the quantity is not VaDens (variance densities)");
      (void)NextLine(file, "the unit");
      (void)NextLine(file, "the exception value");
      break;
    } else {
      Bad(file, Quoted(word) + " is not a header keyword of a SWAN 2-D spectral file");
    }
  }
  // Without this test a record would expect zero values and its numbers would be taken for the
  // next record's time.
  if (reader.frequencies.empty() || reader.directions.empty()) Bad(file, "no frequencies or no directions before QUANT");
}

bool ReadSwanRecord(BoundaryReader& reader, BoundaryFileRecord& record) {
  InputFile& file = *reader.file;
  std::string line;
  // Only here is the end of the file a normal end. Once a time has been read, a missing line is an
  // error.
  if (!ReadLine(file, line)) return false;
  const std::vector<std::string_view> fields = Fields(line);
  const std::optional<long long> time = fields.empty() ? std::nullopt : SwanSeconds(fields.front());
  if (!time) Bad(file, "no time yyyymmdd.hhmmss at the start of a record");
  record.time = *time;
  record.line = file.line_number;
  const size_t values = reader.frequencies.size() * reader.directions.size();
  // Zeros are set before the kind is known, so ZERO and NODATA can return at once with a
  // full-sized array; has_data tells them apart.
  record.densities.assign(values, 0.0f);
  record.has_data = true;
  const std::string kind = NextLine(file, "FACTOR, ZERO or NODATA");
  if (kind.starts_with("NODATA")) {
    record.has_data = false;
    return true;
  }
  if (kind.starts_with("ZERO")) return true;
  if (!kind.starts_with("FACTOR")) Bad(file, "FACTOR, ZERO or NODATA expected");
  const float factor = FirstNumber(file, "factor");
  size_t at = 0;
  // Values are counted across lines, so the file may break its rows anywhere. A grid of 30
  // frequencies and 36 directions needs 1080 values, with directions running fastest.
  while (at < values) {
    const std::string row = NextLine(file, "the record's values");
    for (std::string_view field : Fields(row)) {
      // Tested before storing, so a row that runs past the grid stops here and does not write
      // beyond the array.
      if (at == values) Bad(file, "more values than the grid holds");
      record.densities[at++] = NumberOf(file, field, "value") * factor;
    }
  }
  return true;
}

// Every netCDF call whose failure is fatal goes through here; calls used as a probe compare the
// status themselves.
void Check(const std::string& name, int status, const char* what) {
  if (status != NC_NOERR) Fail(name + ": " + what + ": " + nc_strerror(status));
}

std::vector<float> FloatVariable(const BoundaryReader& reader, const char* variable) {
  int id = -1;
  Check(reader.name, nc_inq_varid(reader.id, variable, &id), variable);
  int dimension = -1;
  Check(reader.name, nc_inq_vardimid(reader.id, id, &dimension), variable);
  size_t length = 0;
  Check(reader.name, nc_inq_dimlen(reader.id, dimension, &length), variable);
  // The length comes from the file, so it is limited before memory is taken for it.
  if (length == 0 || length > 100000) Fail(reader.name + ": " + variable + " has " + std::to_string(length) + " values");
  std::vector<float> values(length);
  Check(reader.name, nc_get_var_float(reader.id, id, values.data()), variable);
  return values;
}

// Checks the layout in full before any record is read: the kind of file, then the grid, the times
// and last the densities. The kind comes first because it decides the variable names, the
// direction sense and the number of dimensions.
void OpenNetcdf(const std::string& name, BoundaryReader& reader) {
  reader.netcdf = true;
  Check(name, nc_open(name.c_str(), NC_NOWRITE, &reader.id), "cannot open");
  int probe = -1;
  // The presence of this variable alone marks a WW3 station file, so its absence is an answer and
  // not an error.
  reader.ww3 = nc_inq_varid(reader.id, "station_name", &probe) == NC_NOERR;
  reader.frequencies = FloatVariable(reader, reader.ww3 ? "frequency" : "freq");
  std::vector<float> directions = FloatVariable(reader, reader.ww3 ? "direction" : "dir");
  // The WW3 file lists directions going to.
  for (float& d : directions) d = reader.ww3 ? std::fmod(d + 180.0f, 360.0f) : d;
  reader.directions = directions;
  int time = -1;
  Check(name, nc_inq_varid(reader.id, "time", &time), "time");
  char units[NC_MAX_NAME + 1] = {};
  size_t units_length = 0;
  Check(name, nc_inq_attlen(reader.id, time, "units", &units_length), "time units");
  // The length must be checked before the text is read, because the read fills a fixed buffer.
  if (units_length > NC_MAX_NAME) Fail(name + ": time units too long");
  Check(name, nc_get_att_text(reader.id, time, "units", units), "time units");
  // The text is taken by its length because netCDF does not promise a closing null. The match is
  // exact, so the time values need no conversion later.
  if (std::string(units, units_length) != "seconds since 1970-01-01 00:00:00") {
    Fail(name + ": time units " + Quoted(std::string_view(units, units_length)) +
         ": only the program's own, seconds since 1970-01-01 00:00:00, are read");
  }
  int dimension = -1;
  Check(name, nc_inq_vardimid(reader.id, time, &dimension), "time");
  Check(name, nc_inq_dimlen(reader.id, dimension, &reader.times), "time");
  // The program's files hold one station's hours: a length beyond a century of
  // them, or a grid beyond any model's, is no file of this program.
  constexpr size_t kMostTimes = 24 * 366 * 100;
  if (reader.times > kMostTimes) Fail(name + ": " + std::to_string(reader.times) + " times: more than a century of hours");
  if (reader.frequencies.size() * reader.directions.size() > 1000000) Fail(name + ": a grid of over a million values");
  reader.time_values.resize(reader.times);
  // A file without times is accepted, and its first read returns false.
  if (reader.times > 0) Check(name, nc_get_var_double(reader.id, time, reader.time_values.data()), "time");
  Check(name, nc_inq_varid(reader.id, "efth", &reader.efth), "efth");
  int dims = 0;
  Check(name, nc_inq_varndims(reader.id, reader.efth, &dims), "efth");
  // The WW3 layout has a station dimension between time and frequency, hence four against three.
  // The start and count arrays of each read depend on this.
  if (dims != (reader.ww3 ? 4 : 3)) Fail(name + ": efth has " + std::to_string(dims) + " dimensions");
  // Without the attribute, the library's default fill for floats marks values never written.
  if (nc_get_att_float(reader.id, reader.efth, "_FillValue", &reader.fill) != NC_NOERR) reader.fill = NC_FILL_FLOAT;
}

bool ReadNetcdfRecord(BoundaryReader& reader, BoundaryFileRecord& record) {
  if (reader.next >= reader.times) return false;
  const size_t nf = reader.frequencies.size();
  const size_t nd = reader.directions.size();
  // Times are stored as doubles, so they are rounded to the nearest second and not cut.
  record.time = std::llround(reader.time_values[reader.next]);
  record.line = static_cast<long>(reader.next + 1);
  record.densities.assign(nf * nd, 0.0f);
  std::vector<float> values(nf * nd);
  if (reader.ww3) {
    // Reads one time and the first station, with the frequencies and directions whole, which gives
    // the same frequency-major order as the SWAN reader.
    const size_t at[] = {reader.next, 0, 0, 0};
    const size_t count[] = {1, 1, nf, nd};
    Check(reader.name, nc_get_vara_float(reader.id, reader.efth, at, count, values.data()), "efth");
  } else {
    const size_t at[] = {reader.next, 0, 0};
    const size_t count[] = {1, nf, nd};
    Check(reader.name, nc_get_vara_float(reader.id, reader.efth, at, count, values.data()), "efth");
  }
  record.has_data = true;
  for (size_t i = 0; i < values.size(); ++i) {
    // One such value marks the whole record as without data. Its own place stays zero and the
    // others are still converted. The finite test also catches a NaN fill, which never equals
    // itself.
    if (values[i] == reader.fill || !std::isfinite(values[i])) {
      record.has_data = false;
      continue;
    }
    // WW3's efth is per radian.
    record.densities[i] = reader.ww3 ? values[i] * kRadiansPerDegree : values[i];
  }
  // Moves on only after a complete read; the index also serves as the test for the end.
  reader.next += 1;
  return true;
}

}  // namespace

// A file that cannot be opened or is shorter than four bytes gives false, so the caller goes on to
// try it as SWAN text. The fourth byte of the classic signature is not tested.
bool IsNetcdfFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  if (in.gcount() < 4) return false;
  return (magic[0] == 'C' && magic[1] == 'D' && magic[2] == 'F') ||
         (magic[0] == '\x89' && magic[1] == 'H' && magic[2] == 'D' && magic[3] == 'F');
}

bool IsSwanFirstLine(const std::string& line) { return line.starts_with("SWAN"); }

BoundaryReader::~BoundaryReader() {
  // A negative id means no netCDF file was opened, as with every SWAN file.
  if (id >= 0) (void)nc_close(id);
}

// Expects a fresh reader: the SWAN path appends to the grid vectors, and the netCDF flag is set
// but never cleared here.
void OpenBoundaryReader(const std::string& name, BoundaryReader& reader) {
  reader.name = name;
  if (IsNetcdfFile(name)) {
    OpenNetcdf(name, reader);
  } else {
    OpenSwan(name, reader);
  }
}

bool ReadBoundaryFileRecord(BoundaryReader& reader, BoundaryFileRecord& record) {
  return reader.netcdf ? ReadNetcdfRecord(reader, record) : ReadSwanRecord(reader, record);
}

}  // namespace quellan
