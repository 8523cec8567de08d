#include "view/gather.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/errors.h"
#include "core/missing.h"
#include "core/time_stamps.h"
#include "formats/boundary_reader.h"
#include "core/text_files.h"
#include "core/worker_pool.h"
#include "formats/dravok_format_reader.h"
#include "formats/estimator_diagnostics_file.h"
#include "formats/kelmarin_spectrum_reader.h"
#include "formats/output_fields.h"
#include "formats/output_layout.h"
#include "formats/spectral_table_reader.h"
#include "formats/wave_parameter_reader.h"
#include "view/conventions.h"
#include "view/record_picker.h"
#include "view/spectrum_sums.h"
#include "view/time_series.h"

namespace quellan {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr std::string_view kNoDateEnding = "is no date; the record is left off the time axis";
// Notices of one kind listed on the page before the rest are only counted.
constexpr size_t kNotesShownPerKind = 5;

// Separates the angles from the other quantities for IsMissing, since the smaller marker is a
// possible angle.
bool IsDirectionLike(Quantity quantity) {
  return quantity == Quantity::kDirection || quantity == Quantity::kGridAngle || quantity == Quantity::kWindDirection;
}

// The converters' markers compared in the stored precision: a direction of 99 degrees is
// a real direction, a height of 999 is not.
bool IsMissing(Quantity quantity, float value) {
  // NaN and the direction marker are gaps for every quantity; the other marker is a gap only where
  // the quantity is not an angle. The comparison is exact, so both sides have to be floats of the
  // same precision.
  if (std::isnan(value) || value == kMissingDirection) return true;
  return !IsDirectionLike(quantity) && value == kMissingValue;
}

// The kinds of notice that can come by the thousand, counted rather than listed.
struct CountedKind {
  std::string_view ending;
  const char* one;
  const char* many;
  const char* shown;
};
constexpr CountedKind kCountedKinds[] = {
    {kTooWideEnding, "field too wide", "fields too wide", "drawn as gaps"},
    {kNoDateEnding, "record without a date", "records without a date", "left off the time axis"},
};
constexpr size_t kCountedKindCount = std::size(kCountedKinds);

// The counted kind of a notice, or kCountedKindCount for any other.
size_t KindOf(std::string_view line) {
  for (size_t k = 0; k < kCountedKindCount; ++k) {
    if (line.ends_with(kCountedKinds[k].ending)) return k;
  }
  return kCountedKindCount;
}

// The notices of one file. Fields of asterisks and records without a date can come by
// the thousand: the first few of each kind are kept for the page, and each kind ends in
// one line that counts them (on standard error and on the page); every other notice
// goes to both as it comes.
class FileNotices final : public NoticeSink {
 public:
  FileNotices(NoticeSink& next, std::vector<std::string>& page, std::string name)
      : next_(next), page_(page), name_(std::move(name)) {}
  void Notice(std::string_view line) override {
    const size_t kind = KindOf(line);
    if (kind == kCountedKindCount) {
      page_.emplace_back(line);
      next_.Notice(line);
      return;
    }
    if (counts_[kind]++ == 0) first_lines_[kind] = LineOf(line);
    if (counts_[kind] <= kNotesShownPerKind) page_.emplace_back(line);
  }
  // `more` notices of `kind` whose lines were not kept, after those that came.
  void Count(size_t kind, size_t more) { counts_[kind] += more; }
  // The count of each kind that came, once the file is read.
  void Finish() {
    for (size_t k = 0; k < kCountedKindCount; ++k) {
      const size_t count = counts_[k];
      if (count == 0) continue;
      const CountedKind& kind = kCountedKinds[k];
      std::string line = std::to_string(count) + " " + (count == 1 ? kind.one : kind.many) + " in " + name_ +
                         ", first at line " + std::to_string(first_lines_[k]) + "; " + kind.shown;
      if (count > kNotesShownPerKind) line += " (the first " + std::to_string(kNotesShownPerKind) + " listed)";
      page_.push_back(line);
      next_.Notice(line);
    }
  }

