#pragma once
// The one record pipeline of the buoy converters (NDBC and CDIP): records read in
// order, their full-plane spectra (and the half-plane set when asked) estimated on
// the worker pool, each formatted by every writer of the run into its bytes there,
// then written in input order, record by record. A source brings what differs: how
// its records are read and estimated, and what it writes beside the spectra.

#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buoy/buoy_outputs.h"
#include "core/notices.h"
#include "core/worker_pool.h"
#include "formats/boundary_outputs.h"
#include "formats/kelmarin_spectrum_file.h"
#include "spectral/half_plane.h"
#include "spectral/mem_estimator.h"

namespace quellan {

/// One spectrum of a buoy run as a worker hands it to the writers; the spans point
/// into the worker's buffers.
struct BuoySpectrum {
  long line = 0;                           // the record's line in the input, for its errors
  int stamp = 0;                           // TimeStamp of the record
  std::span<const float> frequencies;      // band centres, Hz (full plane)
  std::span<const DirectionRow> going_to;  // full plane, m^2/Hz/rad, one row a band
  int first_bin = 1;                       // bin k of a row lies at (first_bin + sense k) 2.5 degrees,
  int sense = 1;                           // nautical, going to
  std::span<const DirectionRow> nautical;  // the full 2-D file's rows, nautical going to
  SpectrumRecordHeader full_plane_header;  // the full 2-D file's record header
  std::optional<float> wind_speed;         // model files: 10-m wind, m/s, when known
  std::optional<float> wind_direction;     // model files: degrees, nautical, coming from
  std::optional<float> depth;              // model files: water depth at the buoy, m, when known
  const HalfPlaneSpectrum* half_plane = nullptr;  // the projected half plane, when the Kelmarin set is asked
  HalfPlaneParameters parameters;                 // of `half_plane`
  HalfPlaneRecordSettings settings;               // of the Kelmarin set's lines
};

/// What one writer formatted of a record, kept until the record is written.
struct BuoyRecordBytes {
  std::vector<std::string> texts;  // the writer's lines, one text a file
  std::vector<float> values;       // model files: coming-from densities, m^2/Hz/degree
  BoundaryRecord model;            // model files: the record handed to their writers
  HalfPlaneParameters parameters;  // Kelmarin set: for its totals
};

/// One record as every writer formatted it.
struct BuoyFormatted {
  long line = 0;
  int stamp = 0;
  std::vector<float> frequencies;  // band centres, Hz (full plane)
  std::optional<float> depth;      // water depth at the buoy, m, when known
  std::vector<BuoyRecordBytes> writers;  // one a writer of the set, in its order
};

/// A worker's buffers for the writers (large: held with the worker's other spectra).
struct BuoyScratch {
  HalfPlaneSpectrum scaled;
};

/// One output of a buoy run: Begin once before the records, Format on any thread,
/// Record in input order with what Format gave, End once at the end.
class BuoyWriter {
 public:
  virtual ~BuoyWriter() = default;
  virtual void Begin() {}
  virtual void Format(const BuoySpectrum& spectrum, BuoyRecordBytes& bytes, BuoyScratch& scratch) const = 0;
  virtual void Record(const BuoyFormatted& record, BuoyRecordBytes& bytes) = 0;
  virtual void End(NoticeSink& notices) = 0;
};

/// How the model files take a record on other bands than the first one's.
enum class ModelBands {
  kFail,       // the run ends at the record: a model file holds one grid
  kFirstGrid,  // every record is written on the first record's grid
};

/// The writers of one buoy run, in the order their files are written.
class BuoyWriterSet {
 public:
  void Add(std::unique_ptr<BuoyWriter> writer) { writers_.push_back(std::move(writer)); }
  [[nodiscard]] bool empty() const { return writers_.empty(); }
  void Begin();
  void Format(const BuoySpectrum& spectrum, BuoyFormatted& formatted, BuoyScratch& scratch) const;
  void Record(BuoyFormatted& formatted);
  void End(NoticeSink& notices);

 private:
  std::vector<std::unique_ptr<BuoyWriter>> writers_;
};

/// What a buoy converter writes beside its parameter rows.
struct BuoyWriterSettings {
  std::string input;                          // the input file, named in errors
  const HalfPlaneSetup* kelmarin = nullptr;   // the Kelmarin set, when written
  HalfPlaneTotals* half_plane = nullptr;      // the Kelmarin set's totals, counted as it is written
  BuoyOutputChoice choice = BuoyOutputChoice::kNone;  // kFullPlane: the full 2-D file
  int full_plane_count_width = 4;             // columns of each count of its first line
  BoundaryGrid model_grid;  // the model files' position; their directions, bands, depth and station come apart
  ModelBands model_bands = ModelBands::kFail;
};

/// The writers of `outputs` that `settings` asks for: the model files, the full
/// 2-D file, the Kelmarin set (spectrum file, spectral table, half-plane parameters).
/// The Kelmarin set's headers are written by Begin; the model files' grid takes the
/// directions of `outputs`, the input as the station, and each record's bands and depth.
[[nodiscard]] BuoyWriterSet MakeBuoyWriters(BuoyOutputs& outputs, const BuoyWriterSettings& settings);

/// Runs a buoy conversion on `threads` workers (0: the default) in batches of
/// `batch_size` records. `Source` provides `Slot` (with members `BuoyFormatted
/// formatted` and `std::exception_ptr error`), `Work` (a worker's buffers, with
/// `BuoyScratch scratch`), and
///   BatchFill Fill(std::vector<Slot>&)           reads records in order;
///   bool Estimate(Slot&, Work&, BuoySpectrum&)   on a worker: true when the writers take it;
///   bool Write(Slot&)                            in order, the source's own lines first
///                                                (raising `error` where it belongs): true
///                                                when the writers write it.
/// A failure on a worker is kept in the slot's `error`; the files are thus the same
/// whatever the number of threads.
template <typename Source>
void RunBuoyPipeline(Source& source, BuoyWriterSet& writers, int threads, size_t batch_size) {
  using Slot = typename Source::Slot;
  using Work = typename Source::Work;
  WorkerPool pool(threads > 0 ? threads : DefaultThreads(), WorkerPool::Caller::kWorks);
  std::vector<std::unique_ptr<Work>> work;
  for (int worker = 0; worker < pool.size(); ++worker) work.push_back(std::make_unique<Work>());
  const auto fill = [&](std::vector<Slot>& batch) { return source.Fill(batch); };
  const auto estimate = [&](Slot& slot, int worker) {
    Work& mine = *work[static_cast<size_t>(worker)];
    try {
      BuoySpectrum spectrum;
      if (source.Estimate(slot, mine, spectrum)) writers.Format(spectrum, slot.formatted, mine.scratch);
    } catch (...) {
      slot.error = std::current_exception();
    }
  };
  const auto write = [&](std::vector<Slot>& batch, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (source.Write(batch[i])) writers.Record(batch[i].formatted);
    }
  };
  RunInBatches<Slot>(pool, batch_size, fill, estimate, write);
}

}  // namespace quellan
