/*
 * Turns the text of a station table into rows, and each row into the exact command words that do
 * its work. Faults are handled at two levels: ReadBatchTable ends the run when the table's shape
 * is wrong, while PlanRow puts a bad value into the plan's problem, so that the other rows can
 * still go ahead. PlanRow checks everything before it builds anything, then adds fetch, import,
 * conversions and view in the order they depend on each other, noting the files they will write.
 * It does not touch the disk. ShellLine and ShellWord write a plan's words so that a shell splits
 * them back the same way.
 */
#include "app/batch_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/period.h"
#include "core/errors.h"
#include "fetch/station_files.h"

namespace quellan {
namespace {

namespace fs = std::filesystem;

// In lower case, because header fields are lowered before they are looked up here. A new column
// also needs adding to the error message and to the row's assignments in ReadBatchTable.
constexpr const char* kColumns[] = {"source",      "station",        "period",      "fetch", "anemometer_height",
                                    "buoy_depth",  "boundary_depth", "orientation", "grid",  "interval",
                                    "outputs",     "name",           "options"};

// The \r is among the blanks so that tables with Windows line ends work: getline leaves it on the
// last field, and on lines that are otherwise empty.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The fields of a CSV line; nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitCsv(const std::string& line) {
  // Starts with one field and adds one at each comma, so a,,b gives three fields and there is
  // always at least one. The input "a ""b"", c",d gives two: a "b", c and then d.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  // Trimming comes after the quotes are gone, so blanks at the ends of a quoted field are dropped
  // as well.
  for (std::string& field : fields) field = Trim(field);
  return fields;
}

// Words as a shell would split them: blanks between, double or single quotes keep blanks.
std::optional<std::vector<std::string>> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that a quoted empty string still counts as a word: --title ''
  // gives two words. Quotes may also open inside a word, so a"b c"d is the single word ab cd. A
  // backslash has no special meaning.
  bool in_word = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote != 0) return std::nullopt;
  if (in_word) words.push_back(word);
  return words;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Leaves out a folder of "." so that commands and messages show 41010/file and not ./41010/file.
std::string Path(const std::string& folder, const std::string& name) {
  return folder == "." ? name : (fs::path(folder) / name).string();
}

// The whole text has to be used up: 12.5 passes, while 12m stops at the m and fails. The value
// itself is dropped, as the commands are given the text as written.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  (void)std::strtod(text.c_str(), &end);
  return *end == '\0';
}

}  // namespace

std::vector<BatchRow> ReadBatchTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open the batch table " + path);
  std::vector<std::string> header;
  std::vector<BatchRow> rows;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    // Counts blank and comment lines too, so the number in a message is the one an editor shows.
    ++number;
    // A UTF-8 byte order mark, as some spreadsheets write, would otherwise become part of the
    // first column's name and make it unknown.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    const std::optional<std::vector<std::string>> fields = SplitCsv(line);
    if (!fields) Fail(LocatedError(path, number, "a quote is not closed"));
    // The first line that is neither blank nor a comment is the header. It always leaves at least
    // one column here or ends the run, so an empty header safely means that none has been read
    // yet.
    if (header.empty()) {
      for (const std::string& field : *fields) {
        const std::string column = Lower(field);
        if (std::find(std::begin(kColumns), std::end(kColumns), column) == std::end(kColumns)) {
          Fail(LocatedError(path, number, "no column \"" + field + "\"; the columns are source, station, period, "
                                          "fetch, anemometer_height, buoy_depth, boundary_depth, orientation, "
                                          "grid, interval, outputs, name, options"));
        }
        if (std::find(header.begin(), header.end(), column) != header.end()) {
          Fail(LocatedError(path, number, "column \"" + field + "\" named twice"));
        }
        header.push_back(column);
      }
      for (const char* needed : {"source", "station"}) {
        if (std::find(header.begin(), header.end(), needed) == header.end()) {
          Fail(LocatedError(path, number, std::string("the header names no column \"") + needed + "\""));
        }
      }
      continue;
    }
    if (fields->size() > header.size()) {
      Fail(LocatedError(path, number, std::to_string(fields->size()) + " fields, but the header names " +
                                          std::to_string(header.size()) + " columns"));
    }
    std::map<std::string, std::string> value;
    // A row may have fewer fields than the header; columns it leaves out, like those the header
    // does not name, read as empty strings from the map below.
    for (std::size_t i = 0; i < fields->size(); ++i) value[header[i]] = (*fields)[i];
    BatchRow row;
    row.line = number;
    row.source = Lower(value["source"]);
    row.station = value["station"];
    row.period = value["period"];
    // The text is kept beside the flag so that PlanRow can refuse anything but yes, no or empty
    // for this row alone.
    row.fetch_text = Lower(value["fetch"]);
    row.fetch = row.fetch_text == "yes";
    row.anemometer_height = value["anemometer_height"];
    row.buoy_depth = value["buoy_depth"];
    row.boundary_depth = value["boundary_depth"];
    row.orientation = value["orientation"];
    row.grid = value["grid"];
    row.interval = value["interval"];
    std::string outputs = value["outputs"];
    // With + turned into a blank, kelmarin+page and "kelmarin page" split into the same two words.
    std::replace(outputs.begin(), outputs.end(), '+', ' ');
    row.outputs = SplitWords(outputs).value_or(std::vector<std::string>{});
    for (std::string& output : row.outputs) output = Lower(output);
    if (row.outputs.empty()) row.outputs = {"kelmarin"};
    row.name = value["name"];
    row.options = value["options"];
    rows.push_back(row);
  }
  if (header.empty()) Fail(path + ": no header line naming the columns");
  return rows;
}

