#include "importers/ndbc_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/output_file.h"
#include "core/worker_pool.h"
#include "formats/companion_names.h"
#include "importers/ndbc_archive_writer.h"
#include "importers/ndbc_netcdf_reader.h"
#include "importers/ndbc_record_source.h"
#include "importers/ndbc_text_files.h"

namespace quellan {
namespace {

constexpr long kProgressEvery = 2000;
// Records formatted together on the pool: about 3 kB each.
constexpr size_t kBatchRecords = 512;

std::string TimeText(const NdbcClock& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

// The most rows held of one realtime file (its 45 days are read whole to be
// turned round): 45 days of 10-minute rows are 6,480.
constexpr size_t kMostRealtimeRows = 20000;

[[noreturn]] void FailTooManyRows(const std::string& path, long line) {
  Fail(LocatedError(path, line, "more than " + std::to_string(kMostRealtimeRows) +
                                    " rows: a realtime file holds the last 45 days"));
}

// How a file of r1 or r2 reads: hundredths (integers 1-100) when most of its
// non-zero values are above 1, else fractions; historical files hold
// hundredths, realtime ones fractions, and one stray value decides nothing.
void CountRValues(const NdbcSpectralRow& row, NdbcRUnit& unit) {
  for (size_t k = 0; k < row.values.size(); ++k) {
    if (row.missing[k] || row.values[k] == 0.0f) continue;
    ++unit.values;
    if (row.values[k] > 1.0f) ++unit.above_one;
  }
}

// The rows of one quantity from all its files, oldest first. Historical files
// are read one after the other in the order of their periods; realtime files
// (newest first) are read whole and turned round. Of rows of one stamp the
// later is kept (and counted); a row before the one kept last (files that
// overlap) is passed over and counted. The unit of each file of r1 or r2 is
// decided by a reading of its own on another thread, a file ahead of the rows
// handed out, so that memory stays flat however long the files.
class SpectralStream {
 public:
  SpectralStream() = default;
  SpectralStream(const SpectralStream&) = delete;
  SpectralStream& operator=(const SpectralStream&) = delete;
  ~SpectralStream() {
    {
      std::lock_guard<std::mutex> lock(unit_mutex_);
      stop_units_ = true;
    }
    if (unit_thread_.joinable()) unit_thread_.join();
  }

  void Add(const std::string& path, const NdbcFileName& name) { sources_.push_back({path, name, {}, {}}); }
  [[nodiscard]] bool empty() const { return sources_.empty(); }
  [[nodiscard]] long repeated_stamps() const { return repeated_stamps_; }
  [[nodiscard]] long overlapping_rows() const { return overlapping_rows_; }
  // The units decided; whole once the stream has been read to its end.
  [[nodiscard]] const std::vector<NdbcRUnit>& units() const { return units_; }
  // The file a row came from; the sources do not change once Prepare has run.
  [[nodiscard]] const std::string& file_of(const NdbcSpectralRow& row) const { return sources_[row.source].path; }
  [[nodiscard]] const std::string& first_file() const { return sources_.front().path; }

  // Orders the sources: historical files by their periods, then the realtime ones.
  void Prepare(NdbcFileKind kind) {
    is_r_ = kind == NdbcFileKind::kR1 || kind == NdbcFileKind::kR2;
    std::stable_sort(sources_.begin(), sources_.end(), [](const Source& a, const Source& b) {
      if (a.name.realtime != b.name.realtime) return !a.name.realtime;
      return a.name.period < b.name.period;
    });
    if (is_r_) unit_thread_ = std::thread([this] { DecideUnits(); });
  }

  // The next row, oldest first; false when every source is read.
  bool Next(NdbcSpectralRow& row) {
    if (!have_ahead_) have_ahead_ = Pull(ahead_);
    if (!have_ahead_) return false;
    std::swap(row, ahead_);
    last_minutes_ = row.minutes;
    have_last_ = true;
    for (;;) {
      have_ahead_ = Pull(ahead_);
      if (!have_ahead_ || ahead_.minutes != row.minutes) break;
      ++repeated_stamps_;  // the later row of the stamp is kept
      std::swap(row, ahead_);
    }
    return true;
  }

 private:
  struct Source {
    std::string path;
    NdbcFileName name;
    std::vector<NdbcSpectralRow> rows;  // held rows (realtime, or an r file while its unit is decided)
    bool held = false;                  // the rows are handed out from `rows`
  };

  // The next row of the sources in order, rows before the last one kept passed over.
  bool Pull(NdbcSpectralRow& row) {
    for (;;) {
      if (!NextOfSource(row)) return false;
      if (have_last_ && row.minutes < last_minutes_) {
        ++overlapping_rows_;
        continue;
      }
      if (scale_ != 1.0f) {
        for (size_t k = 0; k < row.values.size(); ++k) {
          if (!row.missing[k]) row.values[k] *= scale_;
        }
      }
      return true;
    }
  }

  // The units of the r files in order, each counted over a whole reading of its file.
  void DecideUnits() {
    for (const Source& source : sources_) {
      NdbcRUnit unit{source.path, false, 0, 0};
      try {
        NdbcSpectralFile file = OpenSpectralFile(source.path, source.name);
        NdbcSpectralRow row;
        while (ReadSpectralRow(file, row)) {
          CountRValues(row, unit);
          if (stop_units_) return;  // read without the lock: only ever set to true
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(unit_mutex_);
        unit_error_ = std::current_exception();
        unit_ready_.notify_all();
        return;
      }
      unit.hundredths = 2 * unit.above_one > unit.values;
      std::lock_guard<std::mutex> lock(unit_mutex_);
      units_.push_back(unit);
      unit_ready_.notify_all();
    }
  }

  // The unit of r file `index`, once decided; a failure of its reading is raised here.
  NdbcRUnit UnitOf(size_t index) {
    std::unique_lock<std::mutex> lock(unit_mutex_);
    unit_ready_.wait(lock, [&] { return units_.size() > index || unit_error_; });
    if (units_.size() > index) return units_[index];
    std::rethrow_exception(unit_error_);
  }

  // Opens source `index`: realtime rows read whole and sorted, an r file's unit taken.
  void Open(size_t index) {
    Source& source = sources_[index];
    if (source.name.realtime) {
      NdbcSpectralFile file = OpenSpectralFile(source.path, source.name);
      NdbcSpectralRow row;
      source.held = true;
      while (ReadSpectralRow(file, row)) {
        if (source.rows.size() >= kMostRealtimeRows) FailTooManyRows(source.path, row.line);
        row.source = index;
        source.rows.push_back(row);
      }
      std::stable_sort(source.rows.begin(), source.rows.end(),
                       [](const NdbcSpectralRow& a, const NdbcSpectralRow& b) { return a.minutes < b.minutes; });
    }
    const bool hundredths = is_r_ && UnitOf(index).hundredths;
    scale_ = hundredths ? 0.01f : 1.0f;
    held_at_ = 0;
    if (!source.held) file_ = std::make_unique<NdbcSpectralFile>(OpenSpectralFile(source.path, source.name));
    have_file_last_ = false;
  }

  bool NextOfSource(NdbcSpectralRow& row) {
    for (;;) {
      if (!open_) {
        if (next_source_ >= sources_.size()) return false;
        current_ = next_source_++;
        Open(current_);
        open_ = true;
      }
      Source& source = sources_[current_];
      bool got = false;
      if (source.held) {
        got = held_at_ < source.rows.size();
        if (got) std::swap(row, source.rows[held_at_++]);
      } else {
        got = ReadSpectralRow(*file_, row);
        row.source = current_;
      }
      if (got) {
        if (!source.name.realtime && have_file_last_ && row.minutes < file_last_) {
          Fail(LocatedError(source.path, row.line,
                            TimeText(row.time) + " comes before the row above it: historical files are in time order"));
        }
        have_file_last_ = true;
        file_last_ = row.minutes;
        return true;
      }
      source.rows = {};
      open_ = false;
      file_.reset();
    }
  }

  std::vector<Source> sources_;
  bool is_r_ = false;
  std::thread unit_thread_;
  std::mutex unit_mutex_;
  std::condition_variable unit_ready_;
  std::vector<NdbcRUnit> units_;     // decided so far, in the order of the sources
  std::exception_ptr unit_error_;
  std::atomic<bool> stop_units_{false};
  size_t next_source_ = 0;
  size_t current_ = 0;
  bool open_ = false;
  std::unique_ptr<NdbcSpectralFile> file_;
  size_t held_at_ = 0;
  bool have_file_last_ = false;
  std::int64_t file_last_ = 0;
  float scale_ = 1.0f;  // of the source being read
  bool have_last_ = false;
  std::int64_t last_minutes_ = 0;
  NdbcSpectralRow ahead_;
  bool have_ahead_ = false;
  long repeated_stamps_ = 0;
  long overlapping_rows_ = 0;
};

// The rows of a stream read ahead on a thread of its own, handed over in
// batches, so that the five quantities inflate and parse side by side. A
// failure of the reading is raised where its row would have come; memory is a
// few batches whatever the files' length.
class RowFeed {
 public:
  explicit RowFeed(SpectralStream& stream) : stream_(stream) {}
  ~RowFeed() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  void Start() { thread_ = std::thread([this] { Produce(); }); }

  // The next row; false at the end (the reading thread has then ended).
  bool Next(NdbcSpectralRow& row) {
    while (at_ >= current_.count) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (current_.count > 0 || !current_.rows.empty()) free_.push_back(std::move(current_));
      current_ = {};
      at_ = 0;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !full_.empty() || done_; });
      if (full_.empty()) {
        lock.unlock();
        if (thread_.joinable()) thread_.join();
        if (error_) std::rethrow_exception(error_);
        return false;
      }
      current_ = std::move(full_.front());
      full_.pop_front();
      changed_.notify_all();
    }
    std::swap(row, current_.rows[at_++]);
    return true;
  }

