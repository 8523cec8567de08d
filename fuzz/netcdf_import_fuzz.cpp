// The netCDF readers of the importers over files the fuzz input describes: an
// NDBC spectra file or a CDIP wave file, written through the netCDF library with
// the documented variables, dimensions and attributes, where the input drops a
// variable or a dimension here, changes a type, a shape, a length, an attribute
// or a value there. Fuzzing the bytes of a file instead would mostly test the
// library's own header parser (not ours to fix, and not instrumented).
// An empty input describes a file each reader reads whole.

#include <netcdf.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "core/float_mode.h"
#include "fuzz_input.h"
#include "importers/cdip_netcdf_reader.h"
#include "importers/ndbc_netcdf_reader.h"

namespace {

using namespace quellan;

struct DimSpec {
  const char* name;
  std::size_t length;  // as documented
  bool present;        // in a documented file
};

struct AttributeSpec {
  const char* name;
  double value;
};

struct VarSpec {
  const char* name;
  nc_type type;
  std::vector<const char*> dims;
  const char* units;                    // nullptr: none
  std::vector<AttributeSpec> numbers;   // numeric attributes
  double base;                          // value of element k: base + step·k
  double step;
};

// Values that readers trip over: markers, NaN, infinities, the type limits.
constexpr double kSpecial[] = {0.0,  -0.0,    -999.99, -32767.0, 9.96921e36, 1e30, -1e30, 1e-40, 127.0,
                               -1.0, 99999.0, 1.0,     0.5,      1e300,      -1e300};

// True once in n draws (never once the input is used up).
bool Rarely(FuzzedDataProvider& in, int n) { return in.ConsumeIntegralInRange<int>(0, n - 1) == n - 1; }

double AnyValue(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return in.ConsumeBool() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 2: return in.PickValueInArray(kSpecial);
    default: return in.ConsumeFloatingPoint<double>();
  }
}

nc_type AnyType(FuzzedDataProvider& in) {
  static constexpr nc_type kTypes[] = {NC_BYTE, NC_SHORT, NC_INT, NC_FLOAT, NC_DOUBLE, NC_CHAR};
  return in.PickValueInArray(kTypes);
}

// The most values of one variable (four dimensions of 150 would hold 5·10^8,
// all written as fill when the file is defined).
constexpr std::size_t kMostValues = 20000;

// The values of a variable of these dimension lengths; nothing above kMostValues.
std::optional<std::size_t> ValueCount(const std::vector<std::size_t>& lengths) {
  for (std::size_t length : lengths) {
    if (length == 0) return 0;
  }
  std::size_t total = 1;
  for (std::size_t length : lengths) {
    if (total > kMostValues / length) return std::nullopt;
    total *= length;
  }
  return total;
}

class FileBuilder {
 public:
  FileBuilder(FuzzedDataProvider& in, int nc) : in_(in), nc_(nc) {}

  void Dimensions(const std::vector<DimSpec>& shapes) {
    for (const DimSpec& shape : shapes) {
      if (shape.present == Rarely(in_, 16)) continue;
      std::size_t length = shape.length;
      if (Rarely(in_, 8)) length = in_.ConsumeIntegralInRange<std::size_t>(0, 150);
      const bool unlimited = Rarely(in_, 8);
      int id = -1;
      if (nc_def_dim(nc_, shape.name, unlimited ? NC_UNLIMITED : length, &id) != NC_NOERR) continue;
      ids_.push_back(id);
      names_.push_back(shape.name);
      lengths_.push_back(length);
    }
  }

  void Variables(const std::vector<VarSpec>& shapes) {
    for (const VarSpec& shape : shapes) {
      if (Rarely(in_, 16)) continue;
      Define(shape);
    }
  }

  void TextAttribute(int var, const char* name, const char* text) {
    if (Rarely(in_, 16)) return;
    const std::string value = Rarely(in_, 8) ? in_.ConsumeRandomLengthString(40) : std::string(text);
    (void)nc_put_att_text(nc_, var, name, value.size(), value.data());
  }

  // Leaves define mode and writes every variable's values.
  void Write() {
    if (nc_enddef(nc_) != NC_NOERR) return;
    for (const Defined& v : defined_) {
      const std::size_t total = *ValueCount(v.count);
      if (total == 0) continue;
      if (v.type == NC_CHAR) {
        std::string text = Rarely(in_, 4) ? in_.ConsumeRandomLengthString(total) : std::string("Fuzz Bay 098");
        text.resize(total, ' ');
        (void)nc_put_vara_text(nc_, v.id, v.start.data(), v.count.data(), text.data());
        continue;
      }
      std::vector<double> values(total);
      for (std::size_t k = 0; k < total; ++k) {
        values[k] = Rarely(in_, 16) ? AnyValue(in_) : v.base + v.step * static_cast<double>(k);
      }
      // A value the type cannot hold is refused by the library (NC_ERANGE) and left as fill.
      (void)nc_put_vara_double(nc_, v.id, v.start.data(), v.count.data(), values.data());
    }
  }

