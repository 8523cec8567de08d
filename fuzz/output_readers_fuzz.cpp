// The readers of the program's own output files (read back by the viewer) over
// any bytes: as a Kelmarin spectrum file, a wave parameter file, a Dravok
// format file, a spectral table and a SWAN spectral file (the netCDF model files
// go to the netCDF library, which the netCDF target covers). Each ends at the end of the file or with a
// refusal naming the file and the line.

#include <cstddef>
#include <cstdint>

#include "core/float_mode.h"
#include "formats/boundary_reader.h"
#include "formats/dravok_format_reader.h"
#include "formats/kelmarin_spectrum_reader.h"
#include "formats/spectral_table_reader.h"
#include "formats/wave_parameter_reader.h"
#include "fuzz_input.h"

namespace {

using namespace quellan;

void ReadSpectra(const std::string& name) {
  NoNotices notices;
  SpectrumReader reader = OpenSpectrumReader(name, notices);
  fuzz::Expect(IsSpectrumDirectionCount(reader.directions), "35, 72 or 144 directions");
  SpectrumRecord record;
  while (ReadSpectrumRecord(reader, record, notices)) {
    fuzz::Expect(record.densities.size() == reader.frequencies.size() * static_cast<size_t>(reader.directions),
                 "a density per frequency and direction");
  }
}

void ReadParameters(const std::string& name) {
  NoNotices notices;
  WaveParameterReader reader = OpenWaveParameterReader(name);
  WaveParameterRow row;
  while (ReadWaveParameterRow(reader, row, notices)) {
  }
}

void ReadDravok(const std::string& name) {
  NoNotices notices;
  DravokFormatReader reader = OpenDravokFormatReader(name);
  DravokRecord record;
  while (ReadDravokRecord(reader, record, notices)) {
  }
}

void ReadTable(const std::string& name) {
  NoNotices notices;
  SpectralTableReader reader = OpenSpectralTableReader(name);
  SpectralTableRow row;
  while (ReadSpectralTableRow(reader, row, notices)) {
  }
}

void ReadSwan(const std::string& name) {
  if (IsNetcdfFile(name)) return;
  BoundaryReader reader;
  OpenBoundaryReader(name, reader);
  BoundaryFileRecord record;
  while (ReadBoundaryFileRecord(reader, record)) {
    fuzz::Expect(record.densities.size() == reader.frequencies.size() * reader.directions.size(),
                 "a density per frequency and direction");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = quellan::fuzz::WriteScratchFile(data, size);
  using quellan::fuzz::Location;
  for (void (*read)(const std::string&) : {ReadSpectra, ReadParameters, ReadDravok, ReadTable, ReadSwan}) {
    quellan::fuzz::UnlessRefusedAt(name, Location::kLine, [&] { read(name); });
  }
  return 0;
}