  // The row of exactly `minutes`, if the stream has one; rows before it are passed over.
  const NdbcSpectralRow* At(std::int64_t minutes) {
    // Holds one row of look-ahead. If row_ is at 13:00 and 12:00 is asked for, the answer is null
    // and the row stays for a later call at 13:00. The times asked for must therefore not
    // decrease, and the returned pointer is good only until the next call.
    while (!exhausted_ && (!have_row_ || row_.minutes < minutes)) {
      have_row_ = Next(row_);
      if (!have_row_) exhausted_ = true;
    }
    return have_row_ && row_.minutes == minutes ? &row_ : nullptr;
  }

  // Reads to the end, so that the stream's counts are whole.
  void Drain() {
    NdbcSpectralRow row;
    while (!exhausted_ && Next(row)) {
    }
    exhausted_ = true;
  }

 private:
  static constexpr size_t kBatchRows = 256;
  static constexpr size_t kBatchesAhead = 8;

  struct Batch {
    std::vector<NdbcSpectralRow> rows;  // kept at their size, their storage reused
    size_t count = 0;                   // rows filled
  };

  void Produce() {
    try {
      for (;;) {
        Batch batch;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return stop_ || full_.size() < kBatchesAhead; });
          if (stop_) return;
          if (!free_.empty()) {
            batch = std::move(free_.back());
            free_.pop_back();
          }
        }
        batch.rows.resize(kBatchRows);
        batch.count = 0;
        while (batch.count < kBatchRows && stream_.Next(batch.rows[batch.count])) ++batch.count;
        const bool end = batch.count < kBatchRows;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (batch.count > 0) full_.push_back(std::move(batch));
          done_ = end;
        }
        changed_.notify_all();
        if (end) return;
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
      done_ = true;
      changed_.notify_all();
    }
  }

  SpectralStream& stream_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;
  std::vector<Batch> free_;
  bool done_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  Batch current_;
  size_t at_ = 0;
  // The look-ahead row of At; it holds a row only while have_row_ is true.
  NdbcSpectralRow row_;
  bool have_row_ = false;
  bool exhausted_ = false;
};