 private:
  struct Defined {
    double base;  // of the shape, which does not outlive the call that defines the variable
    double step;
    int id;
    nc_type type;
    std::vector<std::size_t> start;
    std::vector<std::size_t> count;
  };

  int DimensionIndex(const char* name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (std::string(names_[i]) == name) return static_cast<int>(i);
    }
    return -1;
  }

  void Define(const VarSpec& shape) {
    const nc_type type = Rarely(in_, 8) ? AnyType(in_) : shape.type;
    std::vector<int> dims;
    if (Rarely(in_, 8) && !ids_.empty()) {
      const int rank = in_.ConsumeIntegralInRange<int>(0, 4);
      for (int d = 0; d < rank; ++d) dims.push_back(in_.ConsumeIntegralInRange<int>(0, static_cast<int>(ids_.size()) - 1));
    } else {
      for (const char* name : shape.dims) {
        const int index = DimensionIndex(name);
        if (index < 0) return;  // its dimension is not in the file
        dims.push_back(index);
      }
    }
    std::vector<int> dim_ids;
    Defined v{shape.base, shape.step, -1, type, {}, {}};
    for (int index : dims) {
      dim_ids.push_back(ids_[static_cast<std::size_t>(index)]);
      v.start.push_back(0);
      v.count.push_back(lengths_[static_cast<std::size_t>(index)]);
    }
    if (!ValueCount(v.count)) return;
    if (nc_def_var(nc_, shape.name, type, static_cast<int>(dim_ids.size()), dim_ids.data(), &v.id) != NC_NOERR) return;
    if (shape.units != nullptr) TextAttribute(v.id, "units", shape.units);
    for (const AttributeSpec& attribute : shape.numbers) Number(v.id, type, attribute);
    if (Rarely(in_, 16)) {
      static constexpr AttributeSpec kOthers[] = {
          {"_FillValue", -999.99}, {"missing_value", -999.99}, {"scale_factor", 0.01}, {"add_offset", 1.0}};
      Number(v.id, type, in_.PickValueInArray(kOthers));
    }
    defined_.push_back(v);
  }

  // A numeric attribute: a fill value in the variable's type, a scale or offset
  // in double (else in double or float), now and then two values long.
  void Number(int var, nc_type type, const AttributeSpec& attribute) {
    if (Rarely(in_, 16)) return;
    const double values[2] = {Rarely(in_, 8) ? AnyValue(in_) : attribute.value, AnyValue(in_)};
    const std::size_t length = Rarely(in_, 16) ? 2 : 1;
    const bool packing = std::string(attribute.name) == "scale_factor" || std::string(attribute.name) == "add_offset";
    nc_type stored = type == NC_CHAR || packing ? NC_DOUBLE : type;
    // A _FillValue of another type than its variable's makes the library (4.9, netCDF-4
    // files) read past its own copy when it writes the file: the fill keeps the type.
    if (Rarely(in_, 8) && std::string(attribute.name) != "_FillValue") stored = in_.ConsumeBool() ? NC_DOUBLE : NC_FLOAT;
    (void)nc_put_att_double(nc_, var, attribute.name, stored, length, values);
  }

  FuzzedDataProvider& in_;
  int nc_;
  std::vector<int> ids_;
  std::vector<const char*> names_;
  std::vector<std::size_t> lengths_;
  std::vector<Defined> defined_;
};

// NDBC's {station}w9999.nc: packed integers over (time, frequency, latitude, longitude).
void BuildNdbc(FileBuilder& file) {
  file.Dimensions({{"time", 3, true}, {"frequency", 47, true}, {"latitude", 1, true}, {"longitude", 1, true},
                   {"other", 2, false}});
  const std::vector<const char*> grid = {"time", "frequency", "latitude", "longitude"};
  const std::vector<AttributeSpec> packed = {{"_FillValue", -32767.0}, {"scale_factor", 1e-5}};
  file.Variables({
      {"time", NC_INT, {"time"}, "seconds since 1970-01-01T00:00:00+00:00", {}, 1433808000.0, 3600.0},
      {"frequency", NC_FLOAT, {"frequency"}, "Hz", {}, 0.02, 0.0095},
      {"latitude", NC_FLOAT, {"latitude"}, nullptr, {}, 27.59, 0.0},
      {"longitude", NC_FLOAT, {"longitude"}, nullptr, {}, -82.93, 0.0},
      {"spectral_wave_density", NC_INT, grid, nullptr, packed, 120000.0, 3.0},
      {"mean_wave_dir", NC_INT, grid, nullptr, packed, 27000000.0, 1.0},
      {"principal_wave_dir", NC_INT, grid, nullptr, packed, 26000000.0, 1.0},
      {"wave_spectrum_r1", NC_INT, grid, nullptr, packed, 50000.0, 0.0},
      {"wave_spectrum_r2", NC_INT, grid, nullptr, packed, 30000.0, 0.0},
  });
  file.TextAttribute(NC_GLOBAL, "station", "42098");
}