 private:
  long LineOf(std::string_view line) const {
    long number = 0;
    for (size_t at = name_.size() + 1; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
      number = number * 10 + (line[at] - '0');
    }
    return number;
  }
  NoticeSink& next_;
  std::vector<std::string>& page_;
  std::string name_;
  std::array<size_t, kCountedKindCount> counts_{};
  std::array<long, kCountedKindCount> first_lines_{};
};

// The notices of a block of records read apart, for a FileNotices once every block
// before it is: the lines FileNotices could keep, in order, and the count of the rest.
class BlockNotices final : public NoticeSink {
 public:
  void Notice(std::string_view line) override {
    const size_t kind = KindOf(line);
    if (kind < kCountedKindCount && kept_[kind] == kNotesShownPerKind) {
      ++dropped_[kind];
      return;
    }
    if (kind < kCountedKindCount) ++kept_[kind];
    lines_.emplace_back(line);
  }
  void AddTo(NoticeSink& sink) const {
    for (const std::string& line : lines_) sink.Notice(line);
  }
  void CountIn(FileNotices& file) const {
    AddTo(file);
    for (size_t k = 0; k < kCountedKindCount; ++k) file.Count(k, dropped_[k]);
  }
  void Append(const BlockNotices& later) {
    later.AddTo(*this);
    for (size_t k = 0; k < kCountedKindCount; ++k) dropped_[k] += later.dropped_[k];
  }

