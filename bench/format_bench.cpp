// The number formatting of the output files, three ways on the same lines:
// snprintf, the field-by-field formatter and the line formatter.
//
// The column mix is that of the writers: a spectrum record header, four lines
// of seven densities, a line of ten frequencies, a wave parameter row and a
// Dravok row, with values spread as in real output (densities over seven
// decades, directions up to 360 degrees, stamps yymmddhh).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/notices.h"
#include "formats/boundary_spectra.h"
#include "formats/fixed_format.h"
#include "formats/swan_spectrum_file.h"
#include "formats/line_format.h"

namespace {

using quellan::RealField;

// One column of the mix; an integer column has no decimals below zero.
struct Column {
  RealField field;  // blanks, width, decimals (-1: an integer)
  float low;        // range of the values, log-spread when `decades` is set
  float high;
  bool decades;
};

bool IsInteger(const Column& column) { return column.field.decimals < 0; }

struct Mix {
  std::vector<std::vector<Column>> lines;
  size_t numbers = 0;         // per pass over every line
  size_t density_first = 0;   // the record's density lines: lines density_first ..
  size_t density_lines = 0;   // .. density_first + density_lines - 1, seven values each
};

Mix WriterMix() {
  const Column stamp{{0, 8, -1}, 95010100.0f, 99123123.0f, false};
  const Column density{{1, 10, 5}, 1e-6f, 30.0f, true};
  Mix mix;
  mix.lines.push_back({stamp, {{2, 6, 1}, 0, 25, false}, {{2, 9, 0}, 0, 360, false}, {{2, 8, 5}, 0.03f, 0.3f, false},
                       {{2, 6, 2}, 0, 0, false}});
  mix.density_first = mix.lines.size();
  mix.density_lines = 4;
  for (size_t i = 0; i < mix.density_lines; ++i) mix.lines.emplace_back(7, density);
  mix.lines.emplace_back(10, Column{{0, 8, 5}, 0.02f, 0.6f, false});
  const Column day{{1, 2, -1}, 1, 31, false};
  mix.lines.push_back({{{1, 3, -1}, 0, 0, false}, day, day, day, day, {{1, 6, 2}, 0.1f, 8, false},
                       {{0, 6, 1}, 2, 20, false}, {{0, 6, 1}, 2, 15, false}, {{0, 6, 0}, 0, 360, false},
                       {{0, 6, 1}, 0, 25, false}, {{0, 6, 0}, 0, 360, false}});
  const Column angle{{0, 11, 2}, 0, 360, false};
  mix.lines.push_back({{{1, 10, -1}, 95010100.0f, 99123123.0f, false}, angle, {{0, 11, 2}, 0.1f, 8, false},
                       {{0, 11, 2}, 2, 20, false}, {{0, 11, 2}, 1, 7, false}, {{0, 6, -1}, 1, 30, false},
                       {{0, 10, 1}, 0, 25, false}, {{0, 8, 0}, 0, 360, false}});
  for (const auto& line : mix.lines) mix.numbers += line.size();
  return mix;
}

// Values for `passes` passes over the mix, column after column; integers as floats
// of whole numbers would lose the stamps' last digits, so they go apart.
struct Values {
  std::vector<float> reals;
  std::vector<long long> integers;  // same positions as `reals`
};

constexpr size_t kPasses = 256;

Values MakeValues(const Mix& mix) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Values values;
  for (size_t pass = 0; pass < kPasses; ++pass) {
    for (const auto& line : mix.lines) {
      for (const Column& column : line) {
        const float u = unit(random);
        const float value = column.decades ? column.low * std::pow(column.high / column.low, u)
                                           : column.low + (column.high - column.low) * u;
        values.integers.push_back(static_cast<long long>(value));
        // An integer column's float is its integer: the writers hand small ones to the line formatter.
        values.reals.push_back(IsInteger(column) ? static_cast<float>(values.integers.back()) : value);
      }
    }
  }
  return values;
}