// CDIP's wave file: floats over (waveTime, waveFrequency), the station in meta variables.
void BuildCdip(FileBuilder& file) {
  file.Dimensions({{"waveTime", 2, true}, {"waveFrequency", 64, true}, {"metaStationNameLength", 32, true},
                   {"station", 2, false}});
  const std::vector<const char*> record = {"waveTime"};
  const std::vector<const char*> band = {"waveFrequency"};
  const std::vector<const char*> grid = {"waveTime", "waveFrequency"};
  const std::vector<AttributeSpec> fill = {{"_FillValue", -999.99}};
  file.Variables({
      {"waveTime", NC_INT, record, "seconds since 1970-01-01 00:00:00 UTC", {}, 1549411200.0, 1800.0},
      {"waveFlagPrimary", NC_BYTE, record, nullptr, {}, 1.0, 0.0},
      {"waveHs", NC_FLOAT, record, "m", fill, 1.17, 0.1},
      {"waveTp", NC_FLOAT, record, "s", fill, 9.0, 0.5},
      {"waveTa", NC_FLOAT, record, "s", fill, 8.58, 0.1},
      {"waveDp", NC_FLOAT, record, "degreeT", fill, 28.9, 1.0},
      {"waveFrequency", NC_FLOAT, band, "Hz", {}, 0.025, 0.0075},
      {"waveBandwidth", NC_FLOAT, band, "Hz", {}, 0.0075, 0.0},
      {"waveFrequencyFlagPrimary", NC_BYTE, band, nullptr, {}, 1.0, 0.0},
      {"waveEnergyDensity", NC_FLOAT, grid, nullptr, fill, 0.05, 0.01},
      {"waveMeanDirection", NC_FLOAT, grid, nullptr, fill, 30.0, 1.0},
      {"waveA1Value", NC_FLOAT, grid, nullptr, fill, 0.5, 0.001},
      {"waveB1Value", NC_FLOAT, grid, nullptr, fill, 0.3, -0.001},
      {"waveA2Value", NC_FLOAT, grid, nullptr, fill, 0.2, 0.001},
      {"waveB2Value", NC_FLOAT, grid, nullptr, fill, -0.1, 0.001},
      {"waveCheckFactor", NC_FLOAT, grid, nullptr, fill, 1.0, 0.0},
      {"metaWaterDepth", NC_FLOAT, {}, "m", fill, 550.0, 0.0},
      {"metaStationName", NC_CHAR, {"metaStationNameLength"}, nullptr, {}, 0.0, 0.0},
      {"metaDeployLatitude", NC_FLOAT, {}, "degrees_north", fill, 32.9, 0.0},
      {"metaDeployLongitude", NC_FLOAT, {}, "degrees_east", fill, -117.3, 0.0},
  });
}

// Enough records to take every path; a long time dimension should not slow the run.
constexpr std::size_t kMostRecords = 20;

void ReadNdbc(const std::string& path) {
  const std::unique_ptr<NdbcRecordSource> source = OpenNdbcNetcdf(path, "42098");
  NdbcImportRecord record;
  for (std::size_t k = 0; k < kMostRecords && source->Next(record); ++k) {
    for (const NdbcBand& band : record.bands) fuzz::Expect(band.f > 0.0f && band.f < 1.0f, "a band frequency in Hz");
  }
}

void ReadCdip(const std::string& path) {
  CdipNetcdfSource source = OpenCdipNetcdf(path);
  CdipNetcdfRecord record;
  const std::size_t count = CdipRecordCount(source);
  for (std::size_t k = 0; k < count && k < kMostRecords; ++k) {
    ReadCdipNetcdfRecord(source, k, record);
    fuzz::Expect(record.bands.size() == source.bands.size(), "a record holds the file's bands");
  }
}

}  // namespace

// The library keeps allocations from one file to the next, so libFuzzer would
// run its leak check after nearly every input, at twenty times the cost of the
// input itself. The text targets check for leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool cdip = in.ConsumeBool();
  // Now and then a netCDF-4 (HDF5) file, where the types and fill defaults differ.
  const int mode = Rarely(in, 8) ? NC_CLOBBER | NC_NETCDF4 : NC_CLOBBER;
  const std::string& path = quellan::fuzz::ScratchFileName();
  int nc = -1;
  if (nc_create(path.c_str(), mode, &nc) != NC_NOERR) return 0;
  FileBuilder file(in, nc);
  if (cdip) {
    BuildCdip(file);
  } else {
    BuildNdbc(file);
  }
  file.Write();
  if (nc_close(nc) != NC_NOERR) return 0;
  if (cdip) {
    quellan::fuzz::UnlessRefusedAt(path, quellan::fuzz::Location::kFile, [&] { ReadCdip(path); });
  } else {
    quellan::fuzz::UnlessRefusedAt(path, quellan::fuzz::Location::kFile, [&] { ReadNdbc(path); });
  }
  return 0;
}
