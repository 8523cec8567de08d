#pragma once
// The netCDF boundary files: CF and wavespectra conventions, and the station file
// that WAVEWATCH III's ww3_bounc reads. The netCDF C library is not thread-safe:
// every call of these writers runs on the thread that writes the run's files
// (Begin, Record, End), none in Format.
//
// Each file is written as NAME.part and renamed at End, so a run that stops
// early (an error, Ctrl-C, SIGTERM) never leaves a netCDF file that looks complete.

#include <memory>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "formats/boundary_spectra.h"

namespace quellan {

/// A file being written under NAME.part; closed and removed again unless committed.
class NetcdfOutput {
 public:
  /// Creates NAME.part (64-bit offset format, an unlimited time dimension).
  explicit NetcdfOutput(std::string name);
  ~NetcdfOutput();
  NetcdfOutput(const NetcdfOutput&) = delete;
  NetcdfOutput& operator=(const NetcdfOutput&) = delete;

  [[nodiscard]] int id() const { return id_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  /// Ends the run naming the file when `status` is a netCDF error.
  void Check(int status) const;
  /// Closes the file and gives it its name.
  void Commit();

 private:
  std::string name_;
  std::string temporary_;
  int id_ = -1;
  std::unique_ptr<RemovedOnInterrupt> guard_;  // Ctrl-C and SIGTERM remove the temporary file
};

/// CF and wavespectra conventions: `efth(time, freq, dir)` in m2/Hz/degree, `freq`
/// in Hz, `dir` nautical coming from, `time` in seconds since 1970, `lat`/`lon`
/// when known, `dpt`, `wspd`/`wdir` when there is wind; records without data
/// hold the fill value.
class CfNetcdfWriter final : public BoundaryWriter {
 public:
  /// `wind`: the run has a wind (wspd and wdir are written).
  CfNetcdfWriter(const std::string& name, bool wind);
  void Begin(const BoundaryGrid& grid) override;
  void Format(const BoundaryRecord& record, std::string& bytes) const override;
  void Record(const BoundaryRecord& record, std::string& bytes) override;
  void End(NoticeSink& notices) override;

 private:
  NetcdfOutput file_;
  bool wind_ = false;
  size_t nf_ = 0, nd_ = 0;
  size_t written_ = 0;
  int time_ = -1, efth_ = -1, wspd_ = -1, wdir_ = -1;
  std::vector<float> fill_;  // one record of fill values
};

/// The geometric frequencies ww3_bounc rebuilds from the first and the last:
/// f1 · factor^k, k = 0..count-1.
struct GeometricFrequencies {
  float first = 0.0f;   // Hz
  float factor = 1.1f;  // above 1
  int count = 0;        // 2 or more
};

/// The default grid for source bands `f`: from the first band by 1.1 until the last is covered.
[[nodiscard]] GeometricFrequencies DefaultWw3Frequencies(std::span<const float> f);

/// Energy-keeping weights from source bands onto a geometric grid: the share of
/// each source band's width that lies in each target band.
struct FrequencyRebinning {
  std::vector<float> centres;  // target centres, Hz
  std::vector<float> widths;   // target widths, Hz
  struct Share {
    size_t source = 0;
    size_t target = 0;
    float weight = 0.0f;  // overlap / target width
  };
  std::vector<Share> shares;
};

[[nodiscard]] FrequencyRebinning MakeFrequencyRebinning(std::span<const float> source, const GeometricFrequencies& to);

/// WAVEWATCH III's station file for ww3_bounc: dimensions `time`, `station` (1),
/// `string16`, `frequency`, `direction`; `efth(time, station, frequency, direction)`
/// in m2 s rad-1 with a `_FillValue`, on the geometric grid, directions nautical,
/// going to, from 90 degrees decreasing by 360/n (as ww3_bounc steps them);
/// `latitude`, `longitude`, `station_name`. Records without data are left out
/// (ww3_bounc would take fill values as energy) and counted.
class Ww3NetcdfWriter final : public BoundaryWriter {
 public:
  /// `frequencies`: the grid asked for; a count of 0 takes DefaultWw3Frequencies.
  /// Begin ends the run when the grid has no position (ww3_bounc places a file by it).
  Ww3NetcdfWriter(const std::string& name, GeometricFrequencies frequencies);
  void Begin(const BoundaryGrid& grid) override;
  void Format(const BoundaryRecord& record, std::string& bytes) const override;
  void Record(const BoundaryRecord& record, std::string& bytes) override;
  void End(NoticeSink& notices) override;

 private:
  NetcdfOutput file_;
  GeometricFrequencies asked_;
  float latitude_ = 0.0f, longitude_ = 0.0f;  // degrees north and east
  FrequencyRebinning rebinning_;
  size_t nf_source_ = 0, nd_ = 0;
  std::vector<size_t> direction_source_;  // the coming-from bin of each listed direction
  size_t written_ = 0;
  long left_out_ = 0;
  int time_ = -1, efth_ = -1, latitude_id_ = -1, longitude_id_ = -1;
  std::vector<float> values_;  // one record, frequency-major
};

}  // namespace quellan