// One pass over the mix from value `at` on, each line handed to `write`.
template <typename WriteLine>
size_t Pass(const Mix& mix, size_t at, WriteLine&& write) {
  for (const auto& line : mix.lines) {
    write(line, at);
    at += line.size();
  }
  return at;
}

void BM_FormatMixSnprintf(benchmark::State& state) {
  const Mix mix = WriterMix();
  const Values values = MakeValues(mix);
  char buffer[256];
  size_t at = 0;
  for (auto _ : state) {
    if (at == values.reals.size()) at = 0;
    at = Pass(mix, at, [&](const std::vector<Column>& line, size_t first) {
      int pos = 0;
      for (size_t k = 0; k < line.size(); ++k) {
        const RealField f = line[k].field;
        const size_t room = sizeof buffer - static_cast<size_t>(pos);
        if (IsInteger(line[k])) {
          pos += std::snprintf(buffer + pos, room, "%*s%*lld", f.blanks, "", f.width, values.integers[first + k]);
        } else {
          pos += std::snprintf(buffer + pos, room, "%*s%#*.*f", f.blanks, "", f.width, f.decimals,
                               static_cast<double>(values.reals[first + k]));
        }
      }
      benchmark::DoNotOptimize(buffer);
    });
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mix.numbers));
}
BENCHMARK(BM_FormatMixSnprintf);

void BM_FormatMixFieldByField(benchmark::State& state) {
  const Mix mix = WriterMix();
  const Values values = MakeValues(mix);
  std::string text;
  size_t at = 0;
  for (auto _ : state) {
    if (at == values.reals.size()) at = 0;
    at = Pass(mix, at, [&](const std::vector<Column>& line, size_t first) {
      text.clear();
      for (size_t k = 0; k < line.size(); ++k) {
        const RealField f = line[k].field;
        quellan::AppendBlanks(text, f.blanks);
        if (IsInteger(line[k])) quellan::AppendInt(text, values.integers[first + k], f.width);
        else quellan::AppendReal(text, values.reals[first + k], f.width, f.decimals);
      }
      benchmark::DoNotOptimize(text.data());
    });
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mix.numbers));
}
BENCHMARK(BM_FormatMixFieldByField);

