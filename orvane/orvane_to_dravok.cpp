#include "orvane/orvane_to_dravok.h"

#include <string>

#include "formats/companion_names.h"
#include "formats/dravok_format_file.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "orvane/orvane_reader.h"
#include "orvane/parametric_spectrum.h"
#include "orvane/record_adjustments.h"

namespace quellan {
namespace {

constexpr int kNameWidth = 50;
constexpr int kCompanionWidth = 30;  // the "." of the output name is looked for here

}  // namespace

void RunOrvaneToDravok(Console& console) {
  WriteLine(console, "type the input filename");
  WriteLine(console, "(e.g., ST81113-1995.txt)");
  const std::string input_name = ReadFileName(console, kNameWidth, "the input file name");
  if (!InputFileFound(console, input_name)) return;

  WriteLine(console, "type the output filename");
  WriteLine(console, "(e.g., ST81113.out)");
  const std::string output_name = ReadFileName(console, kNameWidth, "the output file name");
  const std::string parameter_name = CompanionName(output_name, kCompanionWidth, CompanionStop::kDot, "dat");
  RefuseToReplaceInput(input_name, output_name);
  RefuseToReplaceInput(input_name, parameter_name);
  OutputFile parameter_file = CreateOutputFile(parameter_name);

  const OrvaneColumnLayout layout = AskOrvaneColumnLayout(console, OrvaneTool::kDravok);

  WriteEmptyLine(console);
  WriteLine(console, "type start and end time stamps (yymmddhh)");
  WriteLine(console, "    (i.e., 0 99999999)");
  int window[2] = {};
  ReadInts(console, window, "the start and end time stamps");
  WriteEmptyLine(console);
  WriteLine(console, "type n to output very n-hr data");
  WriteLine(console, "  or 0 to output all data");
  const int interval = ReadInt(console, "the output interval");

  DravokAdjustments answers;
  answers.direction_option = AskDirectionOption(console);
  const int spreading_answer = AskSpreadingAnswer(console);
  const SpreadingChoice spreading = SpreadingFromAnswer(spreading_answer);
  answers.height_factor = AskHeightFactor(console, spreading_answer, FactorWording::kDravok);
  if (answers.direction_option > 0) {
    answers.grid_orientation = AskGridOrientation(console);
    WriteLine(console, "Type 1 to set wave hts outside dir range = 0");
    WriteLine(console, "     2 to exclude waves outside of dir range");
    WriteLine(console, "     0 to skip this option");
    answers.outside_range_option = ReadInt(console, "the outside-range option");
  }

  OrvaneReader reader = OpenOrvaneReader(input_name, layout, OrvaneTool::kDravok);
  OutputFile dravok_file = CreateOutputFile(output_name);
  int previous_stamp = 0;
  OrvaneRecord record;
  while (ReadOrvaneRecord(reader, record)) {
    const ShapeParameters shape = ComputeShapeParameters(record.peak_period, spreading);
    if (record.stamp == previous_stamp) continue;  // a repeated time step is used once
    previous_stamp = record.stamp;
    if (record.stamp < window[0]) continue;
    if (record.stamp > window[1]) break;

    if (answers.outside_range_option == 0) {
      WriteWaveParameterRow(parameter_file, OrvaneParameterRow(record, record.height, record.direction),
                            ParameterVariant::kD);
    }
    const AdjustedDravokRecord adjusted = AdjustForDravok(record.direction, record.height, answers);
    if (adjusted.dropped) continue;
    if (answers.outside_range_option > 0) {
      WriteWaveParameterRow(parameter_file, OrvaneParameterRow(record, adjusted.height, adjusted.direction),
                            ParameterVariant::kD);
    }
    if (!OnOutputInterval(record.hh, interval)) continue;
    DravokRecord line;
    line.stamp = record.stamp;
    line.direction = adjusted.direction;
    line.height = adjusted.height;
    line.peak_period = record.peak_period;
    line.gamma = shape.gamma;
    line.nn = shape.n;
    line.wind_speed = record.wind_speed;
    line.wind_direction = record.wind_direction;
    WriteDravokRecord(dravok_file, line);
  }
  reader.file.stream.close();
  CloseOutputFile(dravok_file);
  CloseOutputFile(parameter_file);
  FinishRun(console);
}

}  // namespace quellan
