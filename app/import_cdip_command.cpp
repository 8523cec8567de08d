// `quellan import cdip`: a CDIP netCDF wave file to the gauge file that menu item 2
// (or `quellan cdip`) converts.

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/progress_line.h"
#include "core/notices.h"
#include "importers/cdip_import.h"

namespace quellan {
namespace {

// "" when `text` is an hour yyyymmddhh (month 1-12, day 1-31, hour 0-23), else why not.
std::string HourStampProblem(const std::string& text) {
  const bool digits = text.size() == 10 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "\"" + text + "\" is not yyyymmddhh (ten digits)";
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  const int hour = std::stoi(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23) {
    return "\"" + text + "\" is not yyyymmddhh (month 01-12, day 01-31, hour 00-23)";
  }
  return "";
}

struct ImportCdipOptions {
  std::string input;           // the CDIP netCDF file
  std::string output;          // the gauge file
  long long start = 0;         // yyyymmddhh
  long long end = 9999123123;  // yyyymmddhh
};

}  // namespace

void AddImportCdipCommand(CLI::App& import, CommandAction& action) {
  auto o = std::make_shared<ImportCdipOptions>();
  CLI::App* command = import.add_subcommand(
      "cdip",
      "a CDIP netCDF wave file of one station ({stn}p1_d{NN}.nc, {stn}p1_historic.nc, {stn}p1_rt.nc; classic or "
      "netCDF-4) to the gauge file of 74-line blocks that menu item 2 (or quellan cdip) converts. Keeps the "
      "records of waveFlagPrimary 1; a flagged or missing band is written as zero. A 64-band file is written "
      "band for band, a 100-band file spread onto the 64 bands by the overlap of their bounds.");
  const CLI::Validator hour_stamp(HourStampProblem, "yyyymmddhh");
  command->add_option("input", o->input, "the CDIP netCDF file")->required()->check(CLI::ExistingFile);
  command->add_option("-o,--output", o->output, "the gauge file to write (written whole or not at all)")
      ->required();
  command
      ->add_option("--start", o->start,
                   "first hour kept, yyyymmddhh or yymmddhh (a year below 50 is 20yy) UTC, compared with the records' sample starts (the converter files "
                   "a record under the rounded hour of its sample start: a sample starting at 23:30 counts as hour "
                   "24 there); default: from the first record")
      ->check(hour_stamp)
      ->transform(TimeStampForm(StampYears::kFourDigits));
  command
      ->add_option("--end", o->end,
                   "last hour kept, yyyymmddhh or yymmddhh UTC, all of it: sample starts up to hh:59")
      ->check(hour_stamp)
      ->transform(TimeStampForm(StampYears::kFourDigits));
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      if (o->start > o->end) {
        throw UsageError("--start " + std::to_string(o->start) + " is after --end " + std::to_string(o->end));
      }
      CdipImportJob job;
      job.input = o->input;
      job.output = o->output;
      job.start = o->start;
      job.end = o->end;
      ProgressLine progress(streams.err, streams.err_is_terminal, "records looked at");
      job.progress = [&progress](std::size_t done, std::size_t total) {
        progress.Show({static_cast<long>(done), total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0});
      };
      StreamNotices notices(streams.err);
      const CdipImportSummary summary = ImportCdip(job, notices);
      for (const std::string& line : CdipImportSummaryLines(summary)) streams.out << line << '\n';
    };
  });
}

}  // namespace quellan
