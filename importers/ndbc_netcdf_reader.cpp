/*
 * Reads spectra from a netCDF file and hands them out one record at a time. Opening does the
 * checking: station, dimensions, frequencies, times and the shape and packing of the five spectral
 * variables are settled before the first record is asked for. Next then steps a cursor along the
 * time dimension, unpacks the density and the four directional rows, and passes over records with
 * no density or no direction, counting them. Frequencies and times are held in memory for the
 * whole file, but spectra are loaded only for the current record, into buffers that are reused.
 */
#include "importers/ndbc_netcdf_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "importers/cdip_netcdf.h"

namespace quellan {
namespace {

[[noreturn]] void FailVariable(const std::string& path, const std::string& variable, const std::string& what) {
  Fail(path + ": variable " + variable + ": " + what);
}

// Also used for dimension lookups, so the name shown may be that of a dimension.
void Check(int status, const std::string& path, const std::string& variable) {
  if (status != NC_NOERR) FailVariable(path, variable, nc_strerror(status));
}

// An absent attribute and one that is not text both come back empty, so callers cannot tell them
// from an empty text. Padding of NULs or blanks is cut so that comparisons work on the bare text.
std::string TextAttribute(int nc, int var, const char* name) {
  size_t length = 0;
  if (nc_inq_attlen(nc, var, name, &length) != NC_NOERR) return {};
  std::string text(length, '\0');
  if (nc_get_att_text(nc, var, name, text.data()) != NC_NOERR) return {};
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  return text;
}

// A packed variable: raw = stored value, value = raw·scale + offset; raw equal
// to the fill value (or NaN) is missing. The attributes come from the file.
struct Packed {
  std::string name;
  int id = -1;
  double scale = 1.0;
  double offset = 0.0;
  // Compared with the raw value; when empty, only NaN counts as missing.
  std::optional<double> fill;
  int dims = 0;
};

// An attribute holding several values, or text, is treated as absent, so the caller's default
// applies.
std::optional<double> NumberAttribute(int nc, int var, const char* name) {
  double value = 0.0;
  size_t length = 0;
  if (nc_inq_attlen(nc, var, name, &length) != NC_NOERR || length != 1) return std::nullopt;
  if (nc_get_att_double(nc, var, name, &value) != NC_NOERR) return std::nullopt;
  return value;
}

// The values of the coordinate variable `name`, which must lie along dimension
// `dim` alone: a variable of any other shape holds more values than `length`.
std::vector<double> ReadCoordinate(int nc, const std::string& path, const char* name, int dim, size_t length) {
  int id = -1;
  int dims = 0;
  int dim_id = -1;
  Check(nc_inq_varid(nc, name, &id), path, name);
  Check(nc_inq_varndims(nc, id, &dims), path, name);
  // The rank is checked first because the library writes one id per dimension, and dim_id has room
  // for one.
  if (dims == 1) Check(nc_inq_vardimid(nc, id, &dim_id), path, name);
  if (dims != 1 || dim_id != dim) FailVariable(path, name, std::string("expected the dimension (") + name + ")");
  std::vector<double> values(length);
  const size_t start = 0;
  if (length > 0) Check(nc_get_vara_double(nc, id, &start, &length, values.data()), path, name);
  return values;
}

class NetcdfSpectra final : public NdbcRecordSource {
 public:
  NetcdfSpectra(std::string path, const std::string& expected_station) : path_(std::move(path)) {
    if (const int status = nc_open(path_.c_str(), NC_NOWRITE, &nc_); status != NC_NOERR) FailNetcdfOpen(path_, status);
    // A refused file is closed again: the destructor does not run for an object never made.
    try {
      Inspect(expected_station);
    } catch (...) {
      nc_close(nc_);
      throw;
    }
  }

  ~NetcdfSpectra() override { nc_close(nc_); }

  const std::string& current_file() const override { return path_; }
  std::string station() const override { return station_; }

