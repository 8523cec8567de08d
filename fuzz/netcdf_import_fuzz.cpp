// The netCDF readers of the importers over any bytes: as NDBC spectra and as a
// CDIP wave file. The netCDF library itself is not instrumented; what is fuzzed
// is how our readers take what it hands over (dimensions, fill values, shapes).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/float_mode.h"
#include "fuzz_input.h"
#include "importers/cdip_netcdf_reader.h"
#include "importers/ndbc_netcdf_reader.h"

namespace {

using namespace quellan;

// Enough records to take every path; a file's length alone should not slow the run.
constexpr std::size_t kMostRecords = 200;

void ReadNdbc(const std::string& path) {
  const std::unique_ptr<NdbcRecordSource> source = OpenNdbcNetcdf(path, "");
  NdbcImportRecord record;
  for (std::size_t k = 0; k < kMostRecords && source->Next(record); ++k) {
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

// A damaged classic header makes the library allocate what it declares (16 GB
// and more) while opening the file. That is the library's to answer: here such
// an allocation fails, the library reports it and the reader refuses the file.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=512"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = quellan::fuzz::WriteScratchFile(data, size);
  quellan::fuzz::UnlessRefused([&] { ReadNdbc(path); });
  quellan::fuzz::UnlessRefused([&] { ReadCdip(path); });
  return 0;
}
