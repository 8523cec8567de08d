/*
 * Writes directional wave spectra to netCDF in two layouts over one shared output object, which
 * holds the library id and the temporary file. A writer's Begin defines dimensions, variables and
 * attributes, leaves define mode and stores the fixed coordinates; each Record then appends along
 * the unlimited time dimension at index `written_`, and End commits. The CF writer stores
 * densities as they come and puts fill values where there are none. The WAVEWATCH III writer first
 * spreads them over a geometric frequency grid, reorders the directions and converts per degree to
 * per radian, using tables that Begin builds. Errors from the library become exceptions, and
 * destroying a writer before its commit discards the temporary file.
 */
#include "formats/netcdf_spectrum_file.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/errors.h"
#include "core/output_file.h"

namespace quellan {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;
// Both the `_FillValue` attribute and the values stored for absent data come from this constant,
// so readers recognise the gaps.
constexpr float kFill = NC_FILL_FLOAT;
constexpr const char* kTimeUnits = "seconds since 1970-01-01 00:00:00";

}  // namespace

// NC_CLOBBER lets a leftover .part file of the same name be overwritten. The interrupt guard is
// set only once the file has been created.
NetcdfOutput::NetcdfOutput(std::string name) : name_(std::move(name)), temporary_(name_ + ".part") {
  const int status = nc_create(temporary_.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &id_);
  if (status != NC_NOERR) {
    id_ = -1;
    Fail("cannot create output file '" + name_ + "': " + nc_strerror(status));
  }
  guard_ = std::make_unique<RemovedOnInterrupt>(temporary_, name_);
}

// A negative id means that Commit has already taken over the file, so there is nothing to close or
// remove. Statuses are dropped here because a destructor must not throw.
NetcdfOutput::~NetcdfOutput() {
  if (id_ < 0) return;
  (void)nc_close(id_);
  (void)std::remove(temporary_.c_str());
  guard_.reset();
}

// Messages name the final file, not the temporary one. The exception unwinds out of Begin or
// Record, leaving the file uncommitted.
void NetcdfOutput::Check(int status) const {
  if (status == NC_NOERR) return;
  throw OutputFailure("cannot write output file '" + name_ + "': " + nc_strerror(status));
}

void NetcdfOutput::Commit() {
  const int id = id_;
  // Cleared before closing, so that the destructor does not close the same id again if a step
  // below throws.
  id_ = -1;
  // Closing can still write buffered data, so its status decides whether the file is complete; the
  // rename must wait for it.
  const int status = nc_close(id);
  if (status != NC_NOERR) {
    (void)std::remove(temporary_.c_str());
    guard_.reset();
    throw OutputFailure("cannot write output file '" + name_ + "': " + nc_strerror(status));
  }
  if (std::rename(temporary_.c_str(), name_.c_str()) != 0) {
    (void)std::remove(temporary_.c_str());
    guard_.reset();
    throw OutputFailure("cannot write output file '" + name_ + "': the finished file could not be renamed");
  }
  // Released only after the rename: until then an interrupt still has a temporary file to remove.
  guard_.reset();
}

namespace {

void Text(const NetcdfOutput& file, int variable, const char* attribute, std::string_view value) {
  file.Check(nc_put_att_text(file.id(), variable, attribute, value.size(), value.data()));
}

// Works in define mode only. An empty `dimensions` list defines a scalar variable, and a null
// `units` or `standard_name` leaves that attribute out.
int Variable(const NetcdfOutput& file, const char* name, nc_type type, std::initializer_list<int> dimensions,
             const char* units, const char* standard_name) {
  int id = -1;
  const std::vector<int> dims(dimensions);
  file.Check(nc_def_var(file.id(), name, type, static_cast<int>(dims.size()), dims.data(), &id));
  if (units) Text(file, id, "units", units);
  if (standard_name) Text(file, id, "standard_name", standard_name);
  return id;
}

// netCDF wants `_FillValue` to have the variable's own type, so this suits NC_FLOAT variables
// only.
void FillValue(const NetcdfOutput& file, int variable) {
  file.Check(nc_put_att_float(file.id(), variable, "_FillValue", NC_FLOAT, 1, &kFill));
}

int TimeVariable(const NetcdfOutput& file, int dimension) {
  const int id = Variable(file, "time", NC_DOUBLE, {dimension}, kTimeUnits, "time");
  Text(file, id, "calendar", "standard");
  return id;
}

// For variables defined without dimensions: nc_put_var_float writes the whole variable, which is
// then exactly the one float at `value`.
void PutScalar(const NetcdfOutput& file, int variable, float value) {
  file.Check(nc_put_var_float(file.id(), variable, &value));
}

}  // namespace