  // Fills the record from the next usable time step and returns false after the last one. Steps
  // are skipped inside the loop, so a caller sees only spectra with some density and some
  // direction.
  bool Next(NdbcImportRecord& record) override {
    while (next_ < records_) {
      // The cursor moves before anything is read, so each continue below goes on to the next step.
      const size_t t = next_++;
      Read(density_, t, density_values_, density_missing_);
      const bool all_missing = std::all_of(density_missing_.begin(), density_missing_.end(), [](bool m) { return m; });
      if (all_missing) {
        ++counts.missing_density;
        continue;
      }
      for (size_t k = 0; k < bands_; ++k) {
        // Tested on the unpacked value, and before the directions are read: a negative density
        // ends the run even in a record that would be dropped for lack of directions.
        if (!density_missing_[k] && density_values_[k] < 0.0f) FailNegative(t, k);
      }
      bool any_direction = false;
      for (size_t q = 0; q < 4; ++q) {
        Read(directional_[q], t, values_[q], missing_[q]);
        any_direction = any_direction || std::find(missing_[q].begin(), missing_[q].end(), false) != missing_[q].end();
      }
      if (!any_direction) {
        // No direction in any band: dropped, as the text files' records without directional rows.
        ++counts.missing_directions;
        continue;
      }
      seen_direction_ = true;
      // The number is left at zero here; the file's station text is available through station().
      record.station = 0;
      record.time = ClockOf(minutes_[t]);
      record.source = {path_, static_cast<long>(t + 1)};
      record.met = {};
      record.bands.resize(bands_);
      for (size_t k = 0; k < bands_; ++k) {
        NdbcBand& band = record.bands[k];
        band.f = frequencies_[k];
        // A gap in one band counts as zero energy, while the band keeps its frequency and any
        // directions it has.
        band.E = density_missing_[k] ? 0.0f : density_values_[k];
        // The four values stand or fall together: with r2 missing and the other three present, all
        // four are written as zero and the band is counted once.
        const bool marker = missing_[0][k] || missing_[1][k] || missing_[2][k] || missing_[3][k];
        if (marker) {
          band.alpha1 = band.alpha2 = band.r1 = band.r2 = 0.0f;
          ++counts.bands_with_markers;
          continue;
        }
        band.alpha1 = values_[0][k];
        band.alpha2 = values_[1][k];
        band.r1 = values_[2][k];
        band.r2 = values_[3][k];
      }
      return true;
    }
    // Known only once the cursor has passed the last record. A file whose densities are all
    // missing does not fail here, since no record was then dropped for its directions.
    if (!seen_direction_ && counts.missing_directions > 0) {
      Fail(path_ + ": variables mean_wave_dir, principal_wave_dir, wave_spectrum_r1, wave_spectrum_r2: no "
                   "record holds a directional value (all fill): item 1 needs the directions");
    }
    return false;
  }

 private:
  // Reads and checks the station, the dimensions, the coordinates and the packed variables.
  void Inspect(const std::string& expected_station) {
    station_ = TextAttribute(nc_, NC_GLOBAL, "station");
    // Compared only when both are known; a file without a station attribute is accepted.
    if (!expected_station.empty() && !station_.empty() && station_ != expected_station) {
      Fail(path_ + ": the file is of station " + station_ + ", the other files of station " + expected_station);
    }
    int time_dim = -1;
    int frequency_dim = -1;
    // Looked for before the "time" dimension, so that such a file gets this hint instead of a bare
    // lookup error.
    if (nc_inq_dimid(nc_, "waveTime", &time_dim) == NC_NOERR) {
      Fail(path_ + ": this is a CDIP wave file (dimension waveTime): import it with quellan import cdip");
    }
    Check(nc_inq_dimid(nc_, "time", &time_dim), path_, "time");
    Check(nc_inq_dimid(nc_, "frequency", &frequency_dim), path_, "frequency");
    Check(nc_inq_dimlen(nc_, time_dim, &records_), path_, "time");
    Check(nc_inq_dimlen(nc_, frequency_dim, &bands_), path_, "frequency");
    if (bands_ == 0 || bands_ > 99) FailVariable(path_, "frequency", std::to_string(bands_) + " bands, the archive holds 1 to 99");
    // Comes before ReadTimes, which allocates memory by the record count.
    RequireRecordsInFile(nc_, path_, time_dim, records_);

    ReadFrequencies(frequency_dim);
    ReadTimes(time_dim);
    density_ = Open("spectral_wave_density", time_dim, frequency_dim);
    // The order is fixed: Next takes indexes 0 to 3 as alpha1, alpha2, r1 and r2.
    static constexpr const char* kDirectional[] = {"mean_wave_dir", "principal_wave_dir", "wave_spectrum_r1",
                                                   "wave_spectrum_r2"};
    for (size_t q = 0; q < 4; ++q) {
      int id = -1;
      if (nc_inq_varid(nc_, kDirectional[q], &id) != NC_NOERR) {
        FailVariable(path_, kDirectional[q],
                     "not in the file: it holds densities only, and item 1 needs the directional values "
                     "(mean_wave_dir, principal_wave_dir, wave_spectrum_r1, wave_spectrum_r2)");
      }
      directional_[q] = Open(kDirectional[q], time_dim, frequency_dim);
    }
  }

