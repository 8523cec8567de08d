#include "orvane/orvane_to_dravok.h"

#include "core/finite_values.h"
#include "formats/companion_names.h"
#include "formats/dravok_format_file.h"

namespace quellan {
namespace {

constexpr int kCompanionWidth = 30;  // the "." of the output name is looked for here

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
  if (outside_range_option == 0) return OrvaneParameterRow(record, record.height, record.direction);
  if (outside_range_option < 0 || adjusted.dropped) return std::nullopt;
  return OrvaneParameterRow(record, adjusted.height, adjusted.direction);
}

long ConvertOrvaneToDravok(const OrvaneDravokJob& job, OutputFile& parameter_file, RunStatus& status,
                           RunOutputs& run) {
  OrvaneReader reader = OpenOrvaneReader(job.input, job.layout, OrvaneTool::kDravok, &status);
  OutputFile dravok_file = CreateOutputFile(job.output, run);
  int previous_stamp = 0;
  OrvaneRecord record;
  long records = 0;
  while (ReadOrvaneRecord(reader, record)) {
    CountProgress(status, records, reader.file);
    if (record.stamp == previous_stamp) continue;  // a repeated time step is used once
    previous_stamp = record.stamp;
    if (record.stamp < job.start) continue;
    if (record.stamp > job.end) break;

    NoteRecordStamp(record.stamp);
    const AdjustedDravokRecord adjusted = AdjustForDravok(record.direction, record.height, job.adjustments);
    const std::optional<WaveParameterRow> row = DravokParameterRow(record, adjusted, job.adjustments.outside_range_option);
    const float values[] = {adjusted.height, adjusted.direction, row ? row->height : 0.0f, row ? row->direction : 0.0f};
    RequireFiniteRecord(reader.file.name, reader.file.line_number, values, "the wave height",
                        "the height correction factor");
    // Both lines are formatted before either is written: a value too wide for its
    // field ends the run with the two files on the same record.
    const std::string parameter_line = row ? FormatWaveParameterRow(*row, ParameterVariant::kD) : std::string();
    std::string dravok_line;
    if (!adjusted.dropped && OnOutputInterval(record.hh, job.interval)) {
      const ShapeParameters shape = ComputeShapeParameters(record.peak_period, job.spreading);
      DravokRecord line;
      line.stamp = record.stamp;
      line.direction = adjusted.direction;
      line.height = adjusted.height;
      line.peak_period = record.peak_period;
      line.gamma = shape.gamma;
      line.nn = shape.n;
      line.wind_speed = record.wind_speed;
      line.wind_direction = record.wind_direction;
      dravok_line = FormatDravokRecord(line);
    }
    if (row) WriteLine(parameter_file, parameter_line);
    if (!dravok_line.empty()) WriteLine(dravok_file, dravok_line);
  }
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