RowPlan PlanRow(const std::string& table, const BatchRow& row, const BatchSettings& s) {
  RowPlan plan;
  plan.label = row.station.empty() ? "(row " + std::to_string(row.line) + ")" : row.station;
  // Every refusal comes before the log, outputs and commands are filled in, so a refused plan
  // holds just its label and problem.
  const auto refuse = [&](const std::string& why) {
    plan.problem = LocatedError(table, row.line, why);
    plan.commands.clear();
    return plan;
  };
  if (!row.fetch_text.empty() && row.fetch_text != "yes" && row.fetch_text != "no") {
    return refuse("fetch \"" + row.fetch_text + "\" is neither yes nor no");
  }
  const bool ndbc = row.source == "ndbc";
  const bool cdip = row.source == "cdip";
  const bool orvane = row.source == "orvane";
  if (!ndbc && !cdip && !orvane) return refuse("source \"" + row.source + "\" is none of ndbc, cdip, orvane");
  if (ndbc && !NdbcStationProblem(row.station).empty()) return refuse(NdbcStationProblem(row.station));
  if (cdip && !CdipStationProblem(row.station).empty()) return refuse(CdipStationProblem(row.station));
  if (orvane && row.station.empty()) return refuse("no Orvane station file in the station column");
  if (orvane && row.fetch) return refuse("an Orvane station file is not fetched: fetch is for ndbc and cdip rows");
  if (orvane && !row.anemometer_height.empty()) return refuse("anemometer_height is for ndbc rows");
  if (cdip && !row.anemometer_height.empty()) return refuse("anemometer_height is for ndbc rows");
  // Checked here so that a mistyped value is reported under its column's name, before any fetch or
  // import has been spent on the row.
  for (const auto& [what, text] : {std::pair<const char*, const std::string&>{"anemometer_height", row.anemometer_height},
                                   {"buoy_depth", row.buoy_depth}, {"boundary_depth", row.boundary_depth},
                                   {"orientation", row.orientation}, {"grid", row.grid}, {"interval", row.interval}}) {
    if (!text.empty() && !IsNumber(text)) return refuse(std::string(what) + " \"" + text + "\" is not a number");
  }

  const bool realtime = Lower(row.period) == "realtime";
  // Stays empty for realtime and for a blank period; the code below tests it, or relies on the
  // checks here, before using it.
  std::optional<Period> period;
  if (!row.period.empty() && !realtime) {
    std::string problem;
    period = ParsePeriod(row.period, problem);
    if (!period) return refuse("period " + problem);
  }
  if (ndbc && row.period.empty()) return refuse("an ndbc row needs a period (2019, 2018-2019, ... or realtime)");
  if (orvane && realtime) return refuse("an Orvane station file has no realtime period");

  const std::optional<std::vector<std::string>> extra = SplitWords(row.options);
  if (!extra) return refuse("a quote is not closed in options");

  // The outputs: one conversion for each of kelmarin, full2d and parameters, the model files with the first.
  std::vector<std::string> primaries;
  std::vector<std::string> models;
  bool page = false;
  for (const std::string& output : row.outputs) {
    if (output == "kelmarin" || output == "full2d" || output == "parameters") {
      if (orvane && output == "parameters") return refuse("an Orvane row writes no parameters-only file");
      // Repeated outputs are dropped, as each entry of primaries becomes a conversion of its own.
      // The order given is kept, and the first entry supplies the summary's parameter file.
      if (std::find(primaries.begin(), primaries.end(), output) == primaries.end()) primaries.push_back(output);
    } else if (output == "swan" || output == "tpar" || output == "netcdf") {
      if (std::find(models.begin(), models.end(), output) == models.end()) models.push_back(output);
    } else if (output == "page") {
      page = true;
    } else {
      return refuse("output \"" + output + "\" is none of kelmarin, full2d, parameters, swan, tpar, netcdf, page");
    }
  }
  // The page is made from the files of these conversions alone; model files are not among its
  // inputs.
  if (page && primaries.empty()) return refuse("a page needs kelmarin, full2d or parameters among the outputs");
  if (primaries.empty() && models.empty()) return refuse("no output");

  std::string name = row.name;
  // Without a name, station 41010 with period 2018-2019 becomes 41010_2018-2019, a CDIP station
  // without a period is its bare number, and an Orvane file gives its name without folder and
  // extension.
  if (name.empty()) {
    name = orvane ? fs::path(row.station).stem().string()
                  : row.station + (row.period.empty() ? "" : "_" + (realtime ? std::string("realtime") : row.period));
  }
  // Suffixes are appended to the name to make every output path, so a slash would lead out of the
  // output folder or into a subfolder that nobody creates.
  if (name.find('/') != std::string::npos) return refuse("name \"" + name + "\" holds a /");
  const auto out = [&](const std::string& suffix) { return Path(s.output_folder, name + suffix); };
  plan.log = out(".log");
  const std::string station_folder = Path(s.data_folder, ndbc || cdip ? row.station : "");

  std::vector<std::string> command;
  // Begins a new command in the shared variable; the finished one is copied into the plan by
  // push_back before the next start.
  const auto start = [&](std::initializer_list<std::string> words) {
    command = {s.executable};
    command.insert(command.end(), words);
  };
  // An empty column leaves the option out, so the command's own default applies.
  const auto add_if = [&](const char* option, const std::string& value) {
    if (!value.empty()) command.insert(command.end(), {option, value});
  };

  // Fetch.
  if (row.fetch) {
    start({"fetch", row.source, row.station});
    if (ndbc) {
      if (realtime) {
        command.push_back("--realtime");
      } else {
        command.insert(command.end(), {"--year", row.period});
      }
    }
    // A dated CDIP period is not passed to the fetch; the import below cuts the window out of the
    // station's file.
    if (cdip && realtime) command.push_back("--realtime");
    add_if("-d", s.data_folder == "." ? "" : s.data_folder);
    add_if("--base-url", ndbc ? s.ndbc_url : s.cdip_url);
    plan.commands.push_back(command);
  }

  // Import.
  std::string converter_input = row.station;
  if (ndbc) {
    start({"import", "ndbc"});
    const bool met = !row.anemometer_height.empty();
    if (realtime) {
      std::string id = row.station;
      // Realtime files are looked for under the station in upper case, the yearly archives below
      // under lower case, whichever way the table writes it.
      for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const char* suffix : {"data_spec", "swdir", "swdir2", "swr1", "swr2", "txt"}) {
        if (std::string(suffix) == "txt" && !met) continue;
        command.push_back(Path(station_folder, id + "." + suffix));
      }
    } else {
      std::string id = row.station;
      for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // period is set here: an ndbc row without one was refused, and realtime took the other
      // branch. Station 41010 with 2018-2019 and no anemometer height lists 5 files a year, 10 in
      // all, starting with 41010w2018.txt.gz; a height adds the h file of each year.
      for (int year = period->first_year; year <= period->last_year; ++year) {
        for (const char* letter : {"w", "d", "i", "j", "k", "h"}) {
          if (std::string(letter) == "h" && !met) continue;
          command.push_back(Path(station_folder, id + letter + std::to_string(year) + ".txt.gz"));
        }
      }
    }
    add_if("--anemometer-height", row.anemometer_height);
    converter_input = out(".arc");
    command.insert(command.end(), {"-o", converter_input});
    plan.commands.push_back(command);
  } else if (cdip) {
    const StationFile file = CdipStationFile("", row.station, realtime);
    converter_input = out(".gauge.txt");
    start({"import", "cdip", Path(station_folder, file.name), "-o", converter_input});
    if (period) {
      command.insert(command.end(), {"--start", std::to_string(period->start), "--end", std::to_string(period->end)});
    }
    plan.commands.push_back(command);
  }
  // The imported file counts as an output too, so two rows that would import into the same one are
  // caught as a clash.
  if (ndbc || cdip) plan.outputs.push_back(converter_input);

  // Convert.
  std::vector<std::string> page_inputs;
  // Runs at least once, because a row asking for model files alone still needs a conversion to
  // carry them. In that case p is not below primaries.size(), no main output is added and
  // parameter_file stays empty.
  for (std::size_t p = 0; p < std::max<std::size_t>(primaries.size(), 1); ++p) {
    start({row.source, converter_input});
    if (p < primaries.size()) {
      const std::string& primary = primaries[p];
      if (primary == "kelmarin") {
        command.insert(command.end(), {"--kelmarin", out(".eng")});
        for (const char* suffix : {".eng", ".txt", ".dat", ".out"}) {
          plan.outputs.push_back(out(suffix));
          page_inputs.push_back(out(suffix));
        }
        if (orvane) plan.outputs.push_back(out(".doc"));
      } else if (primary == "full2d") {
        command.insert(command.end(), {"--full-2d", out("-2d.eng")});
        for (const char* suffix : {"-2d.eng", "-2d.out"}) {
          plan.outputs.push_back(out(suffix));
          page_inputs.push_back(out(suffix));
        }
      } else {
        command.insert(command.end(), {"--parameters", out("-parameters.out")});
        plan.outputs.push_back(out("-parameters.out"));
        page_inputs.push_back(out("-parameters.out"));
      }
      // Takes the last input just added, so the .out file must stay last in each suffix list
      // above: NAME.out for kelmarin, NAME-2d.out for full2d. Reordering a list would point the
      // summary at another file. Only the first conversion sets it.
      if (plan.parameter_file.empty()) plan.parameter_file = page_inputs.back();
    }
    // Model files go with the first conversion so that later ones do not write them again.
    if (p == 0) {
      for (const std::string& model : models) {
        const std::string suffix = model == "swan" ? ".swn" : model == "tpar" ? ".tpar" : ".nc";
        command.insert(command.end(), {"--" + model, out(suffix)});
        plan.outputs.push_back(out(suffix));
      }
    }
    // For ndbc and cdip rows the boundary depth, orientation and grid are passed only to the
    // conversion that writes --kelmarin; an Orvane conversion gets its depths and orientation
    // whatever it writes, and no grid from the table.
    const bool kelmarin = p < primaries.size() && primaries[p] == "kelmarin";
    if (ndbc && kelmarin) add_if("--buoy-depth", row.buoy_depth);
    if (orvane) add_if("--station-depth", row.buoy_depth);
    if (kelmarin || orvane) {
      add_if("--boundary-depth", row.boundary_depth);
      add_if("--orientation", row.orientation);
    }
    if (!orvane && kelmarin) add_if("--grid", row.grid);
    add_if("--interval", row.interval);
    // NDBC files of whole years hold the period already; CDIP's import took its window.
    if (period && ((ndbc && !period->whole_years) || orvane)) {
      command.insert(command.end(), {"--start", std::to_string(period->start), "--end", std::to_string(period->end)});
    }
    // The row's further options go to each of its conversions, but not to fetch, import or view.
    command.insert(command.end(), extra->begin(), extra->end());
    if (s.threads > 0) command.insert(command.end(), {"--threads", std::to_string(s.threads)});
    plan.commands.push_back(command);
  }

  // View.
  if (page) {
    // One page takes the files of all the conversions, so it has to come after the last of them.
    start({"view"});
    command.insert(command.end(), page_inputs.begin(), page_inputs.end());
    command.insert(command.end(), {"-o", out(".html")});
    plan.commands.push_back(command);
    plan.outputs.push_back(out(".html"));
  }
  return plan;
}

// Anything outside the plain list is quoted, so a character left out of it costs only a pair of
// quotes. An empty word becomes '' and does not vanish. A single quote cannot stand inside single
// quotes, so it closes them, adds an escaped one and opens them again: it's becomes 'it'\''s'.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_-./:=+,@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Joining with && stops the line at the first failing command, as RunRow does. The output folder
// is made by the line itself, since printing creates nothing. Callers pass over refused plans,
// whose empty command list would leave a line that does no work and still succeeds.
std::string ShellLine(const RowPlan& plan, const std::string& folder, const std::string& output_folder) {
  std::string line = "cd ";
  line += ShellWord(folder);
  if (output_folder != ".") {
    line += " && mkdir -p ";
    line += ShellWord(output_folder);
  }
  for (const std::vector<std::string>& command : plan.commands) {
    line += " &&";
    for (const std::string& word : command) {
      line += ' ';
      line += ShellWord(word);
    }
  }
  return line;
}

}  // namespace quellan
