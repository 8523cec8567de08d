/*
 * Turns one CDIP netCDF file into a gauge file. ImportCdip checks the job before it opens the
 * source, then walks the records in file order: time range, window and flag are tested first, and
 * a record that passes is read, mapped by GaugeRecord and appended as one text block. Output goes
 * to a pending file that is committed after the last record. Window test, block header and
 * messages all take their times from SampleTimeOf and therefore agree on the rounded minute.
 * CdipImportSummaryLines turns the counts gathered on the way into text.
 */
#include "importers/cdip_import.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/output_file.h"
#include "formats/companion_names.h"
#include "importers/cdip_band_layout.h"
#include "importers/cdip_gauge_writer.h"
#include "importers/cdip_netcdf_reader.h"

namespace quellan {
namespace {

// The program's markers of a missing height or period and of a missing direction.
constexpr float kMissingValue = 99.0f;
constexpr float kMissingDirection = 999.0f;
constexpr std::size_t kProgressStep = 1000;
constexpr std::size_t kMostShownName = 256;

struct SampleTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

// A plain quotient truncates toward zero, which would put minute -1 on day 0 with a negative
// minute of the day; rounding down puts it on day -1 at minute 1439, as times before 1970 need.
long long FloorDivide(long long value, long long divisor) {
  const long long quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// To the nearest minute: a start stored as 12:29:59 belongs to the half hour at 12:30.
SampleTime SampleTimeOf(long long seconds) {
  // Adding 30 lets 29 seconds fall back and 30 go up. The carry can pass midnight, so the date is
  // derived from the rounded minutes: 23:59:30 becomes 00:00 of the next day.
  const long long minutes = FloorDivide(seconds + 30, 60);
  const long long days = FloorDivide(minutes, 1440);
  const int minute_of_day = static_cast<int>(minutes - days * 1440);
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), minute_of_day / 60, minute_of_day % 60};
}

// Packs the hour as yyyymmddhh, largest unit first, so comparing two stamps compares times:
// 2024-03-05 07:30 gives 2024030507. The minutes are dropped, which keeps the whole end hour
// inside the window. A 32-bit int would not hold the default end 9999123123.
long long HourStamp(const SampleTime& time) {
  return static_cast<long long>(time.year) * 1000000 + time.month * 10000 + time.day * 100 + time.hour;
}

// Whole degrees and minutes to 1/10000 minute, the finest the 7 columns of the minutes hold.
void SetPosition(std::optional<double> degrees, char positive, char negative, int& whole, float& minutes,
                 char& hemisphere) {
  const double value = degrees.value_or(0.0);
  // Rounds the whole angle before splitting it, so the minutes cannot come out as 60.0000:
  // 32.99999999 degrees rounds to 19800000 units and gives 33 degrees 0 minutes. 32.5 degrees is
  // 19500000 units, hence 32 degrees and 30.0 minutes.
  const long long ten_thousandths = std::llround(std::fabs(value) * 60.0 * 10000.0);
  whole = static_cast<int>(ten_thousandths / 600000);
  minutes = static_cast<float>(static_cast<double>(ten_thousandths % 600000) / 10000.0);
  // The sign goes into the letter alone, as degrees and minutes come from the absolute value.
  // Zero, and with it an absent position, takes the positive letter.
  hemisphere = value < 0.0 ? negative : positive;
}

// A newline in a file or station name would add a line to the block and shift all that follow. The
// casts matter where char is signed: bytes from 0x80 up would otherwise be negative and turn into
// blanks.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = ' ';
  }
  return text;
}

// Equal stamps pass: they select a single hour.
void CheckWindow(const CdipImportJob& job) {
  if (job.start <= job.end) return;
  Fail(job.input + ": the window starts at " + std::to_string(job.start) + ", after its end " +
       std::to_string(job.end));
}

void NoticeStation(const CdipNetcdfSource& source, NoticeSink& notices) {
  const std::string& name = source.file.name();
  if (!source.station.depth) {
    notices.Notice(name + ": no water depth (metaWaterDepth): written as 0 m, so the converter applies no depth factor");
  }
  if (!source.station.latitude || !source.station.longitude) {
    notices.Notice(name + ": no station position: written as 0 degrees");
  }
  // In the gauge layout the bands are copied one for one, so no energy can fall outside them.
  if (source.layout != CdipLayoutKind::kRedistributed) return;
  const float outside = CdipSpanOutsideGauge(source.bands);
  if (outside <= 0.0f) return;
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f", static_cast<double>(100.0f * outside));
  notices.Notice(name + ": " + percent +
                 "% of the frequency span lies outside the gauge bands (0.0225-0.585 Hz); its energy is not written");
}