// The meteorological rows, oldest first, kept for one archive hour at a time:
// historical files are read as they are needed, realtime ones whole and turned round.
class MetStream {
 public:
  void Add(const std::string& path, const NdbcFileName& name) { sources_.push_back({path, name, {}, {}, 0}); }
  [[nodiscard]] bool empty() const { return sources_.empty(); }

  void Prepare() {
    std::stable_sort(sources_.begin(), sources_.end(), [](const Source& a, const Source& b) {
      if (a.name.realtime != b.name.realtime) return !a.name.realtime;
      return a.name.period < b.name.period;
    });
    for (Source& source : sources_) {
      if (!source.name.realtime) continue;
      NdbcMetFile file = OpenMetFile(source.path, source.name);
      NdbcMetRow row;
      while (ReadMetRow(file, row)) {
        if (source.rows.size() >= kMostRealtimeRows) FailTooManyRows(source.path, row.line);
        source.rows.push_back(row);
      }
      std::reverse(source.rows.begin(), source.rows.end());
      std::stable_sort(source.rows.begin(), source.rows.end(),
                       [](const NdbcMetRow& a, const NdbcMetRow& b) { return a.minutes < b.minutes; });
    }
  }

  [[nodiscard]] long rows_read() const { return rows_read_; }

  // Fills the meteorological values of a spectrum at `minutes`; true when a row of its hour gave any.
  bool Fill(std::int64_t minutes, NdbcMeteorology& met) {
    const std::int64_t hour = RoundedHourOf(minutes);
    std::erase_if(window_, [&](const NdbcMetRow& r) { return RoundedHourOf(r.minutes) < hour; });
    while (const NdbcMetRow* row = Peek()) {
      if (RoundedHourOf(row->minutes) > hour) break;
      if (RoundedHourOf(row->minutes) == hour) window_.push_back(*row);
      Pop();
    }
    met = {};
    const NdbcMetRow* same = nullptr;
    const NdbcMetRow* nearest = nullptr;
    const NdbcMetRow* nearest_wind = nullptr;
    const NdbcMetRow* nearest_waves = nullptr;
    const auto closer = [&](const NdbcMetRow* best, const NdbcMetRow& r) {
      return best == nullptr || std::llabs(r.minutes - minutes) < std::llabs(best->minutes - minutes);
    };
    for (const NdbcMetRow& r : window_) {
      if (r.minutes == minutes) same = &r;
      if (closer(nearest, r)) nearest = &r;
      if (r.values.wind_speed && closer(nearest_wind, r)) nearest_wind = &r;
      if (r.values.Hs && closer(nearest_waves, r)) nearest_waves = &r;
    }
    const NdbcMetRow* waves = same != nullptr ? same : nearest_waves;
    const NdbcMetRow* air = nearest_wind != nullptr ? nearest_wind : nearest;
    if (air != nullptr) {
      met.wind_direction = air->values.wind_direction;
      met.wind_speed = air->values.wind_speed;
      met.air_temperature = air->values.air_temperature;
      met.dew_point = air->values.dew_point;
      met.sea_temperature = air->values.sea_temperature;
      met.pressure = air->values.pressure;
    }
    if (waves != nullptr) {
      met.Hs = waves->values.Hs;
      met.Tp = waves->values.Tp;
      met.Tm = waves->values.Tm;
      met.wave_direction = waves->values.wave_direction;
    }
    return air != nullptr || waves != nullptr;
  }

