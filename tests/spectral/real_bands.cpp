/*
 * Gathers measured wave spectra for tests and turns single bands into Cartesian coefficients. Text
 * stations go through one map of rows per file, a join on minutes and a per-band completeness
 * check; netCDF records already hold whole bands and are copied straight across. Both routes
 * append to one vector, text stations first.
 */
#include "real_bands.h"

#include <cmath>
#include <map>
#include <memory>

#include "importers/ndbc_netcdf_reader.h"
#include "importers/ndbc_text_files.h"

namespace quellan::test {
namespace {

// Rows of a spectral file by their minute.
std::map<std::int64_t, NdbcSpectralRow> RowsOf(const std::string& path) {
  NdbcSpectralFile file = OpenSpectralFile(path, ClassifyNdbcFile(path));
  std::map<std::int64_t, NdbcSpectralRow> rows;
  // One row object serves every read, so emplace must copy it; when a minute repeats, the first
  // row stays.
  NdbcSpectralRow row;
  while (ReadSpectralRow(file, row)) rows.emplace(row.minutes, row);
  return rows;
}

// The join of a station's density and four directional files on their minutes;
// `hundredths` where r1 and r2 are printed as integers 0-100.
void AddTextSpectra(const std::string& name, const std::string& w, const std::string& d, const std::string& i,
                    const std::string& j, const std::string& k, bool hundredths, std::vector<RealSpectrum>& out) {
  const auto density = RowsOf(w);
  const auto alpha1 = RowsOf(d);
  const auto alpha2 = RowsOf(i);
  const auto r1 = RowsOf(j);
  const auto r2 = RowsOf(k);
  const float unit = hundredths ? 0.01f : 1.0f;
  for (const auto& [minutes, row] : density) {
    if (!alpha1.contains(minutes) || !alpha2.contains(minutes) || !r1.contains(minutes) || !r2.contains(minutes)) continue;
    // The order alpha1, alpha2, r1, r2 matters: the indices used to build each band below depend
    // on it.
    const NdbcSpectralRow* parts[4] = {&alpha1.at(minutes), &alpha2.at(minutes), &r1.at(minutes), &r2.at(minutes)};
    RealSpectrum spectrum;
    spectrum.source = name + " line " + std::to_string(row.line);
    for (size_t b = 0; b < row.values.size(); ++b) {
      bool missing = row.missing[b] != 0;
      // The size test comes before the lookup, so a directional row shorter than the density row
      // counts as missing there and is not read past its end.
      for (const NdbcSpectralRow* p : parts) missing = missing || b >= p->values.size() || p->missing[b] != 0;
      if (missing) continue;
      // Only r1 and r2 are scaled: a printed 85 becomes 0.85 with hundredths, while the angles
      // stay in degrees.
      spectrum.bands.push_back({row.values[b], parts[2]->values[b] * unit, parts[3]->values[b] * unit,
                                parts[0]->values[b], parts[1]->values[b]});
    }
    // A spectrum is kept even when every band was skipped, so `bands` may be empty.
    out.push_back(std::move(spectrum));
  }
}

}  // namespace

std::vector<RealSpectrum> RealSpectra() {
  const std::string data = QUELLAN_TEST_DATA;
  std::vector<RealSpectrum> spectra;
  const std::string h = data + "/ndbc-41010-2019-historical/41010";
  AddTextSpectra("41010", h + "w2019part.txt.gz", h + "d2019part.txt.gz", h + "i2019part.txt.gz",
                 h + "j2019part.txt.gz", h + "k2019part.txt.gz", true, spectra);
  const std::string r = data + "/ndbc-44013-realtime/44013.";
  AddTextSpectra("44013", r + "data_spec.gz", r + "swdir.gz", r + "swdir2.gz", r + "swr1.gz", r + "swr2.gz", false,
                 spectra);
  const std::unique_ptr<NdbcRecordSource> netcdf = OpenNdbcNetcdf(data + "/ndbc-42098-netcdf/42098w9999.nc", "");
  NdbcImportRecord record;
  while (netcdf->Next(record)) {
    RealSpectrum spectrum;
    spectrum.source = "42098 record " + std::to_string(record.source.line);
    for (const NdbcBand& b : record.bands) spectrum.bands.push_back({b.E, b.r1, b.r2, b.alpha1, b.alpha2});
    spectra.push_back(std::move(spectrum));
  }
  return spectra;
}

MemBand NauticalBand(const RealBand& band) {
  const float t1 = band.alpha1 * 0.01745329f;
  // This factor is π/90, degrees to radians and doubled at once: alpha2 = 90 gives about π, hence
  // a2 = -r2 and b2 near 0.
  const float t2 = band.alpha2 * 0.03490658f;
  return {band.E, band.r1 * std::cos(t1), band.r1 * std::sin(t1), band.r2 * std::cos(t2), band.r2 * std::sin(t2)};
}

}  // namespace quellan::test