// `overlaps` is used for the redistributed layout alone and may be empty otherwise. Absent station
// values become 0, absent parameters the missing markers.
CdipRecord GaugeRecord(const CdipNetcdfSource& source, const CdipNetcdfRecord& from, const SampleTime& time,
                       const CdipRedistribution& overlaps) {
  CdipRecord record;
  record.yy = time.year % 100;
  record.mo = time.month;
  record.dd = time.day;
  record.hh = time.hour;
  record.mi = time.minute;
  SetPosition(source.station.latitude, 'N', 'S', record.latitude_degrees, record.latitude_minutes,
              record.latitude_hemisphere);
  SetPosition(source.station.longitude, 'E', 'W', record.longitude_degrees, record.longitude_minutes,
              record.longitude_hemisphere);
  record.depth = source.station.depth.value_or(0.0f);
  record.Hs = from.Hs.value_or(kMissingValue);
  record.Tp = from.Tp.value_or(kMissingValue);
  record.Ta = from.Ta.value_or(kMissingValue);
  record.Dp = from.Dp.value_or(kMissingDirection);
  if (source.layout == CdipLayoutKind::kGauge) {
    // The gauge record's band count drives the loop, so a source in the gauge layout must supply
    // at least that many bands.
    for (std::size_t b = 0; b < record.bands.size(); ++b) record.bands[b] = from.bands[b];
  } else {
    RedistributeCdipBands(overlaps, from.bands, record.bands);
  }
  return record;
}

// Tests the source's optionals, not the markers written for them, so a measured value equal to a
// marker is not counted as missing.
bool MissesParameter(const CdipNetcdfRecord& record) { return !record.Hs || !record.Tp || !record.Ta || !record.Dp; }

// The text brings its own leading blank, so it can follow the number directly; a flag without a
// known meaning shows as the bare number.
const char* FlagMeaning(int flag) {
  switch (flag) {
    case 2: return " (not evaluated)";
    case 3: return " (questionable)";
    case 4: return " (bad)";
    case 9: return " (missing)";
    default: return "";
  }
}

