#include "orvane/orvane_to_dravok.h"

#include <array>
#include <exception>

#include "core/finite_values.h"
#include "core/worker_pool.h"
#include "formats/companion_names.h"
#include "formats/dravok_format_file.h"

namespace quellan {
namespace {

constexpr int kCompanionWidth = 30;  // the "." of the output name is looked for here

// Lines a worker reads at a time, and groups of them read at a time: a line is
// little work, so that a group is large enough to outweigh handing it out.
constexpr size_t kGroupLines = 128;
constexpr size_t kBatchGroups = 32;

// What a worker makes of a record's line.
struct DravokLines {
  std::string parameter_line;  // empty: no parameter row
  std::string dravok_line;     // empty: no Dravok line
  bool parameter_row = false;  // a parameter row is written
  std::exception_ptr error;    // what ends the run at this record
};

// Lines of the station file taken in order, read and formatted by one worker.
struct DravokGroup {
  OrvaneLineBlock lines;
  std::array<OrvaneLine, kGroupLines> read;     // line k as read
  std::array<DravokLines, kGroupLines> output;  // line k's lines, where it is a record in the window
};

// The lines of one record. Both are formatted before either is written: a value too
// wide for its field ends the run with the two files on the same record.
void FormatRecord(const OrvaneDravokJob& job, const OrvaneRecord& record, long line, DravokLines& out) {
  out.parameter_line.clear();
  out.dravok_line.clear();
  out.parameter_row = false;
  out.error = nullptr;
  try {
    const AdjustedDravokRecord adjusted = AdjustForDravok(record.direction, record.height, job.adjustments);
    const std::optional<WaveParameterRow> row =
        DravokParameterRow(record, adjusted, job.adjustments.outside_range_option);
    const float values[] = {adjusted.height, adjusted.direction, row ? row->height : 0.0f, row ? row->direction : 0.0f};
    RequireFiniteRecord(job.input, line, values, "the wave height", "the height correction factor");
    if (row) out.parameter_line = FormatWaveParameterRow(*row, ParameterVariant::kD);
    out.parameter_row = row.has_value();
    if (!adjusted.dropped && OnOutputInterval(record.hh, job.interval)) {
      const ShapeParameters shape = ComputeShapeParameters(record.peak_period, job.spreading);
      DravokRecord dravok;
      dravok.stamp = record.stamp;
      dravok.direction = adjusted.direction;
      dravok.height = adjusted.height;
      dravok.peak_period = record.peak_period;
      dravok.gamma = shape.gamma;
      dravok.nn = shape.n;
      dravok.wind_speed = record.wind_speed;
      dravok.wind_direction = record.wind_direction;
      out.dravok_line = FormatDravokRecord(dravok);
    }
  } catch (...) {
    out.error = std::current_exception();
  }
}

}  // namespace

std::string DravokParameterName(const std::string& output) {
  return CompanionName(output, kCompanionWidth, CompanionStop::kDot, "dat");
}

std::vector<std::string> OrvaneDravokOutputNames(const OrvaneDravokJob& job) {
  return {job.output, DravokParameterName(job.output)};
}

void RefuseOrvaneDravokNames(const OrvaneDravokJob& job) { CheckOutputNames(job.input, OrvaneDravokOutputNames(job)); }

std::optional<WaveParameterRow> DravokParameterRow(const OrvaneRecord& record, const AdjustedDravokRecord& adjusted,
                                                   int outside_range_option) {
  // Decided before `dropped` is looked at, so with option 0 the adjustment has no say in the row.
  if (outside_range_option == 0) return OrvaneParameterRow(record, record.height, record.direction);
  if (outside_range_option < 0 || adjusted.dropped) return std::nullopt;
  return OrvaneParameterRow(record, adjusted.height, adjusted.direction);
}

long ConvertOrvaneToDravok(const OrvaneDravokJob& job, OutputFile& parameter_file, RunStatus& status,
                           RunOutputs& run) {
  OrvaneReader reader = OpenOrvaneReader(job.input, job.layout, OrvaneTool::kDravok, &status);
  OutputFile dravok_file = CreateOutputFile(job.output, run);
  WorkerPool pool(job.threads > 0 ? job.threads : DefaultThreads(), WorkerPool::Caller::kWorks);
  int previous_stamp = 0;
  long records = 0;
  bool stopped = false;  // the writer reached the end of the input or of the window
  const auto fill = [&](std::vector<DravokGroup>& batch) { return TakeOrvaneGroups(reader, kGroupLines, stopped, batch); };
  // Every record in the window is formatted; the writer passes over a repeated
  // time step, which only the records before it tell.
  const auto format = [&](DravokGroup& group, int) {
    for (size_t k = 0; k < group.lines.size(); ++k) {
      OrvaneLine& read = group.read[k];
      ReadOrvaneLine(OrvaneBlockLine(group.lines, k), job.layout, OrvaneTool::kDravok, read);
      if (read.kind != OrvaneLineKind::kRecord || read.record.stamp < job.start || read.record.stamp > job.end) {
        continue;
      }
      FormatRecord(job, read.record, group.lines.first + static_cast<long>(k), group.output[k]);
    }
  };
  // The lines' meaning, the notices, the errors and the end of the window in line
  // order, as one thread reading line by line finds them.
  const auto write = [&](std::vector<DravokGroup>& batch, size_t count) {
    for (size_t i = 0; i < count && !stopped; ++i) {
      DravokGroup& group = batch[i];
      stopped = !AcceptOrvaneBlock(reader, group.lines, group.read, [&](size_t k) {
        const OrvaneRecord& record = group.read[k].record;
        CountProgress(status, records, OrvaneBlockFraction(reader, group.lines, k));
        if (record.stamp == previous_stamp) return true;  // a repeated time step is used once
        previous_stamp = record.stamp;
        if (record.stamp < job.start) return true;
        if (record.stamp > job.end) return false;
        NoteRecordStamp(record.stamp);
        DravokLines& out = group.output[k];
        if (out.error) std::rethrow_exception(out.error);
        if (out.parameter_row) WriteLine(parameter_file, out.parameter_line);
        if (!out.dravok_line.empty()) WriteLine(dravok_file, out.dravok_line);
        return true;
      });
    }
  };
  // Lines are taken in order (only their ends are looked for), read and formatted
  // on every worker while the batch before is written in line order.
  RunInBatches<DravokGroup>(pool, kBatchGroups, fill, format, write);
  reader.file.stream.close();
  CloseOutputFile(dravok_file);
  CloseOutputFile(parameter_file);
  return dravok_file.records();
}

std::optional<std::string> DravokNothingWritten(const OrvaneDravokJob& job, const OutputFile& parameter_file,
                                                long dravok_lines) {
  const bool rows = job.adjustments.outside_range_option >= 0 || job.adjustments.direction_option <= 0;
  if (dravok_lines > 0 && (!rows || parameter_file.records() > 0)) return std::nullopt;
  return OrvaneNothingWritten(job.input, job.layout, OrvaneTool::kDravok, job.start, job.end);
}

}  // namespace quellan