CfNetcdfWriter::CfNetcdfWriter(const std::string& name, bool wind) : file_(name), wind_(wind) {}

void CfNetcdfWriter::Begin(const BoundaryGrid& grid) {
  nf_ = grid.frequencies.size();
  nd_ = static_cast<size_t>(grid.directions);
  const int id = file_.id();
  int time_dim = -1, freq_dim = -1, dir_dim = -1;
  file_.Check(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim));
  file_.Check(nc_def_dim(id, "freq", nf_, &freq_dim));
  file_.Check(nc_def_dim(id, "dir", nd_, &dir_dim));
  time_ = TimeVariable(file_, time_dim);
  const int freq = Variable(file_, "freq", NC_FLOAT, {freq_dim}, "Hz", "sea_surface_wave_frequency");
  const int dir = Variable(file_, "dir", NC_FLOAT, {dir_dim}, "degree", "sea_surface_wave_from_direction");
  efth_ = Variable(file_, "efth", NC_FLOAT, {time_dim, freq_dim, dir_dim}, "m2/Hz/degree",
                   "sea_surface_wave_directional_variance_spectral_density");
  FillValue(file_, efth_);
  // An id that stays -1 marks a variable that was not defined; the value writes after nc_enddef
  // test for it.
  int lat = -1, lon = -1, dpt = -1;
  if (grid.latitude && grid.longitude) {
    lat = Variable(file_, "lat", NC_FLOAT, {}, "degrees_north", "latitude");
    lon = Variable(file_, "lon", NC_FLOAT, {}, "degrees_east", "longitude");
  }
  if (grid.depth) dpt = Variable(file_, "dpt", NC_FLOAT, {}, "m", "sea_floor_depth_below_sea_surface");
  if (wind_) {
    wspd_ = Variable(file_, "wspd", NC_FLOAT, {time_dim}, "m/s", "wind_speed");
    wdir_ = Variable(file_, "wdir", NC_FLOAT, {time_dim}, "degree", "wind_from_direction");
    FillValue(file_, wspd_);
    FillValue(file_, wdir_);
  }
  Text(file_, NC_GLOBAL, "Conventions", "CF-1.8");
  Text(file_, NC_GLOBAL, "title", "Directional wave spectra of " + grid.station);
  Text(file_, NC_GLOBAL, "source", "Quellan Tools");
  // Definitions end here: in this file format data can be written only after leaving define mode.
  file_.Check(nc_enddef(id));
  file_.Check(nc_put_var_float(id, freq, grid.frequencies.data()));
  std::vector<float> directions(nd_);
  // Bin d lies at d * 360 / nd_ degrees, starting from 0: with 36 directions 0, 10, ... 350.
  for (size_t d = 0; d < nd_; ++d) directions[d] = 360.0f * static_cast<float>(d) / static_cast<float>(nd_);
  file_.Check(nc_put_var_float(id, dir, directions.data()));
  if (lat >= 0) {
    PutScalar(file_, lat, *grid.latitude);
    PutScalar(file_, lon, *grid.longitude);
  }
  if (dpt >= 0) PutScalar(file_, dpt, *grid.depth);
  fill_.assign(nf_ * nd_, kFill);
}

// Leaves no text, since Record hands the values straight to the library and ignores its own byte
// argument.
void CfNetcdfWriter::Format(const BoundaryRecord&, std::string& bytes) const { bytes.clear(); }

void CfNetcdfWriter::Record(const BoundaryRecord& record, std::string&) {
  const int id = file_.id();
  // One index array serves every variable: the library reads as many entries as the variable has
  // dimensions, so time and wind use only the first.
  const size_t at[] = {written_, 0, 0};
  const size_t count[] = {1, nf_, nd_};
  const double time = static_cast<double>(record.time);
  file_.Check(nc_put_var1_double(id, time_, at, &time));
  // A record without data still takes a time step here, filled from `fill_`. Otherwise `density`
  // must hold nf_ * nd_ values, direction varying fastest.
  const float* values = record.density.empty() ? fill_.data() : record.density.data();
  file_.Check(nc_put_vara_float(id, efth_, at, count, values));
  if (wind_) {
    const float speed = record.wind_speed.value_or(kFill);
    const float direction = record.wind_direction.value_or(kFill);
    file_.Check(nc_put_var1_float(id, wspd_, at, &speed));
    file_.Check(nc_put_var1_float(id, wdir_, at, &direction));
  }
  // Advanced last, after every write has passed Check.
  written_ += 1;
}