// Consecutive real columns go to the line formatter in one call, as the writers
// call it: a run where they share one field (densities, frequencies, the Dravok
// wave columns), a line otherwise, each prepared once; the integers a float holds
// exactly (the dates, the spreading exponent; not the stamps) in the line as
// integer fields, and a record's density lines in one call with their newlines.
// With the vector path and without it.
template <quellan::LineFormatPath kPath>
void BM_FormatMixLine(benchmark::State& state) {
  if (quellan::LimitLineFormatPath(kPath) != kPath) return state.SkipWithError("the processor lacks this path");
  const Mix mix = WriterMix();
  const Values values = MakeValues(mix);
  // Per line, per first column of a segment of reals: its end, fields and preparations.
  struct Segment {
    size_t end = 0;  // one past the segment's last column; 0: an integer column
    bool same = false;  // one field for all: the writers call a run
    std::vector<RealField> fields;
    quellan::PreparedLine line;
    quellan::PreparedRun run;
  };
  const auto in_line = [](const Column& column) {
    return !IsInteger(column) || column.high < 16777216.0f;
  };
  std::vector<std::vector<Segment>> segments;
  for (const auto& line : mix.lines) {
    segments.emplace_back(line.size());
    for (size_t k = 0; k < line.size();) {
      if (!in_line(line[k])) {
        ++k;
        continue;
      }
      Segment& segment = segments.back()[k];
      segment.same = true;
      segment.end = k;
      for (; segment.end < line.size() && in_line(line[segment.end]); ++segment.end) {
        RealField a = line[segment.end].field;
        if (IsInteger(line[segment.end])) a = {a.blanks, a.width, 0, true};
        const RealField b = line[k].field;
        segment.same = segment.same && !a.integer && a.blanks == b.blanks && a.width == b.width &&
                       a.decimals == b.decimals;
        segment.fields.push_back(a);
      }
      segment.line = quellan::PrepareLine(segment.fields);
      segment.run = quellan::PrepareRun(line[k].field);
      k = segment.end;
    }
  }
  const quellan::PreparedRun density_run = quellan::PrepareRun(mix.lines[mix.density_first][0].field);
  std::string text;
  size_t at = 0;
  for (auto _ : state) {
    if (at == values.reals.size()) at = 0;
    size_t row = 0;
    at = Pass(mix, at, [&](const std::vector<Column>& line, size_t first) {
      const size_t density_line = row - mix.density_first;
      const std::vector<Segment>& line_segments = segments[row++];
      if (density_line < mix.density_lines) {
        if (density_line > 0) return;  // written with the first
        text.clear();
        const std::span<const float> densities(values.reals.data() + first, 7 * mix.density_lines);
        quellan::AppendPreparedRunLines(text, densities, density_run, 7);
        benchmark::DoNotOptimize(text.data());
        return;
      }
      text.clear();
      for (size_t k = 0; k < line.size();) {
        if (line_segments[k].end == 0) {
          quellan::AppendBlanks(text, line[k].field.blanks);
          quellan::AppendInt(text, values.integers[first + k], line[k].field.width);
          ++k;
          continue;
        }
        const Segment& segment = line_segments[k];
        const std::span<const float> reals = std::span(values.reals).subspan(first + k, segment.end - k);
        if (segment.same) quellan::AppendPreparedRun(text, reals, segment.run);
        else quellan::AppendPreparedLine(text, reals, segment.line);
        k = segment.end;
      }
      benchmark::DoNotOptimize(text.data());
    });
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mix.numbers));
  quellan::LimitLineFormatPath(quellan::LineFormatPath::kAvx512);
}
BENCHMARK(BM_FormatMixLine<quellan::LineFormatPath::kExact>)->Name("BM_FormatMixLineVectorOff");
BENCHMARK(BM_FormatMixLine<quellan::LineFormatPath::kAvx2>)->Name("BM_FormatMixLineAvx2");
BENCHMARK(BM_FormatMixLine<quellan::LineFormatPath::kAvx512>)->Name("BM_FormatMixLine");

// The density lines alone, the bulk of every spectrum file: seven values a line,
// each a blank and F10.5, three ways as above.
std::vector<float> Densities() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> decade(-6.0f, 1.5f);
  std::vector<float> densities(7 * 1024);
  for (float& d : densities) d = std::pow(10.0f, decade(random));
  return densities;
}

void BM_FormatDensityLinesSnprintf(benchmark::State& state) {
  const std::vector<float> densities = Densities();
  char buffer[128];
  size_t at = 0;
  for (auto _ : state) {
    int pos = 0;
    for (size_t k = 0; k < 7; ++k) {
      pos += std::snprintf(buffer + pos, sizeof buffer - static_cast<size_t>(pos), " %#10.5f",
                           static_cast<double>(densities[at + k]));
    }
    at = (at + 7) % densities.size();
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 7));
}
BENCHMARK(BM_FormatDensityLinesSnprintf);

void BM_FormatDensityLinesFieldByField(benchmark::State& state) {
  const std::vector<float> densities = Densities();
  std::string text;
  size_t at = 0;
  for (auto _ : state) {
    text.clear();
    for (size_t k = 0; k < 7; ++k) {
      text += ' ';
      quellan::AppendReal(text, densities[at + k], 10, 5);
    }
    at = (at + 7) % densities.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 7));
}
BENCHMARK(BM_FormatDensityLinesFieldByField);

