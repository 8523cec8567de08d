/*
 * Drives a set of model file writers as one: the constructor makes a writer for each name given,
 * and Format turns a record into one byte string for each writer. Write then passes these on in
 * order, while End closes the files and drops the writers. Formatting leaves the set unchanged,
 * whereas Write and End change its shared state (the first grid, the last time, the counts), so
 * those calls must come one at a time.
 */
#include "formats/boundary_outputs.h"

#include <algorithm>

#include "formats/swan_spectrum_file.h"

namespace quellan {

// The order here matches the order in which the constructor makes the writers, so the first name
// belongs to the first writer.
std::vector<std::string> BoundaryOutputNames(const BoundaryOutputOptions& options) {
  std::vector<std::string> names;
  for (const std::string* name : {&options.swan, &options.tpar, &options.ww3, &options.netcdf}) {
    if (!name->empty()) names.push_back(*name);
  }
  return names;
}

bool WantsBoundaryOutputs(const BoundaryOutputOptions& options) { return !BoundaryOutputNames(options).empty(); }

BoundaryOutputSet::BoundaryOutputSet(const BoundaryOutputOptions& options, bool wind, RunOutputs& run)
    : directions_(options.directions) {
  const std::vector<std::string> names = BoundaryOutputNames(options);
  if (!names.empty()) first_name_ = names.front();
  if (!options.swan.empty()) writers_.push_back(std::make_unique<SwanSpectrumWriter>(options.swan, options.directions, run));
  if (!options.tpar.empty()) writers_.push_back(std::make_unique<TparWriter>(options.tpar, run));
  if (!options.ww3.empty()) {
    writers_.push_back(std::make_unique<Ww3NetcdfWriter>(options.ww3, options.ww3_frequencies));
  }
  if (!options.netcdf.empty()) writers_.push_back(std::make_unique<CfNetcdfWriter>(options.netcdf, wind));
}

// Slot w belongs to writer w. Write relies on this pairing, so the bytes must come from the same
// set and the same record.
void BoundaryOutputSet::Format(const BoundaryRecord& record, std::vector<std::string>& bytes) const {
  bytes.resize(writers_.size());
  for (size_t w = 0; w < writers_.size(); ++w) writers_[w]->Format(record, bytes[w]);
}

BoundaryWrite BoundaryOutputSet::Write(const BoundaryGrid& grid, const BoundaryRecord& record,
                                       std::vector<std::string>& bytes) {
  // The first record fixes the bands for the whole run. Later ones must match them exactly, and
  // this is tested before the time, so a record with other bands is not counted as late.
  if (!begun_) {
    for (const auto& writer : writers_) writer->Begin(grid);
    frequencies_ = grid.frequencies;
    begun_ = true;
  } else if (grid.frequencies != frequencies_) {
    return BoundaryWrite::kOtherBands;
  }
  // SWAN and ww3_bounc read times forward without a check: a time that goes back
  // or repeats would be read wrong in silence.
  if (last_time_ && record.time <= *last_time_) {
    not_later_ += 1;
    return BoundaryWrite::kNotLater;
  }
  // Only a written record moves the time on: after 7200, both 3600 and 5400 are left out, though
  // 5400 is later than 3600.
  last_time_ = record.time;
  records_ += 1;
  for (size_t w = 0; w < writers_.size(); ++w) writers_[w]->Record(record, bytes[w]);
  return BoundaryWrite::kWritten;
}

void BoundaryOutputSet::End(const BoundaryGrid& grid, NoticeSink& notices) {
  // Without records the files still get their headers, provided the caller knows the bands.
  if (!begun_ && !grid.frequencies.empty()) {
    for (const auto& writer : writers_) writer->Begin(grid);
    begun_ = true;
  }
  if (not_later_ > 0) {
    notices.Notice("*** model boundary files: " + std::to_string(not_later_) +
                   " records not after the one before left out (the models read times forward only)");
  }
  for (const auto& writer : writers_) writer->End(notices);
  // From here empty() is true, while Written() and EmptyFileName() still answer, since they rest
  // on the stored name and count.
  writers_.clear();
}

// The steps depend on each other: the buffer is sized before the conversion fills it, and the
// record has its densities and parameters before the writers format it. The source bins must be a
// multiple of the set's directions, by 1 or an even number, as CanRebinDirections tests; 144 into
// 36 gives 4.
void FillBoundaryRecord(const BoundaryOutputSet& outputs, std::span<const float> frequencies,
                        std::span<const float> going_to, int from_bins, int first_bin, int sense,
                        std::vector<float>& density, BoundaryRecord& record, std::vector<std::string>& bytes) {
  const int nf = static_cast<int>(frequencies.size());
  const int nd = outputs.directions();
  density.resize(static_cast<size_t>(nf * nd));
  ComingFromDensities(going_to, nf, from_bins, first_bin, nd, density, sense);
  record.density = density;
  const std::vector<float> widths = BandWidths(frequencies);
  record.parameters = BoundaryParametersOf(frequencies, widths, nd, density);
  outputs.Format(record, bytes);
}

}  // namespace quellan