 private:
  struct Source {
    std::string path;
    NdbcFileName name;
    std::vector<NdbcMetRow> rows;        // realtime: all rows, oldest first
    std::unique_ptr<NdbcMetFile> file;   // historical: open while it is read
    size_t at = 0;                       // realtime: the next row
  };

  // The next row of the sources, or nothing at the end; a historical file going
  // back in time ends the run, a row before the last one taken (files that
  // overlap) is passed over.
  const NdbcMetRow* Peek() {
    while (!have_next_) {
      if (source_ >= sources_.size()) return nullptr;
      Source& source = sources_[source_];
      bool got = false;
      if (source.name.realtime) {
        got = source.at < source.rows.size();
        if (got) next_ = source.rows[source.at++];
      } else {
        if (!source.file) source.file = std::make_unique<NdbcMetFile>(OpenMetFile(source.path, source.name));
        got = ReadMetRow(*source.file, next_);
        if (got && have_file_last_ && next_.minutes < file_last_) {
          Fail(LocatedError(source.path, next_.line,
                            TimeText(next_.time) + " comes before the row above it: historical files are in time order"));
        }
        have_file_last_ = got;
        if (got) file_last_ = next_.minutes;
      }
      if (!got) {
        source.file.reset();
        source.rows = {};
        ++source_;
        have_file_last_ = false;
        continue;
      }
      if (have_taken_ && next_.minutes < last_taken_) continue;
      have_next_ = true;
    }
    return &next_;
  }

  void Pop() {
    have_next_ = false;
    have_taken_ = true;
    last_taken_ = next_.minutes;
    ++rows_read_;
  }

  std::vector<Source> sources_;
  size_t source_ = 0;
  NdbcMetRow next_;
  bool have_next_ = false;
  bool have_file_last_ = false;
  std::int64_t file_last_ = 0;
  bool have_taken_ = false;
  std::int64_t last_taken_ = 0;
  long rows_read_ = 0;
  std::vector<NdbcMetRow> window_;
};

bool AllMissing(const NdbcSpectralRow& row) {
  return !row.missing.empty() && std::all_of(row.missing.begin(), row.missing.end(), [](unsigned char m) { return m != 0; });
}

// The spectra of the text files: density rows joined with the four directional
// quantities of the same stamp.
class TextSpectra final : public NdbcRecordSource {
 public:
  // Keeps references to the summary and the notice sink, so both must outlive this object.
  TextSpectra(int station, NdbcImportSummary& summary, NoticeSink& notices)
      : station_(station), summary_(summary), notices_(notices) {}

  // Holds for the five spectral kinds only, since the kind is the index into streams_; ImportNdbc
  // keeps meteorological and netCDF files away from it.
  SpectralStream& stream(NdbcFileKind kind) { return streams_[static_cast<size_t>(kind)]; }