// One line a call, prepared as the writers prepare it.
template <quellan::LineFormatPath kPath>
void BM_FormatDensityLines(benchmark::State& state) {
  if (quellan::LimitLineFormatPath(kPath) != kPath) return state.SkipWithError("the processor lacks this path");
  const std::vector<float> densities = Densities();
  const quellan::PreparedRun run = quellan::PrepareRun({1, 10, 5});
  std::string text;
  size_t at = 0;
  for (auto _ : state) {
    text.clear();
    quellan::AppendPreparedRun(text, std::span(densities).subspan(at, 7), run);
    at = (at + 7) % densities.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 7));
  quellan::LimitLineFormatPath(quellan::LineFormatPath::kAvx512);
}
BENCHMARK(BM_FormatDensityLines<quellan::LineFormatPath::kExact>)->Name("BM_FormatDensityLinesVectorOff");
BENCHMARK(BM_FormatDensityLines<quellan::LineFormatPath::kAvx2>)->Name("BM_FormatDensityLinesAvx2");
BENCHMARK(BM_FormatDensityLines<quellan::LineFormatPath::kAvx512>)->Name("BM_FormatDensityLines");

// A Kelmarin spectrum record's densities: 42 frequencies of 35 directions, the
// argument's count of values a call: 1470, the record at once, as its writer
// formats them (each frequency is five whole lines); 35, a frequency a call.
template <quellan::LineFormatPath kPath>
void BM_FormatKelmarinRecord(benchmark::State& state) {
  if (quellan::LimitLineFormatPath(kPath) != kPath) return state.SkipWithError("the processor lacks this path");
  constexpr size_t kValues = 42 * 35;
  const size_t per_call = static_cast<size_t>(state.range(0));
  const std::vector<float> densities = Densities();  // four records' worth
  const quellan::PreparedRun run = quellan::PrepareRun({1, 10, 5});
  std::string text;
  size_t record = 0;
  for (auto _ : state) {
    text.clear();
    const std::span<const float> values = std::span(densities).subspan(kValues * (record++ % 4), kValues);
    for (size_t at = 0; at < kValues; at += per_call) {
      quellan::AppendPreparedRunLines(text, values.subspan(at, per_call), run, 7);
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
  quellan::LimitLineFormatPath(quellan::LineFormatPath::kAvx512);
}
BENCHMARK(BM_FormatKelmarinRecord<quellan::LineFormatPath::kExact>)->Name("BM_FormatKelmarinRecordVectorOff")
    ->Arg(1470)
    ->Arg(35);
BENCHMARK(BM_FormatKelmarinRecord<quellan::LineFormatPath::kAvx2>)->Name("BM_FormatKelmarinRecordAvx2")
    ->Arg(1470)
    ->Arg(35);
BENCHMARK(BM_FormatKelmarinRecord<quellan::LineFormatPath::kAvx512>)->Name("BM_FormatKelmarinRecord")
    ->Arg(1470)
    ->Arg(35);

// A station-decade's SWAN file, the writer alone: 87,672 hourly records of 38
// bands by 36 directions formatted and written to /dev/null, one thread (the
// spectra themselves are made before). Set beside wavespectra's to_swan of a
// station-decade (12.5 s, a recorded figure: see the README).
void BM_SwanFileOfTenYears(benchmark::State& state) {
  constexpr int kRecords = 87672;
  constexpr size_t kValues = 38 * 36;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(0.0f, 0.05f);
  std::vector<float> density(kValues);
  for (float& v : density) v = uniform(random);
  quellan::BoundaryGrid grid;
  for (int b = 0; b < 38; ++b) grid.frequencies.push_back(0.03f + 0.01f * static_cast<float>(b));
  quellan::RunOutputs run;
  for (auto _ : state) {
    quellan::SwanSpectrumWriter writer("/dev/null", 36, run);
    writer.Begin(grid);
    quellan::BoundaryRecord record;
    record.density = density;
    std::string bytes;
    for (int r = 0; r < kRecords; ++r) {
      record.time = 788918400LL + 3600LL * r;
      writer.Format(record, bytes);
      writer.Record(record, bytes);
    }
    quellan::NoNotices notices;
    writer.End(notices);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_SwanFileOfTenYears)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
