#pragma once
// SWAN's spectral file (version 1, 2-D) and its TPAR file of parameters, as
// SWAN's BOUNDSPEC ... FILE reads them.

#include <string>

#include "core/output_file.h"
#include "formats/boundary_spectra.h"

namespace quellan {

/// SWAN's 2-D spectral file: `TIME` (coding 1), `LONLAT` with the station's
/// position (`LOCATIONS` 0 0 without one: SWAN takes the boundary from its own
/// command, not from these coordinates), `AFREQ` with the grid's frequencies,
/// `NDIR` with its directions in increasing order, `QUANT` VaDens in m2/Hz/degr,
/// then per time its line and `FACTOR` with integer rows (`ZERO` for a record
/// without energy, `NODATA` for one without data).
class SwanSpectrumWriter final : public BoundaryWriter {
 public:
  /// Creates `name` as an output of `run` (a refusal ends the run naming it) for
  /// records on `directions` bins.
  SwanSpectrumWriter(const std::string& name, int directions, RunOutputs& run);
  void Begin(const BoundaryGrid& grid) override;
  void Format(const BoundaryRecord& record, std::string& bytes) const override;
  void Record(const BoundaryRecord& record, std::string& bytes) override;
  void End(NoticeSink& notices) override;

 private:
  OutputFile file_;
  int directions_ = 0;
};

/// SWAN's TPAR file: `TPAR`, then per time `yyyymmdd.hhmmss Hs Tp PkDir Dspr`
/// (m, s, degrees nautical coming from, degrees). SWAN stops at a zero or
/// missing value, so a record without energy is left out and counted.
class TparWriter final : public BoundaryWriter {
 public:
  TparWriter(const std::string& name, RunOutputs& run);
  void Begin(const BoundaryGrid& grid) override;
  void Format(const BoundaryRecord& record, std::string& bytes) const override;
  void Record(const BoundaryRecord& record, std::string& bytes) override;
  void End(NoticeSink& notices) override;

 private:
  OutputFile file_;
  long left_out_ = 0;  // records without energy or data, not written
};

/// The time of a SWAN file line, yyyymmdd.hhmmss (SWAN's time coding 1).
[[nodiscard]] std::string SwanTime(long long seconds);

}  // namespace quellan