 private:
  std::vector<std::string> lines_;
  std::array<size_t, kCountedKindCount> kept_{};
  std::array<size_t, kCountedKindCount> dropped_{};
};

// The series of one file while it is read.
struct FileSeries {
  std::array<SeriesReducer, kQuantityCount> reducers;
  PictureReducer picture;  // spectrum files only
  // Set once the layout supplies the column, even when all its values are gaps; a column left
  // false yields no series and has no part in the axis.
  std::array<bool, kQuantityCount> used{};
  // Sum and count cover the dated, present heights only and serve the reduction factor. The sum is
  // a double so that long files do not lose small heights to float rounding.
  double height_sum = 0.0;
  long height_count = 0;
};

struct Gathering {
  PageData page;
  std::vector<FileSeries> files;  // beside page.files
  std::vector<Plane> planes;
};

// One record in a form common to all layouts. Empty hours mean that the stamp is no date, which is
// different from an empty value.
struct TimedValues {
  std::optional<double> hours;
  std::array<std::optional<float>, kQuantityCount> values;  // empty: the file has no such column
};

void AddRecord(FileSummary& summary, FileSeries& series, int stamp, const TimedValues& record) {
  // The count must still be zero here for the first stamp to be taken, so the increment comes
  // after this test.
  if (summary.records == 0) summary.first_stamp = stamp;
  summary.last_stamp = stamp;
  ++summary.records;
  for (int q = 0; q < kQuantityCount; ++q) {
    const std::optional<float> value = record.values[static_cast<size_t>(q)];
    if (!value) continue;
    SeriesReducer& reducer = series.reducers[static_cast<size_t>(q)];
    series.used[static_cast<size_t>(q)] = true;
    // An undated record cannot be placed on the axis, but each of its columns is still told about
    // it. It adds nothing to the height mean.
    if (!record.hours) {
      AddUntimed(reducer);
      continue;
    }
    const Quantity quantity = static_cast<Quantity>(q);
    const bool missing = IsMissing(quantity, *value);
    // A marker is passed on as NaN at its own hour, so the time shows as a gap and 99 or 999 never
    // stretches the scale.
    AddToSeries(reducer, *record.hours, missing ? std::nanf("") : *value);
    if (quantity == Quantity::kHeight && !missing) {
      series.height_sum += static_cast<double>(*value);
      ++series.height_count;
    }
  }
}

void NoteUntimed(NoticeSink& notices, const std::string& name, long line, const std::string& time) {
  notices.Notice(LocatedError(name, line, "the time " + time + " " + std::string(kNoDateEnding)));
}

void GatherWaveParameters(const std::string& name, FileSummary& summary, FileSeries& series, NoticeSink& notices) {
  WaveParameterReader reader = OpenWaveParameterReader(name);
  WaveParameterRow row;
  while (ReadWaveParameterRow(reader, row, notices)) {
    // Variant A gives the hour as a real number. The axis keeps the fraction while the stamp takes
    // the whole hour: 6.5 is drawn at half past six and stamped with hour 6.
    const bool hour_real = reader.variant == ParameterVariant::kA;
    const double hour = hour_real ? static_cast<double>(row.hour_of_day) : static_cast<double>(row.hour);
    TimedValues record;
    record.hours = DateHours(row.yy, row.mm, row.dd, hour);
    const int whole_hour = hour_real ? static_cast<int>(row.hour_of_day) : row.hour;
    const int stamp = MakeTimeStamp(row.yy, row.mm, row.dd, whole_hour);
    if (!record.hours) NoteUntimed(notices, name, reader.file.line_number, std::to_string(stamp));
    // No grid angle is set, so that slot stays empty and this file produces no series for it.
    record.values[static_cast<size_t>(Quantity::kHeight)] = row.height;
    record.values[static_cast<size_t>(Quantity::kPeakPeriod)] = row.peak_period;
    record.values[static_cast<size_t>(Quantity::kMeanPeriod)] = row.mean_period;
    record.values[static_cast<size_t>(Quantity::kDirection)] = row.direction;
    record.values[static_cast<size_t>(Quantity::kWindSpeed)] = row.wind_speed;
    record.values[static_cast<size_t>(Quantity::kWindDirection)] = row.wind_direction;
    AddRecord(summary, series, stamp, record);
  }
}

TimedValues StampedValues(int stamp, const std::string& name, long line, NoticeSink& notices) {
  TimedValues record;
  record.hours = StampHours(stamp);
  // A negative stamp is an unreadable one. The word put in its place makes the notice read "the
  // time stamp is no date" instead of showing -1.
  if (!record.hours) NoteUntimed(notices, name, line, stamp < 0 ? "stamp" : std::to_string(stamp));
  return record;
}

void GatherTable(const std::string& name, FileSummary& summary, FileSeries& series, NoticeSink& notices) {
  SpectralTableReader reader = OpenSpectralTableReader(name);
  SpectralTableRow row;
  while (ReadSpectralTableRow(reader, row, notices)) {
    TimedValues record = StampedValues(row.stamp, name, reader.file.line_number, notices);
    record.values[static_cast<size_t>(Quantity::kHeight)] = row.height;
    record.values[static_cast<size_t>(Quantity::kPeakPeriod)] = row.peak_period;
    // The table's angle is Cartesian and going to, so it has its own quantity; under kDirection it
    // would share a panel with nautical, coming-from directions.
    record.values[static_cast<size_t>(Quantity::kGridAngle)] = row.angle;
    record.values[static_cast<size_t>(Quantity::kWindSpeed)] = row.wind;
    AddRecord(summary, series, row.stamp, record);
  }
}

void GatherDravok(const std::string& name, FileSummary& summary, FileSeries& series, NoticeSink& notices) {
  DravokFormatReader reader = OpenDravokFormatReader(name);
  DravokRecord row;
  while (ReadDravokRecord(reader, row, notices)) {
    TimedValues record = StampedValues(row.stamp, name, reader.file.line_number, notices);
    record.values[static_cast<size_t>(Quantity::kHeight)] = row.height;
    record.values[static_cast<size_t>(Quantity::kPeakPeriod)] = row.peak_period;
    record.values[static_cast<size_t>(Quantity::kDirection)] = row.direction;
    record.values[static_cast<size_t>(Quantity::kWindSpeed)] = row.wind_speed;
    record.values[static_cast<size_t>(Quantity::kWindDirection)] = row.wind_direction;
    AddRecord(summary, series, row.stamp, record);
  }
}

// What the page takes of the records of one spectrum file, the same read in one pass or
// in blocks.
struct SpectrumShape {
  std::string name;
  int frequencies = 0;
  int directions = 0;
  std::vector<float> edges;
  bool model = true;
};

// A record's frequency spectrum and height, taken into the file's summary, series and
// picture; the record is left for the picker.
struct TakenRecord {
  std::vector<float> spectrum;
  float height = 0.0f;
};

TakenRecord TakeSpectrumRecord(const SpectrumShape& shape, const SpectrumRecord& record, FileSummary& summary,
                               FileSeries& series, NoticeSink& notices) {
  TakenRecord taken;
  taken.spectrum = FrequencySpectrum(record.densities, shape.frequencies, shape.directions);
  taken.height = SpectrumHeight(taken.spectrum, shape.edges);
  const float fp = record.header.peak_frequency;
  TimedValues timed = StampedValues(record.header.stamp, shape.name, record.line, notices);
  if (timed.hours) AddToPicture(series.picture, *timed.hours, taken.spectrum);
  timed.values[static_cast<size_t>(Quantity::kHeight)] = taken.height;
  timed.values[static_cast<size_t>(Quantity::kPeakPeriod)] = fp > 0.0f ? 1.0f / fp : std::nanf("");
  timed.values[static_cast<size_t>(Quantity::kWindSpeed)] = record.header.wind_speed;
  AddRecord(summary, series, record.header.stamp, timed);
  return taken;
}

PolarRecord KeptRecord(const SpectrumShape& shape, const SpectrumRecord& record, TakenRecord taken) {
  PolarRecord kept;
  kept.stamp = record.header.stamp;
  kept.line = record.line;
  // A header's wind is missing as the buoy's markers (full 2-D), as a speed of 0 with
  // the Kelmarin variant's -90 or with 0 (no wind asked, or none in the source).
  const float speed = record.header.wind_speed;
  const float direction = record.header.wind_direction;
  const bool no_wind = speed == kMissingValue || direction == kMissingDirection ||
                       (speed == 0.0f && (direction == 0.0f || (shape.model && direction == -90.0f)));
  kept.wind_speed = no_wind ? std::nanf("") : speed;
  kept.wind_direction = no_wind ? std::nanf("") : direction;
  kept.peak_frequency = record.header.peak_frequency;
  kept.height = taken.height;
  kept.densities = record.densities;
  kept.frequency_spectrum = std::move(taken.spectrum);
  return kept;
}

// Records read apart from the rest of their file, and what the page takes of them.
struct SpectrumPart {
  FileSummary summary;
  FileSeries series;
  std::vector<PolarRecord> spaced;  // index a multiple of the stride
  std::vector<long> spaced_index;
  std::optional<PolarRecord> highest;  // the first highest sea of the part
  long highest_index = -1;
  BlockNotices notices;
  bool whole = true;  // false: a record's lines were not whole, or a field did not read
};

// Adds `later`, the records after those of `into` in the file.
void MergePart(SpectrumPart& into, SpectrumPart later) {
  if (later.summary.records > 0) {
    if (into.summary.records == 0) into.summary.first_stamp = later.summary.first_stamp;
    into.summary.last_stamp = later.summary.last_stamp;
    into.summary.records += later.summary.records;
  }
  for (size_t q = 0; q < static_cast<size_t>(kQuantityCount); ++q) {
    into.series.used[q] = into.series.used[q] || later.series.used[q];
    MergeSeries(into.series.reducers[q], std::move(later.series.reducers[q]));
  }
  MergePicture(into.series.picture, std::move(later.series.picture));
  for (size_t i = 0; i < later.spaced.size(); ++i) {
    into.spaced.push_back(std::move(later.spaced[i]));
    into.spaced_index.push_back(later.spaced_index[i]);
  }
  if (later.highest && (!into.highest || later.highest->height > into.highest->height)) {
    into.highest = std::move(later.highest);
    into.highest_index = later.highest_index;
  }
  into.notices.Append(later.notices);
  into.whole = into.whole && later.whole;
}

// The bytes a block of records is read in: enough to keep a core busy, few enough that
// every core's block stays in its cache's reach and memory flat.
constexpr size_t kBlockBytes = size_t{4} << 20;

// Reads records [first, first + count) of the file (record 0 the first, at byte `start`)
// on the pool, a block of records a job, and merges them in file order; the stride of
// the spaced records is that of the whole file, known from its length. Empty when the
// records cannot be read so: not every line whole, a field that does not read, or
// records out of time order; the caller then reads them one by one.
std::optional<SpectrumPart> ReadSpectrumBlocks(const SpectrumReader& reader, const SpectrumShape& shape,
                                               WorkerPool& pool, off_t start, long first, long count, long stride,
                                               long first_line) {
  const size_t record_bytes = SpectrumRecordBytes(reader);
  const long lines_per_record =
      1 + shape.frequencies * ((shape.directions + 6) / 7);  // the header, then seven densities a line
  const long block_records = std::max(1L, static_cast<long>(kBlockBytes / record_bytes));
  const long blocks = (count + block_records - 1) / block_records;
  const int fd = ::open(reader.file.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::vector<char>> buffers(static_cast<size_t>(pool.size()));
  SpectrumPart whole;
  // In waves of a few blocks per core, merged as each wave ends, so that memory stays flat.
  const long wave = 4L * pool.size();
  for (long from = 0; from < blocks && whole.whole; from += wave) {
    const long in_wave = std::min(wave, blocks - from);
    std::vector<SpectrumPart> parts(static_cast<size_t>(in_wave));
    pool.Start(static_cast<size_t>(in_wave), [&](size_t index, int worker) {
      SpectrumPart& part = parts[index];
      const long block = from + static_cast<long>(index);
      const long begin = first + block * block_records;
      const long records = std::min(block_records, first + count - begin);
      std::vector<char>& buffer = buffers[static_cast<size_t>(worker)];
      buffer.resize(static_cast<size_t>(records) * record_bytes);
      const off_t offset = start + static_cast<off_t>(begin - first) * static_cast<off_t>(record_bytes);
      for (size_t done = 0; done < buffer.size();) {
        const ssize_t got = ::pread(fd, buffer.data() + done, buffer.size() - done, offset + static_cast<off_t>(done));
        if (got <= 0) {
          part.whole = false;
          return;
        }
        done += static_cast<size_t>(got);
      }
      try {
        InputFile scratch;
        scratch.name = reader.file.name;
        scratch.line_number = first_line + (begin - first) * lines_per_record;
        SpectrumRecord record;
        for (long r = 0; r < records; ++r) {
          const std::string_view text(buffer.data() + static_cast<size_t>(r) * record_bytes, record_bytes);
          if (!ParseWholeSpectrumRecord(reader, text, scratch, record, part.notices)) {
            part.whole = false;
            return;
          }
          const long at = begin + r;
          TakenRecord taken = TakeSpectrumRecord(shape, record, part.summary, part.series, part.notices);
          const bool higher = !std::isnan(taken.height) && (!part.highest || taken.height > part.highest->height);
          if (at % stride != 0 && !higher) continue;
          PolarRecord kept = KeptRecord(shape, record, std::move(taken));
          if (higher) {
            part.highest = kept;
            part.highest_index = at;
          }
          if (at % stride == 0) {
            part.spaced.push_back(std::move(kept));
            part.spaced_index.push_back(at);
          }
        }
      } catch (const FatalError&) {
        part.whole = false;  // read again one by one, which names the field
      }
    });
    pool.Wait();
    for (SpectrumPart& part : parts) MergePart(whole, std::move(part));
  }
  ::close(fd);
  if (!whole.whole || !whole.series.reducers[static_cast<size_t>(Quantity::kHeight)].in_time_order) return std::nullopt;
  return whole;
}

// The stride the one-pass picker ends with for `records` records: the least power of
// two that keeps no more than its limit of them.
long FinalStride(const RecordPicker& picker, long records) {
  long stride = 1;
  while ((records + stride - 1) / stride > picker.spaced_limit) stride *= 2;
  return stride;
}

PolarGrid GatherSpectrum(const ViewJob& job, const std::string& name, FileSummary& summary, FileSeries& series,
                         FileNotices& notices) {
  SpectrumReader reader = OpenSpectrumReader(name, notices);
  PolarGrid grid;
  grid.file = name;
  grid.frame = SpectrumFrameOf(reader.directions);
  grid.frequencies = reader.frequencies;
  grid.directions = SpectrumDirections(reader.directions);
  const SpectrumShape shape{name, static_cast<int>(grid.frequencies.size()), reader.directions,
                            FrequencyEdges(grid.frequencies), grid.frame == SpectrumFrame::kModel};
  const long values = static_cast<long>(shape.frequencies) * reader.directions;
  RecordPicker picker = MakeRecordPicker(job.records, values);

  auto take = [&](const SpectrumRecord& record) {
    TakenRecord taken = TakeSpectrumRecord(shape, record, summary, series, notices);
    if (!WantsNext(picker, record.header.stamp, taken.height)) {
      PassRecord(picker, record.header.stamp);
      return;
    }
    OfferRecord(picker, KeptRecord(shape, record, std::move(taken)));
  };
  SpectrumRecord record;
  bool more = ReadSpectrumRecord(reader, record, notices);
  if (more) take(record);
  // The rest in blocks on every core when the records are all whole: the first record
  // told the header's length, and so every record's bytes.
  const int threads = job.threads > 0 ? job.threads : DefaultThreads();
  const size_t record_bytes = SpectrumRecordBytes(reader);
  const double rest = reader.file.size - reader.file.taken;
  if (more && threads > 1 && job.records.empty() && record_bytes > 0 && rest >= static_cast<double>(record_bytes) &&
      std::fmod(rest, static_cast<double>(record_bytes)) == 0.0) {
    const long count = static_cast<long>(rest / static_cast<double>(record_bytes));
    const long stride = FinalStride(picker, 1 + count);
    WorkerPool pool(threads);
    std::optional<SpectrumPart> part =
        ReadSpectrumBlocks(reader, shape, pool, static_cast<off_t>(reader.file.taken), 1, count, stride,
                           reader.file.line_number + 1);
    if (part) {
      SpectrumPart head;
      head.summary = summary;
      head.series = std::move(series);
      // The first record as the picker holds it, with the whole file's stride.
      head.spaced = std::move(picker.spaced);
      head.spaced_index = std::move(picker.spaced_index);
      head.highest = std::move(picker.highest);
      head.highest_index = picker.highest_index;
      part->notices.CountIn(notices);
      MergePart(head, std::move(*part));
      summary.records = head.summary.records;
      summary.first_stamp = head.summary.first_stamp;
      summary.last_stamp = head.summary.last_stamp;
      series = std::move(head.series);
      picker.stride = stride;
      picker.offered = summary.records;
      picker.spaced = std::move(head.spaced);
      picker.spaced_index = std::move(head.spaced_index);
      picker.highest = std::move(head.highest);
      picker.highest_index = head.highest_index;
      more = false;
    }
  }
  while (more && (more = ReadSpectrumRecord(reader, record, notices))) take(record);

  grid.record_count = summary.records;
  grid.wind_frame = shape.model                                    ? kModelWindFrame
                    : reader.layout == SpectrumHeaderLayout::kOrvane ? kStationWindFrame
                                                                     : kBuoyWindFrame;
  grid.records = PickedRecords(picker);
  if (!picker.left_off.empty()) {
    notices.Notice(name + ": " + std::to_string(picker.left_off.size()) +
                   " more asked records are left off: a page draws at most " + std::to_string(picker.asked_limit) +
                   " records of this file's grid, the first asked");
  }
  const std::vector<int> missing = MissingAsked(picker);
  for (size_t i = 0; i < missing.size() && i < kNotesShownPerKind; ++i) {
    notices.Notice(name + ": no record has the time stamp " + std::to_string(missing[i]));
  }
  if (missing.size() > kNotesShownPerKind) {
    notices.Notice(name + ": " + std::to_string(missing.size() - kNotesShownPerKind) +
                   " more asked time stamps have no record");
  }
  return grid;
}

// A model boundary file (SWAN or netCDF, coming from, per degree) drawn as the
// full 2-D spectra are: nautical, going to, per radian.
PolarGrid GatherBoundaryFile(const ViewJob& job, const std::string& name, FileSummary& summary, FileSeries& series,
                             NoticeSink& notices) {
  BoundaryReader reader;
  OpenBoundaryReader(name, reader);
  PolarGrid grid;
  grid.file = name;
  grid.frame = SpectrumFrame::kNautical;
  grid.frequencies = reader.frequencies;
  for (const float from : reader.directions) grid.directions.push_back(std::fmod(from + 180.0f, 360.0f));
  grid.wind_frame = kBuoyWindFrame;
  const int nf = static_cast<int>(grid.frequencies.size());
  const int nd = static_cast<int>(grid.directions.size());
  const std::vector<float> edges = FrequencyEdges(grid.frequencies);
  RecordPicker picker = MakeRecordPicker(job.records, static_cast<long>(nf) * nd);
  BoundaryFileRecord record;
  while (ReadBoundaryFileRecord(reader, record)) {
    const CalendarTime t = CalendarOfSeconds(record.time);
    const int stamp = MakeTimeStamp(t.year % 100, t.month, t.day, t.hour);
    for (float& d : record.densities) d *= kDegreesPerRadian;
    std::vector<float> spectrum = FrequencySpectrum(record.densities, nf, nd);
    const float height = record.has_data ? SpectrumHeight(spectrum, edges) : std::nanf("");
    TimedValues timed;
    timed.hours = static_cast<double>(record.time) / 3600.0;
    if (record.has_data) AddToPicture(series.picture, *timed.hours, spectrum);
    timed.values[static_cast<size_t>(Quantity::kHeight)] = height;
    size_t peak = 0;
    for (size_t f = 1; f < spectrum.size(); ++f) {
      if (spectrum[f] > spectrum[peak]) peak = f;
    }
    const float fp = record.has_data && !spectrum.empty() && spectrum[peak] > 0.0f ? grid.frequencies[peak] : 0.0f;
    timed.values[static_cast<size_t>(Quantity::kPeakPeriod)] = fp > 0.0f ? 1.0f / fp : std::nanf("");
    AddRecord(summary, series, stamp, timed);
    if (!record.has_data || !WantsNext(picker, stamp, height)) {
      PassRecord(picker, stamp);
      continue;
    }
    PolarRecord kept;
    kept.stamp = stamp;
    kept.line = record.line;
    kept.wind_speed = std::nanf("");
    kept.wind_direction = std::nanf("");
    kept.peak_frequency = fp;
    kept.height = height;
    kept.densities = record.densities;
    kept.frequency_spectrum = std::move(spectrum);
    OfferRecord(picker, std::move(kept));
  }
  grid.record_count = summary.records;
  grid.records = PickedRecords(picker);
  const std::vector<int> missing = MissingAsked(picker);
  for (size_t i = 0; i < missing.size() && i < kNotesShownPerKind; ++i) {
    notices.Notice(name + ": no record has the time stamp " + std::to_string(missing[i]));
  }
  return grid;
}

// A file's path up to the first "." of its name: the part its companions share
// (runs/a/41010.est is the diagnostics file of runs/a/41010.eng, not of runs/b/41010.eng).
std::string CompanionStem(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return name.substr(0, name.find('.', slash == std::string::npos ? 0 : slash + 1));
}

// Reads an estimator diagnostics file: its run's figures, and the row of every
// drawn record of the page's spectrum files of the same name (its companions).
void GatherDiagnostics(const std::string& name, FileSummary& summary, PageData& page) {
  InputFile file = OpenInputFile(name);
  std::string line;
  EstimatorRun run;
  run.file = name;
  if (ReadLine(file, line)) run.estimator = EstimatorOfDiagnosticsLine(line).value_or("");
  // Each drawn record of the boundary's spectrum files, by stamp.
  std::vector<PolarRecord*> drawn;
  for (PolarGrid& grid : page.spectra) {
    if (CompanionStem(grid.file) != CompanionStem(name)) continue;
    for (PolarRecord& record : grid.records) drawn.push_back(&record);
  }
  double first = 0.0, second = 0.0, departure = 0.0;
  while (ReadLine(file, line)) {
    if (line.starts_with('#')) continue;
    const std::optional<EstimatorDiagnosticsRow> row = ParseEstimatorDiagnosticsRow(line);
    if (!row) Fail(LocatedError(name, file.line_number, "not a line of the estimator diagnostics file"));
    if (run.records == 0) summary.first_stamp = row->stamp;
    summary.last_stamp = row->stamp;
    run.records += 1;
    first += static_cast<double>(row->first_ratio);
    second += static_cast<double>(row->second_ratio);
    departure += static_cast<double>(row->mean_departure);
    if (row->worst_departure > run.worst_departure || run.records == 1) {
      run.worst_departure = row->worst_departure;
      run.worst_stamp = row->stamp;
    }
    run.two_peaks += row->two_peaks;
    run.fallbacks += row->fallbacks;
    run.clipped += row->clipped;
    for (PolarRecord* record : drawn) {
      if (record->stamp != row->stamp) continue;
      record->diagnostics = *row;
      record->estimator = run.estimator;
    }
  }
  if (run.records > 0) {
    const double n = static_cast<double>(run.records);
    run.first_ratio = static_cast<float>(first / n);
    run.second_ratio = static_cast<float>(second / n);
    run.mean_departure = static_cast<float>(departure / n);
  }
  summary.records = run.records;
  page.estimators.push_back(std::move(run));
}

}  // namespace

Plane ParameterFilePlane(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  // The search starts after the last slash so that a dot in a directory name does not count.
  // "run.1/buoy.dat" is a half-plane file; "buoy.a.dat" is a full-plane one, since "a.d" follows
  // its first dot.
  const size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos) return Plane::kFull;
  return name.compare(dot + 1, 3, "dat") == 0 ? Plane::kHalf : Plane::kFull;
}

