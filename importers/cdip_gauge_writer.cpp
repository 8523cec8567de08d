#include "importers/cdip_gauge_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "formats/fixed_format.h"

namespace quellan {
namespace {

constexpr int kMostDecimals = 5;

// Builds one line field by field and keeps the first field that did not fit.
struct LineBuilder {
  std::string text;
  int line = 0;                       // block line, 1..74
  std::optional<std::string> problem;  // the first field too wide, for the whole block

  void Label(std::string_view label, int last_column) {
    text += label;
    if (text.size() < static_cast<std::size_t>(last_column)) text.resize(static_cast<std::size_t>(last_column), ' ');
  }

  void Misfit(int width, const char* name, std::string_view value) {
    if (problem) return;
    const int first = static_cast<int>(text.size()) - width + 1;
    problem = "line " + std::to_string(line) + ", columns " + std::to_string(first) + "-" +
              std::to_string(first + width - 1) + " (" + name + "): " + std::string(value) + " does not fit";
  }

  // The most decimals (five down to none) that leave the value inside its
  // columns, and a blank before it when `apart`, so that a reader of the file
  // sees where the field before it ends.
  void Real(float value, int width, const char* name, bool apart = true) {
    for (int decimals = kMostDecimals; decimals >= 0; --decimals) {
      std::string field;
      AppendReal(field, value, width, decimals);
      if (field.find('*') != std::string::npos || (apart && field.front() != ' ')) continue;
      text += field;
      return;
    }
    AppendReal(text, value, width, 0);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(value));
    Misfit(width, name, shown);
  }

  void Int(long long value, int width, const char* name) {
    AppendInt(text, value, width);
    if (text.find('*', text.size() - static_cast<std::size_t>(width)) != std::string::npos) {
      Misfit(width, name, std::to_string(value));
    }
  }

  // The energy density: fixed decimals (as many as fit, at most five, with a
  // blank before the number) where they carry the value at least as closely as
  // the exponent form " d.ddddE±xx" (eleven columns for any finite non-negative
  // float), else the exponent form. A value of 0.1 or more thus keeps five or
  // more digits; a negative density does not fit.
  void Density(float value, int width, const char* name) {
    char field[32];
    const int length = std::snprintf(field, sizeof field, "%*.*E", width, width - 7, static_cast<double>(value));
    if (length == width && field[0] == ' ' && std::isfinite(value)) {
      const double exact = static_cast<double>(value);
      const double exponent_error = std::fabs(std::strtod(field, nullptr) - exact);
      for (int decimals = kMostDecimals; decimals >= 0; --decimals) {
        std::string fixed;
        AppendReal(fixed, value, width, decimals);
        if (fixed.find('*') != std::string::npos || fixed.front() != ' ') continue;
        if (std::fabs(std::strtod(fixed.c_str(), nullptr) - exact) <= exponent_error) {
          text += fixed;
          return;
        }
        break;
      }
      text += field;
      return;
    }
    text.append(static_cast<std::size_t>(width), '*');
    Misfit(width, name, field);
  }

  void Char(char c) { text += c; }
  void Blank() { text += ' '; }
};

void AppendLine(std::string& block, LineBuilder& builder) {
  block += builder.text;
  block += '\n';
  builder.text.clear();
  ++builder.line;
}

void AppendBand(std::string& block, LineBuilder& line, const CdipBand& band) {
  // The line starts with the frequency: all seven columns hold 0.10125.
  line.Real(band.frequency, 7, "band frequency", false);
  line.Real(band.bandwidth, 7, "band width");
  line.Density(band.E, 11, "energy density");
  line.Blank();
  line.Int(band.mean_direction, 5, "band direction");
  line.Blank();
  line.Real(band.a1, 9, "a1");
  line.Real(band.b1, 9, "b1");
  line.Real(band.a2, 9, "a2");
  line.Real(band.b2, 9, "b2");
  line.Blank();
  line.Real(band.check, 6, "check factor");
  AppendLine(block, line);
}

}  // namespace

std::optional<std::string> AppendCdipGaugeBlock(std::string& out, const CdipRecord& record,
                                                const CdipGaugeLabels& labels) {
  std::string block;
  LineBuilder line;
  line.line = 1;

  // Columns 21-30: yymmddhhmi, each part two digits with its leading zero.
  line.Label("Sample time (UTC):", 20);
  const int parts[] = {record.yy, record.mo, record.dd, record.hh, record.mi};
  for (int part : parts) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", part);
    if ((part < 0 || part > 99) && !line.problem) {
      line.problem = "line 1, columns 21-30 (time): " + std::to_string(part) + " is not two digits";
    }
    line.text += digits;
  }
  AppendLine(block, line);

  line.Label("Station: " + labels.station, 0);
  AppendLine(block, line);

  line.Label("Position", 9);
  line.Int(record.latitude_degrees, 3, "latitude degrees");
  line.Real(record.latitude_minutes, 7, "latitude minutes");
  line.Char(record.latitude_hemisphere);
  line.Int(record.longitude_degrees, 4, "longitude degrees");
  line.Real(record.longitude_minutes, 7, "longitude minutes");
  line.Char(record.longitude_hemisphere);
  AppendLine(block, line);

  line.Label("Water depth(m):", 15);
  line.Real(record.depth, 7, "water depth");
  AppendLine(block, line);

  line.Label(labels.source, 0);
  AppendLine(block, line);

  line.Label("Sample length(s)", 17);
  line.Int(record.header_integer, 7, "sample length");
  line.Label("  Sample rate (Hz):", 46);
  line.Real(record.header_real, 7, "sample rate");
  AppendLine(block, line);

  line.Label("Hs(m):", 7);
  line.Real(record.Hs, 7, "Hs");
  line.Label(" Tp(s):", 21);
  line.Real(record.Tp, 7, "Tp");
  line.Label(" Dp(deg):", 38);
  line.Real(record.Dp, 7, "Dp");
  line.Label("Ta(s):", 51);
  line.Real(record.Ta, 7, "Ta");
  AppendLine(block, line);

  AppendLine(block, line);
  line.Label("  freq   band   energy    Dmean     a1       b1       a2       b2    check", 0);
  AppendLine(block, line);
  line.Label("  (Hz)   (Hz)  (m*m/Hz)   (deg)", 0);
  AppendLine(block, line);

  for (const CdipBand& band : record.bands) AppendBand(block, line, band);

  if (line.problem) return line.problem;
  out += block;
  return std::nullopt;
}

}  // namespace quellan