  // Orders each stream's files and starts reading all five.
  void Prepare() {
    for (size_t k = 0; k < streams_.size(); ++k) {
      streams_[k].Prepare(static_cast<NdbcFileKind>(k));
      feeds_[k] = std::make_unique<RowFeed>(streams_[k]);
      feeds_[k]->Start();
    }
    current_file_ = streams_[0].first_file();
  }

  const std::string& current_file() const override { return current_file_; }

  // Reads the directional files to their ends and gathers what the streams counted.
  void Finish() {
    for (size_t q = 1; q < 5; ++q) feeds_[q]->Drain();
    for (size_t k = 3; k < 5; ++k) {
      for (const NdbcRUnit& unit : streams_[k].units()) summary_.r_units.push_back(unit);
    }
  }

  // Rows of a stamp given twice, the earlier passed over: density rows, then directional ones.
  long repeated_density_stamps() const { return streams_[0].repeated_stamps(); }
  long repeated_directional_stamps() const {
    long n = 0;
    for (size_t q = 1; q < 5; ++q) n += streams_[q].repeated_stamps();
    return n;
  }
  long overlapping_rows() const {
    long n = 0;
    for (const SpectralStream& stream : streams_) n += stream.overlapping_rows();
    return n;
  }

  bool Next(NdbcImportRecord& record) override {
    NdbcSpectralRow& density = density_;  // kept: its storage goes back to the feed's batches
    for (;;) {
      if (!feeds_[0]->Next(density)) return false;
      current_file_ = streams_[0].file_of(density);
      const bool all_missing = AllMissing(density);
      // Directional rows of this stamp are passed over either way.
      std::array<const NdbcSpectralRow*, 4> directional{};
      bool complete = true;
      for (size_t q = 0; q < 4; ++q) {
        directional[q] = feeds_[q + 1]->At(density.minutes);
        // A row of markers only holds no direction: as if it were not there.
        if (directional[q] != nullptr && AllMissing(*directional[q])) directional[q] = nullptr;
        complete = complete && directional[q] != nullptr;
      }
      if (all_missing) {
        ++counts.missing_density;
        continue;
      }
      if (!complete) {
        ++counts.missing_directions;
        continue;
      }
      Build(density, directional, record);
      return true;
    }
  }

 private:
  void Build(const NdbcSpectralRow& density, const std::array<const NdbcSpectralRow*, 4>& directional,
             NdbcImportRecord& record) {
    const std::string& density_file = current_file_;
    for (size_t q = 0; q < 4; ++q) {
      if (directional[q]->f == density.f) continue;
      Fail(LocatedError(streams_[q + 1].file_of(*directional[q]), directional[q]->frequency_line,
                        "the band frequencies differ from those of " + density_file + ":" +
                            std::to_string(density.frequency_line)));
    }
    record.station = station_;
    record.time = density.time;
    // Assigned in place: the names' storage of the record before is reused.
    record.source.file.assign(density_file);
    record.source.line = density.line;
    for (size_t q = 0; q < 4; ++q) {
      record.directional_sources[q].file.assign(streams_[q + 1].file_of(*directional[q]));
      record.directional_sources[q].line = directional[q]->line;
    }
    record.met = {};
    record.bands.resize(density.f.size());
    long markers_beside_energy = 0;
    for (size_t k = 0; k < density.f.size(); ++k) {
      NdbcBand& band = record.bands[k];
      band.f = density.f[k];
      // A density of 999.00 among real values is a value: storms exceed 99 m^2/Hz.
      band.E = density.missing[k] && density.values[k] != 999.0f ? 0.0f : density.values[k];
      const bool marker = directional[0]->missing[k] || directional[1]->missing[k] || directional[2]->missing[k] ||
                          directional[3]->missing[k];
      if (marker) {
        // No directional information: r = 0 spreads the band's energy evenly.
        band.alpha1 = band.alpha2 = band.r1 = band.r2 = 0.0f;
        ++counts.bands_with_markers;
        if (band.E > 0.0f) ++markers_beside_energy;
        continue;
      }
      band.alpha1 = directional[0]->values[k];
      band.alpha2 = directional[1]->values[k];
      band.r1 = directional[2]->values[k];
      band.r2 = directional[3]->values[k];
    }
    if (markers_beside_energy > 0) {
      notices_.Notice(LocatedError(density_file, density.line,
                                   TimeText(density.time) + ": " + std::to_string(markers_beside_energy) +
                                       " bands with energy have no directional values; their energy is spread "
                                       "evenly over all directions"));
    }
  }

  int station_;
  NdbcImportSummary& summary_;
  NoticeSink& notices_;
  std::array<SpectralStream, 5> streams_;  // by NdbcFileKind: density, α1, α2, r1, r2
  std::array<std::unique_ptr<RowFeed>, 5> feeds_;  // declared after the streams: they go first
  std::string current_file_;
  NdbcSpectralRow density_;
};