PageData GatherPage(const ViewJob& job, NoticeSink& notices) {
  PageData page;
  std::vector<FileSeries> files(job.files.size());
  std::vector<Plane> planes(job.files.size(), Plane::kHalf);
  std::vector<OutputLayout> layouts(job.files.size(), OutputLayout::kEmpty);
  for (size_t i = 0; i < job.files.size(); ++i) {
    const std::string& name = job.files[i];
    FileNotices page_notices(notices, page.notes, name);
    const OutputLayout layout = RecogniseOutputLayout(name);
    layouts[i] = layout;
    FileSummary summary{name, OutputLayoutName(layout), 0, 0, 0};
    switch (layout) {
      case OutputLayout::kEmpty:
        page_notices.Notice(name + ": the file is empty; it holds no record to draw");
        break;
      case OutputLayout::kWaveParameters:
        planes[i] = ParameterFilePlane(name);
        GatherWaveParameters(name, summary, files[i], page_notices);
        break;
      case OutputLayout::kSpectralTable:
        GatherTable(name, summary, files[i], page_notices);
        break;
      case OutputLayout::kEstimatorDiagnostics:
        break;  // read once every spectrum file is: its rows go to their drawn records
      case OutputLayout::kDravok:
        GatherDravok(name, summary, files[i], page_notices);
        break;
      case OutputLayout::kSpectrum: {
        PolarGrid grid = GatherSpectrum(job, name, summary, files[i], page_notices);
        planes[i] = grid.frame == SpectrumFrame::kModel ? Plane::kHalf : Plane::kFull;
        page.spectra.push_back(std::move(grid));
        break;
      }
      case OutputLayout::kSwanSpectra:
      case OutputLayout::kNetcdfSpectra:
        // The model files hold the buoy's or station's own full-plane spectra.
        planes[i] = Plane::kFull;
        page.spectra.push_back(GatherBoundaryFile(job, name, summary, files[i], page_notices));
        break;
    }
    page_notices.Finish();
    page.files.push_back(summary);
  }

  for (size_t i = 0; i < job.files.size(); ++i) {
    if (layouts[i] == OutputLayout::kEstimatorDiagnostics) GatherDiagnostics(job.files[i], page.files[i], page);
  }

  std::vector<SeriesReducer*> reducers;
  for (FileSeries& file : files) {
    for (int q = 0; q < kQuantityCount; ++q) {
      if (file.used[static_cast<size_t>(q)]) reducers.push_back(&file.reducers[static_cast<size_t>(q)]);
    }
  }
  page.axis = CommonAxis(reducers);
  for (size_t i = 0, grid = 0; i < files.size(); ++i) {
    if (layouts[i] != OutputLayout::kSpectrum && layouts[i] != OutputLayout::kSwanSpectra &&
        layouts[i] != OutputLayout::kNetcdfSpectra) {
      continue;
    }
    WidenPicture(files[i].picture, page.axis.column_hours);
    page.spectra[grid].picture = PictureOf(files[i].picture);
    page.spectra[grid++].picture.interval_hours =
        files[i].reducers[static_cast<size_t>(Quantity::kHeight)].shortest_step;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    for (int q = 0; q < kQuantityCount; ++q) {
      if (!files[i].used[static_cast<size_t>(q)]) continue;
      const SeriesReducer& reducer = files[i].reducers[static_cast<size_t>(q)];
      page.series.push_back({job.files[i], static_cast<Quantity>(q), planes[i], SeriesPoints(reducer),
                             SeriesGaps(reducer), reducer.shortest_step, reducer.values, reducer.missing});
    }
  }

  // Files of one name are one boundary; each has its own reduction factor, the summary's:
  // the mean height of its first half-plane parameter file over that of its first
  // full-plane one.
  for (size_t i = 0; i < job.files.size(); ++i) {
    const std::string name = SetName(job.files[i]);
    auto set = std::find_if(page.sets.begin(), page.sets.end(), [&](const BoundarySet& s) { return s.name == name; });
    if (set == page.sets.end()) set = page.sets.insert(page.sets.end(), BoundarySet{name, {}, std::nullopt});
    set->files.push_back(i);
  }
  for (BoundarySet& set : page.sets) {
    const FileSeries* full = nullptr;
    const FileSeries* half = nullptr;
    for (size_t i : set.files) {
      if (layouts[i] != OutputLayout::kWaveParameters || files[i].height_count == 0) continue;
      const FileSeries*& slot = planes[i] == Plane::kFull ? full : half;
      if (!slot) slot = &files[i];
    }
    if (full && half && full->height_sum > 0.0) {
      const double full_mean = full->height_sum / static_cast<double>(full->height_count);
      const double half_mean = half->height_sum / static_cast<double>(half->height_count);
      set.reduction_factor = static_cast<float>(half_mean / full_mean);
    }
  }
  if (page.sets.size() > 1) {
    std::string names;
    for (const BoundarySet& set : page.sets) names += (names.empty() ? "" : ", ") + set.name;
    const std::string warning = "the files are of " + std::to_string(page.sets.size()) + " boundaries (" + names +
                                "), drawn as separate boundaries, each with its own reduction factor: a boundary is "
                                "one conversion's files, which share a name";
    page.notes.push_back(warning);
    notices.Notice(warning);
  }
  return page;
}

}  // namespace quellan
