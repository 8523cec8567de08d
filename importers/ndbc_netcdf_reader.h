#pragma once
// NDBC's netCDF spectra (`{station}w9999.nc`): variables `time` (seconds since
// 1970-01-01 UTC), `frequency` (Hz), `spectral_wave_density`, `mean_wave_dir`,
// `principal_wave_dir`, `wave_spectrum_r1` and `wave_spectrum_r2` over (time,
// frequency[, latitude, longitude]), packed with the `scale_factor`,
// `add_offset` and `_FillValue` of their attributes. Read with the netCDF
// library, so classic, 64-bit offset and netCDF-4 files all read.

#include <memory>
#include <string>

#include "importers/ndbc_record_source.h"

namespace quellan {

/// Opens the file and checks its variables; a file without the directional
/// variables is refused (item 1 needs them), as is one of another station than
/// `expected_station` (when not empty). Errors read `file: variable name: what`.
/// A record whose densities are all fill is passed over and counted; a band
/// whose directional values are fill is written with r = α = 0.
[[nodiscard]] std::unique_ptr<NdbcRecordSource> OpenNdbcNetcdf(const std::string& path,
                                                              const std::string& expected_station);

}  // namespace quellan