  void ReadFrequencies(int frequency_dim) {
    const std::vector<double> f = ReadCoordinate(nc_, path_, "frequency", frequency_dim, bands_);
    for (size_t k = 0; k < bands_; ++k) {
      // Written as a negated range so that NaN, which fails every comparison, is refused too.
      if (!(f[k] > 0.0 && f[k] < 1.0)) {
        FailVariable(path_, "frequency", "band " + std::to_string(k + 1) + ": " + std::to_string(f[k]) +
                                             " is not a frequency of 0 to 1 Hz");
      }
      frequencies_.push_back(static_cast<float>(f[k]));
    }
  }

  void ReadTimes(int time_dim) {
    int id = -1;
    Check(nc_inq_varid(nc_, "time", &id), path_, "time");
    const std::string units = TextAttribute(nc_, id, "units");
    // Only the beginning has to match, so a time of day or zone after the date is accepted without
    // being read.
    if (units.rfind("seconds since 1970-01-01", 0) != 0) {
      FailVariable(path_, "time", "units \"" + units + "\", expected \"seconds since 1970-01-01\"");
    }
    const std::vector<double> seconds = ReadCoordinate(nc_, path_, "time", time_dim, records_);
    for (size_t t = 0; t < records_; ++t) {
      if (!IsNetcdfTimeInRange(seconds[t])) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.10g", seconds[t]);
        FailVariable(path_, "time", "record " + std::to_string(t + 1) + ": " + shown +
                                        " is not a time in seconds since 1970-01-01 of the years 1900-2099");
      }
      // Seconds are dropped: 3659 s becomes minute 60. The floor also holds before 1970, where -30
      // s gives minute -1 and not 0.
      const auto m = static_cast<std::int64_t>(std::floor(seconds[t] / 60.0));
      // Compared in whole minutes, so two records 20 s apart within one minute are refused. Times
      // therefore strictly increase.
      if (t > 0 && m <= minutes_.back()) {
        FailVariable(path_, "time", "record " + std::to_string(t + 1) + " is not later than the one before");
      }
      minutes_.push_back(m);
    }
  }

