/*
 * Turns a one-station wave file into records handed out one at a time. Opening checks the declared
 * sizes, reads the bands, times and per-record values, and binds the band variables without
 * reading them; the resulting source carries all state from then on. A record request picks the
 * per-record values by index and takes its band values from one cached block, which is refilled
 * from the requested record when it lies outside. Requests in rising order therefore load a block
 * once, while jumping back costs a new read. Values equal to their variable's fill marker become
 * absent or zeroed instead of being passed on as numbers.
 */
#include "importers/cdip_netcdf_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/errors.h"

namespace quellan {
namespace {

// This and kFrequency each name a dimension and also the variable along it, so one constant serves
// both lookups.
constexpr const char* kTime = "waveTime";
constexpr const char* kFrequency = "waveFrequency";
// Only a ceiling for the lengths allocated before the bands are known; CheckCdipLayout later
// decides on the layout itself.
constexpr std::size_t kMostCdipBands = 100;

// The marker CDIP documents for its float variables, used when one has no _FillValue.
constexpr float kCdipFill = -999.99f;

// NaN needs its own test because it equals nothing, itself included: a NaN `fill` would match no
// value by comparison.
bool IsMissing(float value, float fill) {
  // A value the file never wrote holds the library's default fill, whatever _FillValue says.
  return std::isnan(value) || value == fill || value == NC_FILL_FLOAT;
}

std::optional<float> Present(float value, float fill) {
  if (IsMissing(value, fill)) return std::nullopt;
  return value;
}

// Binds a variable, the check of its dimensions and its fill marker in one step, so later reads
// can rely on the index order: with (waveTime, waveFrequency) a start of {index, 0} means record,
// then band. No values are read here.
CdipFloatVariable FloatVariable(const NetcdfFile& file, const char* name, const std::vector<std::string>& dims) {
  NetcdfVariable variable = RequireVariable(file, name);
  RequireDimensions(variable, dims);
  const float fill = FloatAttribute(variable, "_FillValue").value_or(kCdipFill);
  return {std::move(variable), fill};
}

// For variables of one dimension only, as start and count have a single entry.
std::vector<float> ReadWhole(const CdipFloatVariable& variable, std::size_t length) {
  return ReadFloats(variable.variable, {0}, {length});
}

// The dimension alone decides, even at length 1. OpenCdipNetcdf asks this first, so that such a
// file gets advice instead of a complaint from a later check.
void RefuseSeveralStations(const NetcdfFile& file) {
  if (!FindDimension(file, "station")) return;
  Fail(NetcdfError(file.name(), "",
                   "holds several stations (dimension station): extract one station into a file of its own "
                   "first"));
}

// A dimension of length 0 counts as found: `!length` tests whether the optional holds a value, not
// whether the value is 0.
std::size_t RequireDimension(const NetcdfFile& file, const char* name) {
  std::optional<std::size_t> length = FindDimension(file, name);
  if (!length && FindVariable(file, "spectral_wave_density")) {
    Fail(NetcdfError(file.name(), "", "this is an NDBC spectral file (variable spectral_wave_density): import it "
                                      "with quellan import ndbc"));
  }
  if (!length) Fail(NetcdfError(file.name(), "", std::string("has no dimension ") + name + ": not a CDIP wave file"));
  return *length;
}

// Before anything is allocated for them: records the file can hold, and no
// more bands than a layout the gauge file takes.
void RequirePlausibleSize(const NetcdfFile& file, std::size_t records, std::size_t bands) {
  // FindDimension gives a length but no id, and RequireRecordsInFile needs the id to find the
  // variables along the dimension.
  int time_dimension = -1;
  if (nc_inq_dimid(file.id(), kTime, &time_dimension) == NC_NOERR) {
    RequireRecordsInFile(file.id(), file.name(), time_dimension, records);
  }
  if (bands > kMostCdipBands) {
    Fail(NetcdfError(file.name(), kFrequency,
                     std::to_string(bands) +
                         " frequency bands: only the 64-band and the 100-band layouts can be written as a gauge file"));
  }
}

// Only the beginning is compared, so "seconds since 1970-01-01 00:00:00 UTC" passes and "days
// since 1970-01-01" ends the run. A variable without units is accepted and read as seconds.
void CheckTimeUnits(const NetcdfVariable& time) {
  const std::optional<std::string> units = TextAttribute(time, "units");
  if (!units) return;
  const std::string expected = "seconds since 1970-01-01";
  if (units->compare(0, expected.size(), expected) == 0) return;
  Fail(NetcdfError(time.file_name, time.name, "units \"" + *units + "\", expected \"" + expected + " ...\""));
}

// The station's position: CDIP renamed metaStationLatitude to metaDeployLatitude.
std::optional<double> Coordinate(const NetcdfFile& file, const char* name, const char* older_name) {
  std::optional<NetcdfVariable> variable = FindVariable(file, name);
  if (!variable) variable = FindVariable(file, older_name);
  if (!variable) Fail(NetcdfError(file.name(), name, std::string("not in the file (nor the older ") + older_name + ")"));
  const double value = ReadFirstDouble(*variable);
  const float fill = FloatAttribute(*variable, "_FillValue").value_or(kCdipFill);
  // The fill is a float, so the double is narrowed before the exact comparison; at double
  // precision the decimal -999.99 and its float differ. The limit of 360 also drops a -999.99 in a
  // file whose _FillValue names another marker.
  if (IsMissing(static_cast<float>(value), fill) || std::fabs(value) > 360.0) return std::nullopt;
  return value;
}

// Name and depth may be absent and then keep their defaults. A position is stricter: Coordinate
// ends the run when neither variable name exists, and gives nothing only for a fill or impossible
// value.
CdipNetcdfStation ReadStation(const NetcdfFile& file) {
  CdipNetcdfStation station;
  if (std::optional<NetcdfVariable> name = FindVariable(file, "metaStationName")) {
    station.name = ReadText(*name, kMostStationName);
  }
  station.latitude = Coordinate(file, "metaDeployLatitude", "metaStationLatitude");
  station.longitude = Coordinate(file, "metaDeployLongitude", "metaStationLongitude");
  if (std::optional<NetcdfVariable> depth = FindVariable(file, "metaWaterDepth")) {
    const float value = static_cast<float>(ReadFirstDouble(*depth));
    const float fill = FloatAttribute(*depth, "_FillValue").value_or(kCdipFill);
    if (!IsMissing(value, fill) && value > 0.0f) station.depth = value;
  }
  return station;
}

// Must run before any band values are read: source.bands.size() is the row width that ReadBlock
// and ReadCdipNetcdfRecord use to find a record's values.
void ReadBands(const NetcdfFile& file, std::size_t bands, CdipNetcdfSource& source) {
  const CdipFloatVariable frequency = FloatVariable(file, kFrequency, {kFrequency});
  const CdipFloatVariable bandwidth = FloatVariable(file, "waveBandwidth", {kFrequency});
  const std::vector<float> centres = ReadWhole(frequency, bands);
  const std::vector<float> widths = ReadWhole(bandwidth, bands);
  source.bands.resize(bands);
  for (std::size_t b = 0; b < bands; ++b) source.bands[b] = {centres[b], widths[b]};
  // Set before the optional variable is looked up: without it the bands must still pass the flag
  // test in ReadCdipNetcdfRecord, which would otherwise zero them all.
  source.band_flags.assign(bands, kCdipGoodFlag);
  if (std::optional<NetcdfVariable> flags = FindVariable(file, "waveFrequencyFlagPrimary")) {
    RequireDimensions(*flags, {kFrequency});
    source.band_flags = ReadInts(*flags, {0}, {bands});
  }
  const CdipLayoutCheck check = CheckCdipLayout(source.bands);
  if (check.kind == CdipLayoutKind::kRefused) Fail(NetcdfError(file.name(), kFrequency, check.refusal));
  source.layout = check.kind;
}

// The result has an entry for every record of the file, so callers index it without an offset.
// With 1000 records and the range 200 to 300, 100 values are read into entries 200..299 and the
// other 900 hold the fill, which Present turns into nothing. FindRange must have set the range
// before; an empty one makes no library call.
std::vector<float> ReadRange(const CdipFloatVariable& variable, const CdipNetcdfSource& source) {
  std::vector<float> values(source.sample_starts.size(), variable.fill);
  if (source.range_end == source.range_first) return values;
  const std::vector<float> read =
      ReadFloats(variable.variable, {source.range_first}, {source.range_end - source.range_first});
  std::copy(read.begin(), read.end(), values.begin() + static_cast<std::ptrdiff_t>(source.range_first));
  return values;
}

// The range of records from the first that `window` wants to the last.
void FindRange(const CdipSampleWindow& window, CdipNetcdfSource& source) {
  const std::vector<long long>& starts = source.sample_starts;
  source.range_first = 0;
  source.range_end = starts.size();
  // Without a window the whole file stays in range. Otherwise only the ends are trimmed: for
  // starts 10, 20, 30, 40 and a window wanting 20 and 40, the range is 1 to 4 and the unwanted 30
  // is read too. When nothing is wanted, both ends meet at the record count.
  if (!window) return;
  while (source.range_first < starts.size() && !window(starts[source.range_first])) ++source.range_first;
  while (source.range_end > source.range_first && !window(starts[source.range_end - 1])) --source.range_end;
}

// The times come first and whole, because the window is judged on them and their number sizes the
// other vectors. FindRange then has to run before the flags and the four wave values, which are
// read only over its range.
void ReadRecordValues(const NetcdfFile& file, std::size_t records, const CdipSampleWindow& window,
                      CdipNetcdfSource& source) {
  const NetcdfVariable time = RequireVariable(file, kTime);
  RequireDimensions(time, {kTime});
  CheckTimeUnits(time);
  source.sample_starts = ReadLongs(time, {0}, {records});
  FindRange(window, source);
  const NetcdfVariable flags = RequireVariable(file, "waveFlagPrimary");
  RequireDimensions(flags, {kTime});
  source.flags.assign(records, 0);
  if (source.range_end > source.range_first) {
    const std::vector<int> read = ReadInts(flags, {source.range_first}, {source.range_end - source.range_first});
    std::copy(read.begin(), read.end(), source.flags.begin() + static_cast<std::ptrdiff_t>(source.range_first));
  }
  // Bound before reading, since ReadRange needs the checked variable and its fill. They stay in
  // the source because Present later compares against the same markers.
  source.Hs_fill = FloatVariable(file, "waveHs", {kTime});
  source.Tp_fill = FloatVariable(file, "waveTp", {kTime});
  source.Ta_fill = FloatVariable(file, "waveTa", {kTime});
  source.Dp_fill = FloatVariable(file, "waveDp", {kTime});
  source.Hs = ReadRange(source.Hs_fill, source);
  source.Tp = ReadRange(source.Tp_fill, source);
  source.Ta = ReadRange(source.Ta_fill, source);
  source.Dp = ReadRange(source.Dp_fill, source);
}

// The records are read once, in order: a chunk is not wanted again once its
// records are written, so a cache of a few chunks does (16 MiB a variable would
// grow to 120 MB over a ten-year file).
constexpr std::size_t kChunkCacheBytes = 1 << 20;

void FindBandVariables(const NetcdfFile& file, CdipNetcdfSource& source) {
  const std::vector<std::string> dims = {kTime, kFrequency};
  // Entry v here is bound to names[v], so both lists must keep the same order and length. All
  // share the same dimensions, so a swapped pair would pass every check and put one coefficient's
  // values in another's place.
  CdipFloatVariable* variables[] = {&source.energy, &source.direction, &source.a1, &source.b1,
                                    &source.a2,     &source.b2,        &source.check};
  const char* names[] = {"waveEnergyDensity", "waveMeanDirection", "waveA1Value",    "waveB1Value",
                         "waveA2Value",       "waveB2Value",       "waveCheckFactor"};
  for (std::size_t v = 0; v < std::size(variables); ++v) {
    *variables[v] = FloatVariable(file, names[v], dims);
    // The cap holds for each variable, so the seven together keep up to 7 MiB.
    LimitChunkCache(variables[v]->variable, kChunkCacheBytes);
  }
}

// Records per block: 512 records of 64 bands are 128 KiB a variable, and a
// call to the library costs about as much as copying a few thousand values.
constexpr std::size_t kBlockRecords = 512;

// A block starts at the requested record, not at a multiple of 512, and is cut at the range's end.
// With range_end 1000, asking for record 300 loads 300..811 and asking for 812 then loads the last
// 188. `index` must be below range_end, or the unsigned subtraction wraps; the caller checks that
// first.
void ReadBlock(CdipNetcdfSource& source, std::size_t index) {
  CdipBandBlock& block = source.block;
  const std::size_t bands = source.bands.size();
  block.first = index;
  block.count = std::min(kBlockRecords, source.range_end - index);
  const auto read = [&](const CdipFloatVariable& variable) {
    return ReadFloats(variable.variable, {index, 0}, {block.count, bands});
  };
  block.E = read(source.energy);
  block.direction = read(source.direction);
  block.a1 = read(source.a1);
  block.b1 = read(source.b1);
  block.a2 = read(source.a2);
  block.b2 = read(source.b2);
  block.check = read(source.check);
}

}  // namespace

// The size check has to precede the readers, which allocate by the declared lengths. The band
// variables are looked up here though read later, so a missing one ends the run at opening and not
// midway through an import.
CdipNetcdfSource OpenCdipNetcdf(const std::string& name, const CdipSampleWindow& window) {
  // The variables stored in the source hold only the file's id, so later block reads depend on
  // this NetcdfFile staying open with the source.
  CdipNetcdfSource source{NetcdfFile(name)};
  const NetcdfFile& file = source.file;
  RefuseSeveralStations(file);
  const std::size_t records = RequireDimension(file, kTime);
  const std::size_t bands = RequireDimension(file, kFrequency);
  RequirePlausibleSize(file, records, bands);
  ReadBands(file, bands, source);
  ReadRecordValues(file, records, window, source);
  FindBandVariables(file, source);
  source.station = ReadStation(file);
  return source;
}

// Counts the records outside the window too. A loop over a windowed source must go from
// range_first to range_end, since ReadCdipNetcdfRecord refuses the others.
std::size_t CdipRecordCount(const CdipNetcdfSource& source) { return source.sample_starts.size(); }

// Every field of `record` is overwritten, so a caller can reuse one object for a whole file.
void ReadCdipNetcdfRecord(CdipNetcdfSource& source, std::size_t index, CdipNetcdfRecord& record) {
  record.sample_start = source.sample_starts[index];
  record.flag = source.flags[index];
  record.Hs = Present(source.Hs[index], source.Hs_fill.fill);
  record.Tp = Present(source.Tp[index], source.Tp_fill.fill);
  record.Ta = Present(source.Ta[index], source.Ta_fill.fill);
  record.Dp = Present(source.Dp[index], source.Dp_fill.fill);

  const std::size_t bands = source.bands.size();
  const CdipBandBlock& block = source.block;
  if (index < source.range_first || index >= source.range_end) {
    Fail(NetcdfError(source.file.name(), "", "record " + std::to_string(index + 1) + " lies outside the records read"));
  }
  if (block.count == 0 || index < block.first || index >= block.first + block.count) ReadBlock(source, index);
  // Worked out after a possible refill, which changes block.first and replaces the vectors the
  // pointers below look into. Record 305 in a block from 300 with 64 bands starts at value 5 * 64
  // = 320.
  const std::size_t row = (index - block.first) * bands;
  const float* E = block.E.data() + row;
  const float* direction = block.direction.data() + row;
  const float* a1 = block.a1.data() + row;
  const float* b1 = block.b1.data() + row;
  const float* a2 = block.a2.data() + row;
  const float* b2 = block.b2.data() + row;
  const float* check = block.check.data() + row;

  record.bands.assign(bands, CdipBand{});
  record.zeroed_bands = 0;
  for (std::size_t b = 0; b < bands; ++b) {
    CdipBand& band = record.bands[b];
    // The usual fill is itself negative, so the missing test is needed to keep a mere gap from
    // ending the run. In a band not flagged good a negative density is tolerated and zeroed below.
    if (E[b] < 0.0f && source.band_flags[b] == kCdipGoodFlag && !IsMissing(E[b], source.energy.fill)) {
      char text[160];
      std::snprintf(text, sizeof text, "record %zu, band %zu (%.5f Hz): %.7g is negative: an energy density is 0 or more",
                    index + 1, b + 1, static_cast<double>(source.bands[b].frequency), static_cast<double>(E[b]));
      Fail(NetcdfError(source.file.name(), source.energy.variable.name, text));
    }
    band.frequency = source.bands[b].frequency;
    band.bandwidth = source.bands[b].bandwidth;
    // One missing coefficient drops the whole band, its density included. Direction and check
    // factor are left out, as each has its own fallback below.
    const bool usable = source.band_flags[b] == kCdipGoodFlag && !IsMissing(E[b], source.energy.fill) &&
                        E[b] >= 0.0f && !IsMissing(a1[b], source.a1.fill) && !IsMissing(b1[b], source.b1.fill) &&
                        !IsMissing(a2[b], source.a2.fill) && !IsMissing(b2[b], source.b2.fill);
    // The band keeps its frequency and width, set above; the fields not assigned here stay as
    // CdipBand{} left them.
    if (!usable) {
      band.mean_direction = kCdipNoDirection;
      ++record.zeroed_bands;
      continue;
    }
    band.E = E[b];
    band.a1 = a1[b];
    band.b1 = b1[b];
    band.a2 = a2[b];
    band.b2 = b2[b];
    // Rounding can reach a full circle: 359.6 becomes 360, which the remainder turns into 0.
    band.mean_direction = IsMissing(direction[b], source.direction.fill)
                              ? kCdipNoDirection
                              : static_cast<int>(std::lround(direction[b])) % 360;
    band.check = IsMissing(check[b], source.check.fill) ? 0.0f : check[b];
  }
}

}  // namespace quellan