void CfNetcdfWriter::End(NoticeSink&) { file_.Commit(); }

// Needs a non-empty `f` with a positive first value; from zero the loop would never reach the last
// band. For bands from 0.04 to 0.05 Hz the centres 0.04, 0.044 and 0.0484 fall short, so count
// ends at 4 with 0.05324. The factor 0.9999 keeps rounding from adding a band when the last source
// frequency already lies on the grid.
GeometricFrequencies DefaultWw3Frequencies(std::span<const float> f) {
  GeometricFrequencies g;
  g.first = f.front();
  g.factor = 1.1f;
  g.count = 2;
  while (g.first * std::pow(g.factor, static_cast<float>(g.count - 1)) < f.back() * 0.9999f) g.count += 1;
  return g;
}

FrequencyRebinning MakeFrequencyRebinning(std::span<const float> source, const GeometricFrequencies& to) {
  FrequencyRebinning r;
  // Target bands run from centre / half_step to centre * half_step, so each upper edge is the next
  // band's lower edge and no gap is left. With factor 1.1 a centre of 0.1 Hz gets a width of about
  // 0.0095 Hz. A factor of 1 would give zero widths, by which the weights are divided.
  const float half_step = std::sqrt(to.factor);
  for (int k = 0; k < to.count; ++k) {
    const float centre = to.first * std::pow(to.factor, static_cast<float>(k));
    r.centres.push_back(centre);
    r.widths.push_back(centre * (half_step - 1.0f / half_step));
  }
  const std::vector<float> widths = BandWidths(source);
  for (size_t i = 0; i < source.size(); ++i) {
    const float low = source[i] - 0.5f * widths[i];
    const float high = source[i] + 0.5f * widths[i];
    for (size_t k = 0; k < r.centres.size(); ++k) {
      const float target_low = r.centres[k] / half_step;
      const float target_high = r.centres[k] * half_step;
      // Negative or zero when the two bands do not meet; such pairs get no share.
      const float overlap = std::min(high, target_high) - std::max(low, target_low);
      // Dividing by the target width turns the energy moved back into a density: a source band
      // 0.01 Hz wide lying wholly in a target band of 0.02 Hz gets weight 0.5. Parts of source
      // bands outside the target grid get no share, so their energy is not carried over.
      if (overlap > 0.0f) r.shares.push_back({i, k, overlap / r.widths[k]});
    }
  }
  return r;
}

Ww3NetcdfWriter::Ww3NetcdfWriter(const std::string& name, GeometricFrequencies frequencies)
    : file_(name), asked_(frequencies) {}