// The archive's writes on a thread of their own, in the order the batches are
// handed over, so that joining the next records does not wait for the system's
// copies. A failed write is raised at the next hand-over or at Finish.
class BackgroundWriter {
 public:
  explicit BackgroundWriter(NdbcArchiveWriter& writer) : writer_(writer), thread_([this] { Serve(); }) {}
  ~BackgroundWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      queue_.clear();  // after a failure elsewhere nothing more is written
    }
    changed_.notify_all();
    thread_.join();
  }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Takes one batch's records, each the lines of one observation, and hands
  // back the emptied storage of a batch written before (or an empty one).
  std::vector<std::string> Write(std::vector<std::string>&& records) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kBatchesAhead || error_; });
    if (error_) std::rethrow_exception(error_);
    queue_.push_back(std::move(records));
    changed_.notify_all();
    std::vector<std::string> spare;
    if (!spares_.empty()) {
      spare = std::move(spares_.back());
      spares_.pop_back();
    }
    return spare;
  }

  // Waits until every record handed over is written.
  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || error_; });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr size_t kBatchesAhead = 2;

  void Serve() {
    for (;;) {
      std::vector<std::string> records;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        records = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      std::exception_ptr error;
      try {
        for (std::string& lines : records) writer_.WriteFormatted(lines);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        if (error) error_ = error;
        spares_.push_back(std::move(records));  // emptied by the writes, their storage kept
      }
      changed_.notify_all();
      if (error) return;
    }
  }

  NdbcArchiveWriter& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string>> queue_;
  std::vector<std::vector<std::string>> spares_;
  bool busy_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once the members it uses are made
};

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the detour over unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The station number the archive's five-digit field can hold.
int StationNumber(const std::string& station, const std::string& file) {
  // Tested before the conversion, so stoi sees only five digits and its result is at most 99999.
  if (station.size() != 5 || !std::all_of(station.begin(), station.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Fail(file + ": station " + station +
         " is not a five-digit number; the archive's station field holds digits only, so stations such as "
         "C-MAN stations cannot be imported");
  }
  return std::stoi(station);
}

bool IsGzipName(const std::string& path) { return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0; }

// The bounds are inclusive and match what the writer puts in the B line as tenths, 21 to 199. A
// NaN fails both comparisons and is refused as well.
bool IsTenMetreOrAny(float height) { return height >= 2.1f && height <= 19.9f; }

bool IsGrid(const std::vector<float>& grid, const NdbcImportRecord& record) {
  if (grid.size() != record.bands.size()) return false;
  for (size_t k = 0; k < grid.size(); ++k) {
    if (grid[k] != record.bands[k].f) return false;
  }
  return true;
}

void RecordGrid(NdbcImportSummary& summary, const NdbcImportRecord& record) {
  for (const std::vector<float>& grid : summary.grids) {
    if (IsGrid(grid, record)) return;
  }
  std::vector<float> f;
  f.reserve(record.bands.size());
  for (const NdbcBand& band : record.bands) f.push_back(band.f);
  summary.grids.push_back(std::move(f));
}

}  // namespace

bool IsNdbcMeteorologicalFile(const std::string& path) {
  return ClassifyNdbcFile(path).kind == NdbcFileKind::kMeteorological;
}

