// The readers of NDBC's text data files over any bytes, plain or gzip: as a
// historical and a realtime spectral file and as both kinds of meteorological
// file. Every row holds one value and one marker per band.

#include <cstddef>
#include <cstdint>

#include "core/float_mode.h"
#include "fuzz_input.h"
#include "importers/ndbc_text_files.h"

namespace {

using namespace quellan;

constexpr NdbcFileKind kSpectral = NdbcFileKind::kDensity;

const NdbcFileName kSpectralNames[] = {
    {kSpectral, "41010", false, "2019"},                // 41010w2019.txt
    {NdbcFileKind::kR1, "41010", false, "2019"},        // 41010j2019.txt: hundredths
    {kSpectral, "44013", true, ""},                     // 44013.data_spec: frequencies in each row
    {NdbcFileKind::kAlpha1, "44013", true, ""},         // 44013.swdir
};

const NdbcFileName kMetNames[] = {
    {NdbcFileKind::kMeteorological, "46097", false, "201908qc"},  // 46097h201908qc.txt
    {NdbcFileKind::kMeteorological, "44013", true, ""},           // 44013.txt
};

void ReadSpectral(const std::string& path, const NdbcFileName& name) {
  NdbcSpectralFile file = OpenSpectralFile(path, name);
  NdbcSpectralRow row;
  while (ReadSpectralRow(file, row)) {
    fuzz::Expect(row.values.size() == row.f.size() && row.missing.size() == row.f.size(),
                 "a value and a marker per band");
  }
}

void ReadMet(const std::string& path, const NdbcFileName& name) {
  NdbcMetFile file = OpenMetFile(path, name);
  NdbcMetRow row;
  while (ReadMetRow(file, row)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = quellan::fuzz::WriteScratchFile(data, size);
  using quellan::fuzz::Location;
  for (const NdbcFileName& name : kSpectralNames) {
    quellan::fuzz::UnlessRefusedAt(path, Location::kLine, [&] { ReadSpectral(path, name); });
  }
  for (const NdbcFileName& name : kMetNames) {
    quellan::fuzz::UnlessRefusedAt(path, Location::kLine, [&] { ReadMet(path, name); });
  }
  return 0;
}