void Ww3NetcdfWriter::Begin(const BoundaryGrid& grid) {
  if (!grid.latitude || !grid.longitude) {
    Fail("no position for the WAVEWATCH III file '" + file_.name() +
         "' (ww3_bounc places each station by it): give --position LAT,LON");
  }
  latitude_ = *grid.latitude;
  longitude_ = *grid.longitude;
  // Chosen before anything is defined, because the number of centres sets the length of the
  // frequency dimension.
  const GeometricFrequencies g = asked_.count > 0 ? asked_ : DefaultWw3Frequencies(grid.frequencies);
  rebinning_ = MakeFrequencyRebinning(grid.frequencies, g);
  nf_source_ = grid.frequencies.size();
  nd_ = static_cast<size_t>(grid.directions);
  // ww3_bounc reads direction(1) alone and steps the others counterclockwise
  // (TH = 90 - direction, increasing): going to 90, 90 - step, ... Going to
  // g is coming from g + 180: bin (270 - m step) / step of the source.
  std::vector<float> directions(nd_);
  direction_source_.resize(nd_);
  const int n = grid.directions;
  for (int m = 0; m < n; ++m) {
    // Adding 360 keeps the argument of fmod positive, so the result lies in [0, 360).
    const float going_to = std::fmod(90.0f - 360.0f * static_cast<float>(m) / static_cast<float>(n) + 360.0f, 360.0f);
    directions[static_cast<size_t>(m)] = going_to;
    // With n = 36, m = 0 takes bin 27 (from 270, going to 90). For m = 28 the difference is -1,
    // which adding n wraps to bin 35: from 350, going to 170.
    const int from_bin = ((3 * n / 4 - m) % n + n) % n;
    direction_source_[static_cast<size_t>(m)] = static_cast<size_t>(from_bin);
  }
  const int id = file_.id();
  int time_dim = -1, station_dim = -1, string_dim = -1, freq_dim = -1, dir_dim = -1;
  file_.Check(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim));
  file_.Check(nc_def_dim(id, "station", 1, &station_dim));
  file_.Check(nc_def_dim(id, "string16", 16, &string_dim));
  file_.Check(nc_def_dim(id, "frequency", rebinning_.centres.size(), &freq_dim));
  file_.Check(nc_def_dim(id, "direction", nd_, &dir_dim));
  time_ = TimeVariable(file_, time_dim);
  const int station = Variable(file_, "station", NC_INT, {station_dim}, nullptr, nullptr);
  const int station_name = Variable(file_, "station_name", NC_CHAR, {station_dim, string_dim}, nullptr, nullptr);
  Text(file_, station_name, "long_name", "station name");
  latitude_id_ = Variable(file_, "latitude", NC_FLOAT, {time_dim, station_dim}, "degree_north", "latitude");
  longitude_id_ = Variable(file_, "longitude", NC_FLOAT, {time_dim, station_dim}, "degree_east", "longitude");
  const int frequency = Variable(file_, "frequency", NC_FLOAT, {freq_dim}, "s-1", "sea_surface_wave_frequency");
  const int direction = Variable(file_, "direction", NC_FLOAT, {dir_dim}, "degree", "sea_surface_wave_to_direction");
  efth_ = Variable(file_, "efth", NC_FLOAT, {time_dim, station_dim, freq_dim, dir_dim}, "m2 s rad-1",
                   "sea_surface_wave_directional_variance_spectral_density");
  FillValue(file_, efth_);
  Text(file_, NC_GLOBAL, "product_name", "boundary spectra for ww3_bounc");
  Text(file_, NC_GLOBAL, "source", "Quellan Tools");
  file_.Check(nc_enddef(id));
  const int one = 1;
  file_.Check(nc_put_var_int(id, station, &one));
  // The write below takes exactly 16 characters, so longer names are cut and shorter ones padded
  // with blanks.
  std::string name = grid.station.substr(0, 16);
  name.resize(16, ' ');
  const size_t name_at[] = {0, 0};
  const size_t name_count[] = {1, 16};
  file_.Check(nc_put_vara_text(id, station_name, name_at, name_count, name.data()));
  file_.Check(nc_put_var_float(id, frequency, rebinning_.centres.data()));
  file_.Check(nc_put_var_float(id, direction, directions.data()));
  values_.assign(rebinning_.centres.size() * nd_, 0.0f);
}

void Ww3NetcdfWriter::Format(const BoundaryRecord&, std::string& bytes) const { bytes.clear(); }

void Ww3NetcdfWriter::Record(const BoundaryRecord& record, std::string&) {
  if (record.density.empty()) {
    // `written_` stays as it is, so the next record with data follows without a gap on the time
    // axis.
    left_out_ += 1;
    return;
  }
  // The shares add into `values_`, as several source bands can feed one target band, so the
  // previous record must be cleared first.
  std::fill(values_.begin(), values_.end(), 0.0f);
  for (const FrequencyRebinning::Share& share : rebinning_.shares) {
    const float* from = record.density.data() + share.source * nd_;
    float* to = values_.data() + share.target * nd_;
    // A density per degree becomes one per radian by multiplying by the degrees in a radian: 1 per
    // degree is about 57.3 per radian.
    for (size_t m = 0; m < nd_; ++m) to[m] += share.weight * from[direction_source_[m]] * kDegreesPerRadian;
  }
  const int id = file_.id();
  const size_t at[] = {written_, 0, 0, 0};
  const size_t count[] = {1, 1, rebinning_.centres.size(), nd_};
  const double time = static_cast<double>(record.time);
  file_.Check(nc_put_var1_double(id, time_, at, &time));
  // The position is defined along time as well as station, so it is repeated for every record.
  file_.Check(nc_put_var1_float(id, latitude_id_, at, &latitude_));
  file_.Check(nc_put_var1_float(id, longitude_id_, at, &longitude_));
  file_.Check(nc_put_vara_float(id, efth_, at, count, values_.data()));
  written_ += 1;
}

// The notice follows the commit, which throws on failure, so it is given only for a file that has
// its final name.
void Ww3NetcdfWriter::End(NoticeSink& notices) {
  file_.Commit();
  if (left_out_ > 0) {
    notices.Notice("*** " + file_.name() + ": " + std::to_string(left_out_) +
                   " records without data left out (ww3_bounc would read fill values as energy)");
  }
}

}  // namespace quellan