NdbcImportSummary ImportNdbc(const NdbcImportJob& job, NoticeSink& notices) {
  if (job.inputs.empty()) Fail("no input files given");
  if (job.output.empty()) Fail("no output file given");
  // Before any work: the archive replaces no input and nothing but a regular file.
  CheckOutputNames(job.inputs, std::span<const std::string>(&job.output, 1));
  RequireReplaceableOutput(job.output);
  NdbcImportSummary summary;
  summary.output = job.output;

  // Every file of the one station, sorted by kind.
  std::string station_text;
  std::string first_file;
  std::vector<std::pair<std::string, NdbcFileName>> files;
  for (const std::string& path : job.inputs) {
    const NdbcFileName name = ClassifyNdbcFile(path);
    files.push_back({path, name});
    if (name.station.empty()) continue;
    if (station_text.empty()) {
      station_text = Lower(name.station);
      first_file = path;
    } else if (Lower(name.station) != station_text) {
      Fail(path + ": station " + name.station + " is not the station " + station_text + " of " + first_file +
           "; import one station at a time");
    }
  }

  std::unique_ptr<TextSpectra> text;
  std::unique_ptr<NdbcRecordSource> netcdf;
  MetStream met;
  bool any_text_spectra = false;
  for (const auto& [path, name] : files) {
    if (name.kind == NdbcFileKind::kPassedOver) {
      notices.Notice(path + ": NDBC's realtime spectral summary, which the archive does not need: passed over");
      continue;
    }
    if (name.kind == NdbcFileKind::kMeteorological) {
      met.Add(path, name);
      continue;
    }
    if (name.kind == NdbcFileKind::kNetcdf) {
      if (IsGzipName(path)) Fail(path + ": a gzip-compressed netCDF file, which the netCDF library does not read: "
                                        "gunzip it first (gunzip -k '" + path + "') and import the .nc file");
      if (netcdf) Fail(path + ": one netCDF file at a time (" + netcdf->current_file() + " is given as well)");
      netcdf = OpenNdbcNetcdf(path, station_text);
      continue;
    }
    any_text_spectra = true;
  }
  if (netcdf && any_text_spectra) {
    Fail(netcdf->current_file() + ": a netCDF file and spectral text files cannot be joined; give one or the other");
  }
  if (!netcdf) {
    if (station_text.empty()) Fail("no spectral data file given");
    summary.station = StationNumber(station_text, first_file);
    text = std::make_unique<TextSpectra>(summary.station, summary, notices);
    for (const auto& [path, name] : files) {
      if (name.kind != NdbcFileKind::kMeteorological && name.kind != NdbcFileKind::kPassedOver) {
        text->stream(name.kind).Add(path, name);
      }
    }
    static constexpr const char* kKindNames[] = {"density (w, .data_spec)", "alpha1 (d, .swdir)",
                                                 "alpha2 (i, .swdir2)", "r1 (j, .swr1)", "r2 (k, .swr2)"};
    std::string missing;
    for (size_t k = 0; k < 5; ++k) {
      if (!text->stream(static_cast<NdbcFileKind>(k)).empty()) continue;
      missing += missing.empty() ? "" : ", ";
      missing += kKindNames[k];
    }
    if (!missing.empty()) {
      Fail(first_file + ": the spectra of item 1 need the density and all four directional files; missing: " +
           missing);
    }
  } else {
    summary.station = StationNumber(station_text.empty() ? netcdf->station() : station_text, netcdf->current_file());
  }

  if (!met.empty()) {
    if (!job.anemometer_height) {
      Fail("the anemometer height is not given: the meteorological file needs it and no NDBC data file holds "
           "it; the station's page on the NDBC web site lists it (\"anemometer height\", metres above the sea)");
    }
  }
  if (job.anemometer_height && !IsTenMetreOrAny(*job.anemometer_height)) {
    Fail("anemometer height " + std::to_string(*job.anemometer_height) +
         " m: the archive holds heights of 2.1 to 19.9 m");
  }

  if (text) text->Prepare();
  met.Prepare();
  NdbcRecordSource& source = text ? static_cast<NdbcRecordSource&>(*text) : *netcdf;

  NdbcArchiveWriter writer(job.output);
  // Records joined in order, in batches; each batch formatted on the pool's
  // threads while the next is joined, and written in order.
  struct Slot {
    NdbcImportRecord record;
    std::string lines;
    std::exception_ptr error;  // a value the archive's fields do not hold, raised in order
  };
  NdbcImportRecord pending;
  NdbcImportRecord next;
  bool have_pending = false;
  bool ended = false;
  const auto take = [&](NdbcImportRecord& record, Slot& slot) {
    if (!met.empty() && met.Fill(MinutesOf(record.time), record.met)) ++summary.joined_to_meteorology;
    if (!record.met.Hs) ++summary.heights_from_spectrum;
    RecordGrid(summary, record);
    if (!summary.first) summary.first = record.time;
    summary.last = record.time;
    std::swap(slot.record, record);
  };
  const auto fill = [&](std::vector<Slot>& batch) {
    BatchFill filled;
    try {
      while (filled.count < batch.size() && !ended) {
        if (!source.Next(next)) {
          ended = true;
          break;
        }
        if (next.station == 0) next.station = summary.station;
        if (have_pending && RoundedHourOf(MinutesOf(pending.time)) == RoundedHourOf(MinutesOf(next.time))) {
          ++summary.dropped_duplicate_hour;  // the later spectrum of the hour is kept
          std::swap(pending, next);
          continue;
        }
        if (have_pending) take(pending, batch[filled.count++]);
        std::swap(pending, next);
        have_pending = true;
      }
      if (ended && have_pending && filled.count < batch.size()) {
        take(pending, batch[filled.count++]);
        have_pending = false;
      }
    } catch (...) {
      filled.error = std::current_exception();
    }
    filled.more = !(ended && !have_pending);
    return filled;
  };
  const auto format = [&](Slot& slot, int) {
    slot.lines.clear();
    slot.error = nullptr;
    try {
      AppendArchiveRecord(slot.lines, slot.record, job.anemometer_height);
    } catch (...) {
      slot.error = std::current_exception();
    }
  };
  BackgroundWriter background(writer);
  const auto write = [&](std::vector<Slot>& batch, size_t count) {
    std::vector<std::string> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (batch[i].error) std::rethrow_exception(batch[i].error);
      records.push_back(std::move(batch[i].lines));
      batch[i].lines = std::string();
      ++summary.records_written;
      if (job.progress && summary.records_written % kProgressEvery == 0) {
        job.progress({summary.records_written, source.current_file()});
      }
    }
    // The slots get the storage of records written before, so that formatting allocates nothing new.
    std::vector<std::string> spare = background.Write(std::move(records));
    for (size_t i = 0; i < count && i < spare.size(); ++i) std::swap(batch[i].lines, spare[i]);
  };
  WorkerPool pool(DefaultThreads());
  RunInBatches<Slot>(pool, kBatchRecords, fill, format, write);
  background.Finish();
  summary.dropped_missing_density = source.counts.missing_density;
  summary.dropped_missing_directions = source.counts.missing_directions;
  summary.bands_with_markers = source.counts.bands_with_markers;
  if (text) {
    text->Finish();
    summary.dropped_duplicate_hour += text->repeated_density_stamps();
    summary.repeated_directional_rows = text->repeated_directional_stamps();
    summary.overlapping_rows = text->overlapping_rows();
  }
  if (netcdf) summary.r_units.push_back({netcdf->current_file(), false});
  if (summary.records_written == 0) Fail(job.output + ": no spectrum to write: every record was dropped");
  writer.Finish();
  summary.meteorological_rows = met.rows_read();
  if (job.progress) job.progress({summary.records_written, source.current_file()});
  return summary;
}