std::string Count(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string CdipSampleTimeText(long long seconds) {
  const SampleTime time = SampleTimeOf(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day, time.hour,
                time.minute);
  return text;
}

CdipImportSummary ImportCdip(const CdipImportJob& job, NoticeSink& notices) {
  CheckWindow(job);
  // Before any work: the gauge file replaces neither the input nor anything but a regular file.
  CheckOutputNames(job.input, std::span<const std::string>(&job.output, 1));
  RequireReplaceableOutput(job.output);
  // Same stamp test as in the record loop below; the two must stay alike, or records would be
  // selected and counted by different windows.
  const CdipSampleWindow in_window = [&job](long long start) {
    const long long stamp = HourStamp(SampleTimeOf(start));
    return stamp >= job.start && stamp <= job.end;
  };
  CdipNetcdfSource source = OpenCdipNetcdf(job.input, in_window);
  NoticeStation(source, notices);

  CdipImportSummary summary;
  summary.input = job.input;
  summary.output = job.output;
  summary.source_bands = static_cast<int>(source.bands.size());
  const std::size_t records = CdipRecordCount(source);
  summary.records_in_file = static_cast<long>(records);

  // The overlaps depend on the band edges and not on the record, so they are worked out once for
  // the whole file.
  const CdipRedistribution overlaps =
      source.layout == CdipLayoutKind::kRedistributed ? CdipOverlaps(source.bands) : CdipRedistribution{};
  // Free text of lines the reader passes over, cut so that no line comes near the readers' bound.
  const std::string shown_input =
      Printable(job.source_name.empty() ? job.input : job.source_name).substr(0, kMostShownName);
  // Control characters are replaced before the cut. A file without a station name shows the
  // input's name in its place.
  const CdipGaugeLabels labels{
      source.station.name.empty() ? shown_input : Printable(source.station.name).substr(0, kMostStationName),
      "Source: CDIP netCDF " + shown_input + "; sample length and rate not given"};

  // Written under a temporary name and renamed when complete, so that a failed
  // import never leaves a gauge file that ends inside a block.
  PendingOutputFile pending(job.output);
  OutputFile& output = pending.file();
  // `from` and `block` are reused from record to record; `block` has to be cleared each time
  // because AppendCdipGaugeBlock adds to what is there.
  CdipNetcdfRecord from;
  std::string block;
  bool out_of_order_told = false;
  for (std::size_t index = 0; index < records; ++index) {
    // Skipped records count as progress too. With 2500 records the calls report 0, 1000 and 2000,
    // and the one after the loop 2500.
    if (job.progress && index % kProgressStep == 0) job.progress(index, records);
    const long long start = source.sample_starts[index];
    // Comes before the window and flag tests, so a single impossible time ends the import even if
    // its record would have been skipped.
    if (!IsNetcdfTimeInRange(static_cast<double>(start))) {
      Fail(NetcdfError(job.input, "waveTime", "record " + std::to_string(index + 1) + ": " + std::to_string(start) +
                                                  " is not a sample start in seconds since 1970-01-01 of the years "
                                                  "1900-2099"));
    }
    const SampleTime time = SampleTimeOf(start);
    const long long stamp = HourStamp(time);
    // The window is tested before the flag, so a flagged record outside it counts as outside only.
    // Each record lands in one tally: outside, skipped by flag and written add up to the records
    // of the file.
    if (index < source.range_first || index >= source.range_end || stamp < job.start || stamp > job.end) {
      ++summary.outside_window;
      continue;
    }
    if (source.flags[index] != kCdipGoodFlag) {
      ++summary.skipped_by_flag[source.flags[index]];
      continue;
    }
    // Read only now, so skipped records cost no read of their spectrum.
    ReadCdipNetcdfRecord(source, index, from);
    const CdipRecord record = GaugeRecord(source, from, time, overlaps);
    block.clear();
    if (std::optional<std::string> problem = AppendCdipGaugeBlock(block, record, labels)) {
      Fail(NetcdfError(job.input, "", "record " + std::to_string(index + 1) + " (" + CdipSampleTimeText(start) +
                                          " UTC): " + *problem + " in the gauge file"));
    }
    // The block ends in a newline, which WriteLine adds back.
    block.pop_back();
    WriteLine(output, block);

    // `last_sample` still holds the record written before this one, so the comparison must precede
    // its update below. Equal starts pass, and the notice is given once per import.
    if (summary.last_sample && start < *summary.last_sample && !out_of_order_told) {
      notices.Notice(job.input + ": record " + std::to_string(index + 1) + " (" + CdipSampleTimeText(start) +
                     " UTC) starts before the record written before it; the converter expects time order");
      out_of_order_told = true;
    }
    ++summary.records_written;
    summary.zeroed_bands += from.zeroed_bands;
    if (MissesParameter(from)) ++summary.missing_parameters;
    // First and last follow the order of writing, not of time; in an unordered file they need not
    // be the earliest and latest.
    if (!summary.first_sample) summary.first_sample = start;
    summary.last_sample = start;
  }
  if (job.progress) job.progress(records, records);
  // Fails ahead of Commit, so an empty selection does not replace an existing gauge file.
  if (summary.records_written == 0) {
    long flagged = 0;
    for (const auto& [flag, count] : summary.skipped_by_flag) flagged += count;
    Fail(job.output + ": no record to write: of the " + std::to_string(records) + " records of " + job.input + ", " +
         std::to_string(summary.outside_window) + " lie outside the window and " + std::to_string(flagged) +
         " are flagged (waveFlagPrimary not 1)");
  }
  pending.Commit();
  return summary;
}

std::vector<std::string> CdipImportSummaryLines(const CdipImportSummary& summary) {
  std::vector<std::string> lines;
  // The summary carries no layout, so the band count decides the wording.
  lines.push_back(summary.input + ": " + Count(summary.records_in_file, "record", "records") + ", " +
                  std::to_string(summary.source_bands) + " bands" +
                  (summary.source_bands == 64 ? " written band for band"
                                              : " redistributed onto the gauge file's 64 bands"));
  std::string written = summary.output + ": " + Count(summary.records_written, "record", "records") + " written";
  if (summary.first_sample && summary.last_sample) {
    written += ", sample starts " + CdipSampleTimeText(*summary.first_sample) + " to " +
               CdipSampleTimeText(*summary.last_sample) + " UTC";
  }
  lines.push_back(written);
  if (!summary.skipped_by_flag.empty()) {
    std::string skipped = "skipped by flag:";
    // The first entry follows the colon with a blank, later ones a comma, in rising flag order:
    // "skipped by flag: 3 with flag 3 (questionable), 1 with flag 4 (bad)".
    const char* separator = " ";
    for (const auto& [flag, count] : summary.skipped_by_flag) {
      skipped += separator + std::to_string(count) + " with flag " + std::to_string(flag) + FlagMeaning(flag);
      separator = ", ";
    }
    lines.push_back(skipped);
  }
  if (summary.outside_window > 0) {
    lines.push_back("outside the window: " + Count(summary.outside_window, "record", "records"));
  }
  if (summary.zeroed_bands > 0) {
    lines.push_back("written as zero: " + Count(summary.zeroed_bands, "band", "bands") +
                    " with a band flag or a missing value");
  }
  if (summary.missing_parameters > 0) {
    lines.push_back("written with 99 or 999: " + Count(summary.missing_parameters, "record", "records") +
                    " missing Hs, Tp, Ta or Dp");
  }
  return lines;
}

}  // namespace quellan