  Packed Open(const char* name, int time_dim, int frequency_dim) {
    Packed v;
    v.name = name;
    Check(nc_inq_varid(nc_, name, &v.id), path_, name);
    Check(nc_inq_varndims(nc_, v.id, &v.dims), path_, name);
    std::array<int, NC_MAX_VAR_DIMS> dims{};
    Check(nc_inq_vardimid(nc_, v.id, dims.data()), path_, name);
    bool shape_ok = v.dims >= 2 && dims[0] == time_dim && dims[1] == frequency_dim;
    // Further dimensions, such as a latitude and a longitude, may follow if each has length one;
    // then one time step still holds exactly one value per band.
    for (int d = 2; shape_ok && d < v.dims; ++d) {
      size_t length = 0;
      Check(nc_inq_dimlen(nc_, dims[static_cast<size_t>(d)], &length), path_, name);
      shape_ok = length == 1;
    }
    if (!shape_ok) FailVariable(path_, name, "expected the dimensions (time, frequency) of one station");
    v.scale = NumberAttribute(nc_, v.id, "scale_factor").value_or(1.0);
    v.offset = NumberAttribute(nc_, v.id, "add_offset").value_or(0.0);
    for (const auto& [attribute, value] : {std::pair{"scale_factor", v.scale}, std::pair{"add_offset", v.offset}}) {
      // A NaN scale would make every value NaN, and the test for negative densities would let
      // those through.
      if (std::isfinite(value)) continue;
      char shown[32];
      std::snprintf(shown, sizeof shown, "%g", value);
      FailVariable(path_, name, std::string(attribute) + " " + shown + " is not a finite number");
    }
    v.fill = NumberAttribute(nc_, v.id, "_FillValue");
    if (!v.fill) v.fill = NumberAttribute(nc_, v.id, "missing_value");
    return v;
  }

  // Loads one time step across all bands, with index 0 in any further dimension. With scale 0.01
  // and offset 0, a stored 250 becomes 2.5.
  void Read(const Packed& v, size_t t, std::vector<float>& values, std::vector<bool>& missing) {
    std::array<size_t, NC_MAX_VAR_DIMS> start{};
    std::array<size_t, NC_MAX_VAR_DIMS> count{};
    start[0] = t;
    count[0] = 1;
    count[1] = bands_;
    for (int d = 2; d < v.dims; ++d) count[static_cast<size_t>(d)] = 1;
    raw_.resize(bands_);
    // The library converts the stored type to double without unpacking; the
    // fill value is compared with the raw value, before the scale.
    Check(nc_get_vara_double(nc_, v.id, start.data(), count.data(), raw_.data()), path_, v.name);
    values.resize(bands_);
    missing.assign(bands_, false);
    for (size_t k = 0; k < bands_; ++k) {
      const double raw = raw_[k];
      if (std::isnan(raw) || (v.fill && raw == *v.fill)) {
        missing[k] = true;
        // Only a placeholder: the flag, not the zero, tells a gap from a measured zero.
        values[k] = 0.0f;
        continue;
      }
      values[k] = static_cast<float>(raw * v.scale + v.offset);
    }
  }

  [[noreturn]] void FailNegative(size_t t, size_t k) const {
    char text[160];
    std::snprintf(text, sizeof text, "record %zu (%s): density %.7g at %.4f Hz is negative: an energy density is 0 or more",
                  t + 1, TimeOf(t).c_str(), static_cast<double>(density_values_[k]), static_cast<double>(frequencies_[k]));
    FailVariable(path_, density_.name, text);
  }

  std::string TimeOf(size_t t) const {
    const NdbcClock c = ClockOf(minutes_[t]);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    return text;
  }

  std::string path_;
  int nc_ = -1;
  // Set once a record with at least one directional value is found; Next consults it at the end of
  // the file.
  bool seen_direction_ = false;
  std::string station_;
  size_t records_ = 0;
  size_t bands_ = 0;
  size_t next_ = 0;
  std::vector<float> frequencies_;
  // One entry per time step, indexed like the records in the file.
  std::vector<std::int64_t> minutes_;
  Packed density_;
  std::array<Packed, 4> directional_;
  std::vector<double> raw_;
  std::vector<float> density_values_;
  std::vector<bool> density_missing_;
  std::array<std::vector<float>, 4> values_;
  std::array<std::vector<bool>, 4> missing_;
};

}  // namespace

// The file is opened and checked here, so a file of the wrong shape fails at this call and not at
// the first Next.
std::unique_ptr<NdbcRecordSource> OpenNdbcNetcdf(const std::string& path, const std::string& expected_station) {
  return std::make_unique<NetcdfSpectra>(path, expected_station);
}

}  // namespace quellan