std::vector<std::string> NdbcSummaryLines(const NdbcImportSummary& s) {
  std::vector<std::string> lines;
  lines.push_back("station " + std::to_string(s.station) + ": " + std::to_string(s.records_written) +
                  " records written to " + s.output);
  lines.push_back("records dropped: " + std::to_string(s.dropped_missing_directions) + " missing directions, " +
                  std::to_string(s.dropped_duplicate_hour) + " duplicate hour, " +
                  std::to_string(s.dropped_missing_density) + " 999.00 density");
  if (s.first && s.last) {
    lines.push_back("first " + TimeText(*s.first) + ", last " + TimeText(*s.last) + " (UTC)");
  }
  std::string grids = "band grids:";
  for (const std::vector<float>& g : s.grids) {
    char text[80];
    std::snprintf(text, sizeof text, " %zu bands %.4f-%.4f Hz;", g.size(), static_cast<double>(g.front()),
                  static_cast<double>(g.back()));
    grids += text;
  }
  if (!grids.empty() && grids.back() == ';') grids.pop_back();
  lines.push_back(grids);
  for (const NdbcRUnit& unit : s.r_units) {
    lines.push_back("r unit of " + unit.file + ": " + (unit.hundredths ? "hundredths (divided by 100)" : "fractions") +
                    ", " + std::to_string(unit.above_one) + " of " + std::to_string(unit.values) +
                    " non-zero values above 1");
  }
  if (s.heights_from_spectrum > 0) {
    lines.push_back(std::to_string(s.heights_from_spectrum) +
                    " records without a measured wave height: Hs = 4 sqrt(m0), Tm = sqrt(m0/m2), Tp = 1/fp of the "
                    "spectrum");
  }
  if (s.meteorological_rows > 0 || s.joined_to_meteorology > 0) {
    lines.push_back(std::to_string(s.meteorological_rows) + " meteorological rows read, " +
                    std::to_string(s.joined_to_meteorology) + " of the " + std::to_string(s.records_written) +
                    " records joined to a row of their hour");
  }
  if (s.repeated_directional_rows > 0) {
    lines.push_back(std::to_string(s.repeated_directional_rows) +
                    " directional rows of a stamp given twice passed over (the later row kept)");
  }
  if (s.overlapping_rows > 0) {
    lines.push_back(std::to_string(s.overlapping_rows) +
                    " rows of overlapping files passed over (not later than the rows before them)");
  }
  if (s.bands_with_markers > 0) {
    lines.push_back(std::to_string(s.bands_with_markers) +
                    " bands without directional values written with r1 = r2 = 0 (an even spread)");
  }
  return lines;
}

}  // namespace quellan
