// The four converters as commands: every dialogue answer is an option, with the
// dialogue's defaults, and the run writes the same files as the menu.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/dialogues.h"
#include "app/progress_line.h"
#include "cdip/cdip_converter.h"
#include "cdip/cdip_gauge_reader.h"
#include "formats/companion_names.h"
#include "core/free_format.h"
#include "formats/fixed_format.h"
#include "formats/kelmarin_spectrum_file.h"
#include "spectral/depth.h"
#include "ndbc/ndbc_converter.h"
#include "orvane/orvane_to_dravok.h"
#include "orvane/orvane_to_kelmarin.h"

namespace quellan {
namespace {

// Runs `convert` of the records of `input` with the status's progress line (cleared
// when the records end, before the summary), and with every value too wide for
// its field refused: the run ends at that record with the value and `cause`, the
// likely one, and each file keeps its complete records, none with asterisks.
template <typename Convert>
auto WithProgress(CommandStatus& status, const std::string& input, const char* cause, Convert convert) {
  // Progress and the field rule are both set before convert runs, because the records are read and
  // written inside it. The rule is not put back afterwards. Whatever convert returns, a summary or
  // a line count, is handed on unchanged.
  status.BeginProgress();
  SetWideFieldRule(WideFieldRule::kRefuse);
  try {
    auto result = convert();
    status.EndProgress();
    return result;
  } catch (const FieldTooWide& error) {
    // The line is ended before the error text is formed, so that the message does not follow a
    // half-drawn progress line. Other exceptions pass through, and there the end of the
    // CommandStatus clears it, which happens before RunCommandLine writes its error.
    status.EndProgress();
    // A record stamp is there only once a record has been noted; before that the message goes from
    // the file name straight to the error. Fail makes this a failed run, status 1, and not a usage
    // error.
    const std::optional<int> stamp = NotedRecordStamp();
    Fail(input + (stamp ? ": record " + std::to_string(*stamp) : std::string()) + ": " + error.what() +
         "; likely cause: " + cause + " (no file holds a field of asterisks: each ends on its last complete record)");
  }
}

constexpr const char* kBuoyCause =
    "the depths (a boundary far deeper than the buoy grows the sea), or buoy values beyond the files' columns";
constexpr const char* kOrvaneCause = "--height-factor, the depths or --grid, or station values beyond the files' columns";
constexpr const char* kDravokCause = "--height-factor, or station values beyond the file's columns";

// CLI11 puts a transform ahead of the checks, so "010" is already "10" when the range is tested.
// The range refuses a typed 0, which leaves 0 free to mean that the option was not given.
void AddThreadsOption(CLI::App& command, int& threads) {
  command
      .add_option("--threads", threads,
                  "threads working on the spectra (default: every core, or QUELLAN_THREADS; the files are the "
                  "same whatever the number)")
      ->check(CLI::Range(1, 256))
      ->transform(DecimalInteger());
}

// The threads of a run: the subcommand's --threads, else the one given before it.
int ThreadsOf(int command_threads, const CommandStreams& streams) {
  // `quellan --threads 2 ndbc --threads 8` runs with 8, and without the second option with 2. When
  // neither is given the result is 0, which goes on to the job as it is.
  return command_threads > 0 ? command_threads : streams.threads;
}

// The options every converter has: the input file and the window.
struct WindowOptions {
  std::string input;   // the file to convert
  int start = 0;       // first stamp, yymmddhh, included
  int end = 99999999;  // last stamp, included
  int interval = 0;    // hours; 0 every record
};

// The defaults in WindowOptions must be in place before this is called, since capture_default_str
// copies them into the help. Stamps are stored with two-digit years, so 2006010100 and 06010100
// both arrive as 6010100 and fit an int. For the interval the sign is tested after the text has
// been made plain decimal.
void AddWindowOptions(CLI::App& command, WindowOptions& o, const char* input_kind) {
  command.add_option("input", o.input, input_kind)->required()->check(CLI::ExistingFile);
  command
      .add_option("--start", o.start,
                  "first time stamp kept, yymmddhh or yyyymmddhh (0: from the first record)")
      ->transform(TimeStampForm(StampYears::kTwoDigits))
      ->capture_default_str();
  command.add_option("--end", o.end, "last time stamp kept, yymmddhh or yyyymmddhh")
      ->transform(TimeStampForm(StampYears::kTwoDigits))
      ->capture_default_str();
  command.add_option("--interval", o.interval, "hours between output records (0: every record)")
      ->check(RealAtLeast(0))
      ->transform(DecimalInteger())
      ->capture_default_str();
}

std::string RealText(float value) {
  std::string text;
  AppendFreeReal(text, value);
  return text;
}

// Every file a buoy run writes, refused when one is a device, a FIFO or a socket.
void RefuseSpecialBuoyOutputs(const BuoyOutputNames& names, const BoundaryOutputOptions& models) {
  std::vector<std::string> all = BoundaryOutputNames(models);
  all.insert(all.end(), {names.parameters, names.spectrum, names.table, names.half_plane, names.diagnostics});
  RefuseSpecialOutputs(all);
}

// A window that ends before it starts holds nothing: a usage error, not an empty run.
void CheckWindow(const WindowOptions& o) {
  // Equal stamps pass and keep that one hour. The default end of 99999999 lies above the largest
  // stamp the validator lets through, 99123123, so --start alone does not fail here.
  if (o.start > o.end) {
    throw UsageError("--start " + std::to_string(o.start) + " is after --end " + std::to_string(o.end));
  }
}

// A boundary deeper than the buoy or station makes the depth factor grow the sea
// (ln(hb/hd) below 0): refused unless asked for.
constexpr const char* kAllowDeeperHelp =
    "accept a boundary deeper than the buoy or station: the depth factor then grows the sea instead of "
    "reducing it";

void RefuseDeeperBoundary(float offshore_depth, float boundary_depth, bool allowed, const char* offshore_name) {
  // Equal depths pass. With a buoy at 20 m, a boundary at 50 m is refused unless allowed is set.
  // The caller must already have replaced a skipped boundary depth of 0 by the depth it stands
  // for.
  if (allowed || !(boundary_depth > offshore_depth)) return;
  throw UsageError("the boundary depth " + RealText(boundary_depth) + " m is deeper than the " + offshore_name +
                   " depth " + RealText(offshore_depth) +
                   " m: the depth factor would grow the sea (give --allow-deeper-boundary if that is meant)");
}

// An option that only a mode uses: given without that mode it is a usage error.
void RequireWith(const CLI::Option* option, bool mode, const char* mode_name) {
  // Counts how often the option was typed instead of looking at its value, so `--grid 30` without
  // its mode is refused although 30 is the default. A setting that would have no effect is thereby
  // reported, not dropped.
  if (option->count() > 0 && !mode) {
    throw UsageError(option->get_name() + " applies with " + mode_name + " only");
  }
}

// An option that a mode needs: missing with that mode it is a usage error.
void RequireFor(const CLI::Option* option, bool mode, const char* mode_name, const char* what) {
  // The value cannot answer this question: an orientation of 0 is a valid answer and also the
  // starting value. Together with RequireWith on the same option it makes the option present
  // exactly when the mode is on.
  if (option->count() == 0 && mode) {
    throw UsageError(std::string(mode_name) + " needs " + option->get_name() + " (" + what + ")");
  }
}

// The model boundary files of a converter: any combination of them, beside the
// program's own files or alone.
struct ModelOptions {
  BoundaryOutputOptions files;
  std::string position;     // --position LAT,LON
  std::string ww3_grid;     // --ww3-frequencies F1,FACTOR,N
  CLI::Option* directions_option = nullptr;
  // Stays null for a converter that offers no WAVEWATCH III file, so it has to be tested before
  // use. The position and this grid are kept as text and are turned into numbers by
  // ModelOptionsOf.
  CLI::Option* ww3_grid_option = nullptr;
};

// File names go into the caller's option group, where each counts as an output for the group's
// requirement. Directions, position and the frequency grid only shape those files, so they are
// added to the command itself and do not satisfy the requirement.
void AddModelOptions(CLI::App& command, CLI::Option_group& outputs, ModelOptions& o, bool ww3,
                     std::vector<int> directions, int default_directions) {
  outputs.add_option("--swan", o.files.swan,
                     "write SWAN's 2-D spectral file FILE (BOUNDSPEC ... FILE), directions nautical, coming from");
  outputs.add_option("--tpar", o.files.tpar, "write SWAN's TPAR file FILE: time, Hs, Tp, peak direction, spread");
  if (ww3) {
    outputs.add_option("--ww3", o.files.ww3,
                       "write the WAVEWATCH III station file FILE for ww3_bounc (netCDF; needs the position)");
  }
  outputs.add_option("--netcdf", o.files.netcdf,
                     "write FILE in netCDF with the CF and wavespectra conventions (efth m2/Hz/degree)");
  // Set before the option is added, because capture_default_str shows the value the variable holds
  // at that moment.
  o.files.directions = default_directions;
  o.directions_option = command
                            .add_option("--directions", o.files.directions,
                                        "direction bins of the model files (bins summed, energy kept)")
                            ->check(CLI::IsMember(directions))
                            ->capture_default_str();
  command.add_option("--position", o.position,
                     "the station's position, degrees north and east, \"LAT,LON\" (model files)");
  if (ww3) {
    o.ww3_grid_option = command.add_option(
        "--ww3-frequencies", o.ww3_grid,
        "geometric grid of the WAVEWATCH III file, \"F1,FACTOR,N\" (default: from the first band by 1.1 over the bands)");
  }
}

// The numbers of a comma-separated option value.
std::vector<float> NumbersOf(const std::string& option, const std::string& text, size_t count) {
  std::vector<float> numbers;
  size_t pos = 0;
  // The comparison includes the end, so a trailing comma opens one more, empty field: "1,2," is
  // refused as not a number and is not read as two values. "36.5, -75" is cut at the comma at
  // index 4, the blank after it is skipped, and -75 runs to the end, where pos becomes 10 and the
  // loop stops.
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    float value = 0.0f;
    const char* first = text.data() + pos;
    const char* last = text.data() + comma;
    while (first < last && *first == ' ') ++first;
    // from_chars ignores the locale and must use up the whole field. A blank before a number has
    // been skipped above, but one between a number and its comma leaves a rest and is refused.
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
      throw UsageError(option + ": \"" + text.substr(pos, comma - pos) + "\" is not a number");
    }
    numbers.push_back(value);
    pos = comma + 1;
  }
  if (numbers.size() != count) {
    throw UsageError(option + " needs " + std::to_string(count) + " numbers separated by commas, found \"" + text +
                     "\"");
  }
  return numbers;
}

// The model files' options, checked; `ww3_needs_position`: the input gives none.
BoundaryOutputOptions ModelOptionsOf(const ModelOptions& o, bool ww3_needs_position) {
  BoundaryOutputOptions files = o.files;
  const bool any = WantsBoundaryOutputs(files);
  RequireWith(o.directions_option, any, "--swan, --tpar, --ww3 or --netcdf");
  if (!o.position.empty()) {
    const std::vector<float> p = NumbersOf("--position", o.position, 2);
    // The longitude range admits both ways of counting, -180 to 180 and 0 to 360; the number is
    // stored as typed and not brought to one of them.
    if (p[0] < -90.0f || p[0] > 90.0f || p[1] < -180.0f || p[1] > 360.0f) {
      throw UsageError("--position: latitude -90 to 90 and longitude -180 to 360, found \"" + o.position + "\"");
    }
    files.latitude = p[0];
    files.longitude = p[1];
  }
  if (o.ww3_grid_option) {
    RequireWith(o.ww3_grid_option, !files.ww3.empty(), "--ww3");
    if (!o.ww3_grid.empty()) {
      const std::vector<float> g = NumbersOf("--ww3-frequencies", o.ww3_grid, 3);
      // N arrives as a real like the other two, so it is tested for being whole before the cast
      // below: "0.04,1.1,25" passes, "0.04,1.1,25.5" does not. A factor of 1 or less would give a
      // grid that does not rise.
      if (!(g[0] > 0.0f) || !(g[1] > 1.0f) || g[2] < 2.0f || g[2] > 200.0f || g[2] != std::floor(g[2])) {
        throw UsageError("--ww3-frequencies needs F1 above 0 Hz, FACTOR above 1 and N of 2 to 200");
      }
      files.ww3_frequencies = {g[0], g[1], static_cast<int>(g[2])};
    }
  }
  // The ndbc and orvane commands pass true and cdip passes false. The test stands after the
  // position has been read, because it looks at the result and not at the option.
  if (!files.ww3.empty() && ww3_needs_position && !files.latitude) {
    throw UsageError("--ww3 needs --position LAT,LON (ww3_bounc places each station by its position)");
  }
  return files;
}

// The buoy converters' outputs, height match, orientation, boundary depth and grid.
struct BuoyOptions {
  WindowOptions window;
  std::string parameters;  // --parameters: the full-plane parameter file only
  std::string full_2d;     // --full-2d: the buoy's own 2-D spectra
  std::string kelmarin;    // --kelmarin: the Kelmarin set
  HeightMatchOption height_match = HeightMatchOption::kNone;
  float orientation = 0.0f;
  float boundary_depth = 0.0f;
  int grid = 30;
  DirectionalEstimator estimator = DirectionalEstimator::kClosedForm;
  bool diagnostics = false;  // --diagnostics: the per-record diagnostics file
  bool allow_deeper_boundary = false;
  CLI::Option* height_match_option = nullptr;
  CLI::Option* orientation_option = nullptr;
  CLI::Option* boundary_option = nullptr;
  CLI::Option* grid_option = nullptr;
  CLI::Option* allow_option = nullptr;
  ModelOptions models;
};

// Options and the estimator callback keep references into o, so it must outlive this call and stay
// at one address until the run is over. Both callers hold it in a shared_ptr that the command's
// callback copies.
void AddBuoyOptions(CLI::App& command, BuoyOptions& o) {
  CLI::Option_group* outputs = command.add_option_group(
      "output", "what to write: at most one of --parameters, --full-2d and --kelmarin, and any model files");
  outputs->add_option("--parameters", o.parameters, "write the full-plane wave parameter file only, FILE");
  outputs->add_option("--full-2d", o.full_2d,
                      "write the buoy's 2-D spectra to FILE (nautical, going to), the parameter file as its "
                      "\"out\" companion");
  outputs->add_option("--kelmarin", o.kelmarin,
                      "write the Kelmarin spectrum file FILE with its companions: the spectral table (txt), "
                      "the half-plane (dat) and full-plane (out) parameter files");
  AddModelOptions(command, *outputs, o.models, true, {36, 72, 144}, 36);
  // At least one output, with 0 meaning no upper limit. The group cannot express that three of its
  // members exclude each other while the model files combine freely, so CheckBuoyOptions tests
  // that part.
  outputs->require_option(1, 0);
  // The transformer replaces the typed word by the enum's value, in upper or lower case. The
  // default shown in the help is written as a word, since the stored value is an enum.
  const std::map<std::string, HeightMatchOption> matches{{"none", HeightMatchOption::kNone},
                                                         {"half-plane", HeightMatchOption::kHalfPlane},
                                                         {"full-plane", HeightMatchOption::kFullPlane}};
  o.height_match_option =
      command.add_option("--height-match", o.height_match,
                         "rescale the half plane to the buoy's half-plane or full-plane height (Kelmarin set)")
          ->transform(CLI::CheckedTransformer(matches, CLI::ignore_case))
          ->default_str("none");
  o.orientation_option =
      command
          .add_option("--orientation", o.orientation,
                       "Kelmarin x-axis orientation, Cartesian degrees, as in *.sim (Kelmarin set)")
          ->check(FiniteReal());
  o.boundary_option = command
                          .add_option("--boundary-depth", o.boundary_depth,
                                      "seaward grid boundary depth, m; 0 takes the buoy depth (Kelmarin set)")
                          ->check(RealAtLeast(0))
                          ->capture_default_str();
  o.allow_option = command.add_flag("--allow-deeper-boundary", o.allow_deeper_boundary, kAllowDeeperHelp);
  o.grid_option = command
                      .add_option("--grid", o.grid,
                                   "output frequencies (Kelmarin set): 30 from 0.04 Hz, 40 from 0.06 Hz or 42 "
                                   "from 0.04 Hz, by 0.01 Hz")
                      ->check(CLI::IsMember({30, 40, 42}))
                      ->capture_default_str();
  // Built from the table so that help and error text list the names the program knows. The
  // validator takes a copy, because this string is gone by the time the command line is parsed.
  std::string names;
  for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
  }
  const CLI::Validator known(
      [names](std::string& value) -> std::string {
        for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
          if (value == entry.name) return {};
        }
        return "\"" + value + "\" is no estimator; one of " + names;
      },
      "");
  // The check runs before the function, so by then the value matches an entry of the table and the
  // loop finds it. default_str changes the help text only; the default in force is the initial
  // value in BuoyOptions.
  command
      .add_option_function<std::string>(
          "--estimator",
          [&o](const std::string& value) {
            for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
              if (value == entry.name) o.estimator = entry.estimator;
            }
          },
          "directional spread of each band, one of " + names +
              ": closed-form is the menu's maximum-entropy estimate; lygre-krogstad the maximum-entropy closed form "
              "of Lygre and Krogstad; exact-mem the maximum-entropy distribution that holds the buoy's four "
              "moments; fourier and fourier-weighted the Fourier series, plain or with the weights 2/3 and 1/6, "
              "negative bins clipped. The summary tells how the estimate honours the buoy")
      ->check(known)
      ->type_name("NAME")
      ->default_str("closed-form");
  command.add_flag("--diagnostics", o.diagnostics,
                   "also write each record's estimator diagnostics to the \"est\" companion of the output file "
                   "(quellan view shows them beside the record's spectrum)");
}

// The output choice and names of buoy options, with the Kelmarin-only options checked.
BuoyOutputChoice BuoyChoiceOf(const BuoyOptions& o) {
  if (!o.full_2d.empty()) return BuoyOutputChoice::kFullPlane;
  if (!o.kelmarin.empty()) return BuoyOutputChoice::kKelmarin;
  if (!o.parameters.empty()) return BuoyOutputChoice::kParametersOnly;
  return BuoyOutputChoice::kNone;
}

// Tests the names in the same order as BuoyChoiceOf, so that the name returned belongs to the
// choice made there. It is empty when only model files are written, and the reference lives as
// long as o.
const std::string& TypedOutputName(const BuoyOptions& o) {
  if (!o.full_2d.empty()) return o.full_2d;
  if (!o.kelmarin.empty()) return o.kelmarin;
  return o.parameters;
}

// The diagnostics file of --diagnostics: the "est" companion of the output named.
std::string DiagnosticsName(const BuoyOptions& o, int width) {
  if (!o.diagnostics) return {};
  // Model files do not lend their names to the diagnostics, so with --swan alone there is nothing
  // to derive a name from and the option is refused.
  if (TypedOutputName(o).empty()) {
    throw UsageError("--diagnostics names its file after --parameters, --full-2d or --kelmarin: give one of them");
  }
  return CompanionName(TypedOutputName(o), width, CompanionStop::kDotOrBlank, "est");
}

// Has to run before the options are turned into a job: BuoyChoiceOf and TypedOutputName expect at
// most one of the three outputs. Of the Kelmarin settings common to both buoys, only the
// orientation is also required, since the others have defaults that make a run.
void CheckBuoyOptions(const BuoyOptions& o) {
  if ((o.parameters.empty() ? 0 : 1) + (o.full_2d.empty() ? 0 : 1) + (o.kelmarin.empty() ? 0 : 1) > 1) {
    throw UsageError("--parameters, --full-2d and --kelmarin exclude each other");
  }
  const bool kelmarin = BuoyChoiceOf(o) == BuoyOutputChoice::kKelmarin;
  CheckWindow(o.window);
  for (const CLI::Option* option : {o.height_match_option, o.boundary_option, o.grid_option, o.allow_option}) {
    RequireWith(option, kelmarin, "--kelmarin");
  }
  RequireWith(o.orientation_option, kelmarin, "--kelmarin");
  RequireFor(o.orientation_option, kelmarin, "--kelmarin", "the Kelmarin x-axis orientation, Cartesian degrees");
}

// The grid answer of a grid size: 2 gives 40 from 0.06 Hz, 3 gives 42, else 30.
FrequencyGrid GridOfSize(int size) { return FixedFrequencyGrid(size == 40 ? 2 : size == 42 ? 3 : 1); }

}  // namespace

// Works in two stages, as the other converters do. Parsing fires the callback, which only stores
// the action; RunCommandLine calls the action later, so its errors do not mix with CLI11's. The
// option variables are held by shared_ptr because this function has returned before parsing
// starts, and the lambdas' copies keep them alive until the run ends.
void AddNdbcCommand(CLI::App& parent, CommandAction& action) {
  auto o = std::make_shared<BuoyOptions>();
  auto buoy_depth = std::make_shared<float>(0.0f);
  auto wind = std::make_shared<bool>(false);
  auto threads = std::make_shared<int>(0);
  CLI::App* command = parent.add_subcommand("ndbc", "NDBC spectra to Kelmarin (menu item 1): an NDBC CD-ROM archive file");
  AddWindowOptions(*command, o->window, "NDBC CD-ROM archive file (kinds A, B, I and K)");
  AddBuoyOptions(*command, *o);
  // RealAbove tests a depth only when one is typed. Whether one is needed depends on the output
  // chosen, which is not known until the parse is complete, so the action decides that.
  CLI::Option* depth_option = command->add_option("--buoy-depth", *buoy_depth, "offshore NDBC buoy depth, m (Kelmarin set)")
                                   ->check(RealAbove(0));
  CLI::Option* wind_option = command->add_flag("--wind", *wind, "include the wind in the Kelmarin file (Kelmarin set); an archive without any wind is refused, records without it are counted");
  AddThreadsOption(*command, *threads);
  command->callback([&action, o, buoy_depth, wind, depth_option, wind_option, threads] {
    action = [o, buoy_depth, wind, depth_option, wind_option, threads](CommandStreams& streams) {
      CheckBuoyOptions(*o);
      const bool kelmarin = BuoyChoiceOf(*o) == BuoyOutputChoice::kKelmarin;
      RequireWith(wind_option, kelmarin, "--kelmarin");
      RequireWith(depth_option, kelmarin, "--kelmarin");
      RequireFor(depth_option, kelmarin, "--kelmarin", "the offshore NDBC buoy depth, m");

      NdbcJob job;
      job.input = o->window.input;
      job.window.start = o->window.start;
      job.window.end = o->window.end;
      job.window.interval = o->window.interval;
      job.choice = BuoyChoiceOf(*o);
      job.height_match = o->height_match;
      // Sets the whole group of names, so the diagnostics name has to be assigned after it or it
      // would be overwritten.
      job.names = BuoyOutputNamesOf(job.choice, TypedOutputName(*o), kNdbcNameWidth);
      job.names.diagnostics = DiagnosticsName(*o, kNdbcNameWidth);
      job.orientation = o->orientation;
      job.buoy_depth = *buoy_depth;
      job.boundary_depth = o->boundary_depth;
      job.include_wind = *wind;
      job.grid = GridOfSize(o->grid);
      job.models = ModelOptionsOf(o->models, true);
      job.threads = ThreadsOf(*threads, streams);
      job.estimator = o->estimator;
      // Set with or without --diagnostics; the flag decides only whether a file is named for the
      // per-record values.
      job.diagnose = true;
      if (kelmarin) {
        // A boundary depth of 0 is a skipped answer and becomes the buoy depth first, so it
        // compares as equal and passes.
        RefuseDeeperBoundary(job.buoy_depth, BoundaryDepthAfterSkip(job.buoy_depth, job.boundary_depth),
                             o->allow_deeper_boundary, "buoy");
      }
      // Needs the complete set of names, the diagnostics file included, and has to precede
      // CreateNdbcOutputs, since a device would by then have been opened for writing.
      RefuseSpecialBuoyOutputs(job.names, job.models);

      PrepareNdbcRun(job);
      // Looks at the window only after PrepareNdbcRun and before the outputs are created, so an
      // archive without wind ends the run without leaving empty files.
      if (job.include_wind && !NdbcWindowHasWind(job)) {
        Fail("--wind: no parameter line of " + job.input + " in " + std::to_string(job.window.start) + "-" +
             std::to_string(job.window.end) +
             " carries a wind: import the station's meteorological file with the others (quellan import ndbc "
             "... {station}h{year}.txt.gz --anemometer-height H -o ...), or drop --wind");
      }
      // The empty second argument stands where the dialogue passes something to announce file
      // names with. streams.outputs learns of the files here, which is what lets a failed run
      // report the records they kept.
      BuoyOutputs outputs = CreateNdbcOutputs(job, {}, streams.outputs);
      CommandStatus status(streams);
      const NdbcSummary summary =
          WithProgress(status, job.input, kBuoyCause, [&] { return ConvertNdbc(job, outputs, status); });
      // A run that wrote no record is a failure with status 1, decided before the summary so that
      // no summary is shown for it.
      if (const auto nothing = NdbcNothingWritten(job, summary, outputs)) Fail(*nothing);
      std::vector<std::string> lines = NdbcSummaryLines(summary);
      if (const auto missing = NdbcMissingWindLine(summary)) lines.push_back(*missing);
      status.Summary(lines);
    };
  });
}

// Follows the ndbc command but has no depth option: the buoy depth comes with the gauge file, so
// checks that need it wait until the file has been prepared.
void AddCdipCommand(CLI::App& parent, CommandAction& action) {
  auto o = std::make_shared<BuoyOptions>();
  auto threads = std::make_shared<int>(0);
  CLI::App* command = parent.add_subcommand("cdip", "CDIP spectra to Kelmarin (menu item 2): a CDIP gauge file");
  AddWindowOptions(*command, o->window, "CDIP gauge file of 74-line blocks");
  AddBuoyOptions(*command, *o);
  AddThreadsOption(*command, *threads);
  command->callback([&action, o, threads] {
    action = [o, threads](CommandStreams& streams) {
      CheckBuoyOptions(*o);
      CdipJob job;
      job.input = o->window.input;
      job.start = o->window.start;
      job.end = o->window.end;
      job.interval = o->window.interval;
      job.choice = BuoyChoiceOf(*o);
      job.height_match = o->height_match;
      job.names = BuoyOutputNamesOf(job.choice, TypedOutputName(*o), kCdipNameWidth);
      job.names.diagnostics = DiagnosticsName(*o, kCdipNameWidth);
      job.orientation = o->orientation;
      job.boundary_depth = o->boundary_depth;
      job.grid = GridOfSize(o->grid);
      job.models = ModelOptionsOf(o->models, false);  // a gauge file gives its position
      job.threads = ThreadsOf(*threads, streams);
      job.estimator = o->estimator;
      job.diagnose = true;
      RefuseSpecialBuoyOutputs(job.names, job.models);
      CommandStatus status(streams);
      // The dialogue passes the number the user typed; here the number of the choice takes its
      // place. A reset interval is told on standard error and the run goes on.
      if (ResetCdipInterval(job, static_cast<int>(job.choice))) status.Notice(kCdipIntervalResetNotice);

      PrepareCdipRun(job);
      RequireCdipBlock(job);
      if (job.choice == BuoyOutputChoice::kKelmarin) {
        const float buoy_depth = job.facts.depth;
        // Without a depth above 0 there is nothing to compare the boundary with, so the run goes
        // on with a notice in place of the refusal, whatever --allow-deeper-boundary says.
        if (buoy_depth > 0.0f) {
          RefuseDeeperBoundary(buoy_depth, BoundaryDepthAfterSkip(buoy_depth, job.boundary_depth),
                               o->allow_deeper_boundary, "buoy (from the gauge file)");
        } else {
          status.Notice(kCdipNoDepthNotice);
        }
      }
      BuoyOutputs outputs = CreateCdipOutputs(job, {}, streams.outputs);
      const CdipSummary summary =
          WithProgress(status, job.input, kBuoyCause, [&] { return ConvertCdip(job, outputs, status); });
      if (const auto nothing = CdipNothingWritten(job, outputs)) Fail(*nothing);
      status.Summary(CdipSummaryLines(summary));
    };
  });
}

namespace {

// The column options of the two Orvane converters.
struct ColumnOptions {
  int count = 0;           // --columns
  std::string columns;     // --layout, the column numbers in the dialogue's order
  int form = 0;            // --stamp-form
  CLI::Option* form_option = nullptr;
};

// The help differs by tool because the form numbers do: form 3 is yyyymmddhh for orvane but
// yymmddhh for dravok, and only orvane has a form 4. The same number must therefore not be carried
// from one command to the other.
void AddColumnOptions(CLI::App& command, ColumnOptions& o, OrvaneTool tool) {
  command.add_option("--columns", o.count,
                     "numbers per line; negative for the short layout (year, month, day and hour in columns)")
      ->required();
  command
      .add_option("--layout", o.columns,
                  tool == OrvaneTool::kKelmarin
                      ? "column numbers: stamp, direction, height, peak period, wind speed, wind direction "
                        "(\"1 16 10 11 5 6\"); short layout: year, month, day, hour, direction, height, peak period, "
                        "mean period, wind speed, wind direction"
                      : "column numbers, as for the orvane command")
      ->required();
  o.form_option = command.add_option("--stamp-form", o.form,
                                     tool == OrvaneTool::kKelmarin
                                         ? "stamp column form: 1 yyyymmddhhmmss, 2 yyyymmddhhmm, 3 yyyymmddhh, "
                                           "4 yymmddhh (not for the short layout)"
                                         : "stamp column form: 1 yyyymmddhhmmss, 2 yyyymmddhhmm, 3 yymmddhh (not "
                                           "for the short layout)");
}

// The whole numbers of `text`, separated by blanks or commas.
std::vector<int> ColumnNumbers(std::string_view text) {
  std::vector<int> numbers;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',')) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
    int value = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + end, value);
    if (result.ec != std::errc() || result.ptr != text.data() + end) {
      throw UsageError("--layout: \"" + std::string(text.substr(pos, end - pos)) + "\" is not a column number");
    }
    numbers.push_back(value);
    pos = end;
  }
  return numbers;
}

// The column layout of the options, checked as the dialogue checks its answers.
OrvaneColumnLayout LayoutOf(const ColumnOptions& o, OrvaneTool tool) {
  OrvaneColumnLayout layout;
  layout.count = o.count;
  const std::vector<int> c = ColumnNumbers(o.columns);
  // The two layout checks throw FatalError, which would end a command with status 1. Here the
  // fault lies in the options, so it is passed on as a UsageError with the same text. The
  // UsageError thrown inside the block is no FatalError and leaves unchanged.
  try {
    // Comes before the sign of the count is used to choose between the long and the short layout.
    CheckOrvaneColumnCount(layout.count);
    const size_t wanted = layout.count > 0 ? 6 : 10;
    // Must precede the assignments below, which index the list up to c[5] or c[9] without a test
    // of their own.
    if (c.size() != wanted) {
      throw UsageError("--layout needs " + std::to_string(wanted) + " column numbers for --columns " +
                       std::to_string(layout.count) + ", found " + std::to_string(c.size()));
    }
    if (layout.count > 0) {
      // The order on the left is the order promised in the help of --layout. "1 16 10 11 5 6" puts
      // the stamp in column 1, direction in 16, height in 10, peak period in 11, wind speed in 5
      // and wind direction in 6.
      std::tie(layout.stamp_column, layout.direction_column, layout.height_column, layout.peak_period_column,
               layout.wind_speed_column, layout.wind_direction_column) = std::tie(c[0], c[1], c[2], c[3], c[4], c[5]);
    } else {
      std::tie(layout.year_column, layout.month_column, layout.day_column, layout.hour_column,
               layout.direction_column, layout.height_column, layout.peak_period_column, layout.mean_period_column,
               layout.wind_speed_column, layout.wind_direction_column) =
          std::tie(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
    }
    // The stamp form is assigned further down, so this check sees the layout without it.
    CheckOrvaneColumns(layout);
  } catch (const FatalError& error) {
    throw UsageError(error.what());
  }
  const int forms = tool == OrvaneTool::kKelmarin ? 4 : 3;
  if (layout.count > 0) {
    RequireFor(o.form_option, true, "--columns above 0", "the form of the stamp column");
    if (o.form < 1 || o.form > forms) {
      throw UsageError("--stamp-form must be 1 to " + std::to_string(forms) + ", found " + std::to_string(o.form));
    }
    layout.form = o.form;
  } else {
    // A mode of false makes a typed --stamp-form an error: the short layout has no stamp column,
    // and its form follows from the tool.
    RequireWith(o.form_option, false, "--columns above 0");
    layout.form = ShortLayoutStampForm(tool);
  }
  return layout;
}

// The direction option and spreading of the Orvane converters.
struct AdjustmentOptions {
  int direction_option = 0;
  SpreadingChoice spreading = SpreadingChoice::kSmall;
  float height_factor = 1.0f;
  float orientation = 0.0f;
  // The CLI11 option behind --direction-option; the member without the second "option" holds its
  // value.
  CLI::Option* direction_option_option = nullptr;
  CLI::Option* spreading_option = nullptr;
  CLI::Option* factor_option = nullptr;
  CLI::Option* orientation_option = nullptr;
};

void AddAdjustmentOptions(CLI::App& command, AdjustmentOptions& o, const char* direction_help) {
  o.direction_option_option = command.add_option("--direction-option", o.direction_option, direction_help);
  const std::map<std::string, SpreadingChoice> spreads{{"small", SpreadingChoice::kSmall},
                                                       {"wider", SpreadingChoice::kWider}};
  o.spreading_option = command
                           .add_option("--spreading", o.spreading,
                                       "directional distribution: small (local wind waves) or wider (multiple "
                                       "directional wave systems)")
                           ->transform(CLI::CheckedTransformer(spreads, CLI::ignore_case));
  o.factor_option = command
                        .add_option("--height-factor", o.height_factor,
                                    "wave height correction factor, with --spreading wider (0.5 recommended)")
                        ->check(RealAbove(0))
                        ->capture_default_str();
  o.orientation_option =
      command.add_option("--orientation", o.orientation, "grid x-axis orientation, Cartesian degrees, as in *.sim")
          ->check(FiniteReal());
}

// The orvane command needs these settings for the Kelmarin set only, while dravok passes true and
// so requires them in each run. The orientation is left to the callers because its condition
// differs: the Kelmarin set there, a direction option above 0 here.
void CheckAdjustmentOptions(const AdjustmentOptions& o, bool needed, const char* mode_name) {
  for (const CLI::Option* option : {o.direction_option_option, o.spreading_option, o.factor_option}) {
    RequireWith(option, needed, mode_name);
  }
  RequireFor(o.direction_option_option, needed, mode_name, "1 turns seaward waves toward shore, 2 limits to +/-30 deg");
  RequireFor(o.spreading_option, needed, mode_name, "small or wider");
  // The spreading starts as small, so a height factor is accepted only when wider was typed.
  RequireWith(o.factor_option, o.spreading == SpreadingChoice::kWider, "--spreading wider");
}

}  // namespace

void AddOrvaneCommand(CLI::App& parent, CommandAction& action) {
  struct Options {
    WindowOptions window;
    ColumnOptions columns;
    AdjustmentOptions adjustments;
    std::tuple<int, float, float> grid{30, 0.04f, 0.01f};
    std::string full_2d, kelmarin;
    ModelOptions models;
    float station_depth = 0.0f, boundary_depth = 0.0f;
    int threads = 0;
    bool allow_deeper_boundary = false;
    CLI::Option* station_option = nullptr;
    CLI::Option* boundary_option = nullptr;
    CLI::Option* allow_option = nullptr;
  };
  auto o = std::make_shared<Options>();
  CLI::App* command =
      parent.add_subcommand("orvane", "Orvane spectra to Kelmarin (menu item 3): a parametric spectrum per record");
  AddWindowOptions(*command, o->window, "Orvane station file");
  // The tuple makes CLI11 expect three values, and the finite test applies to each of them. Limits
  // that involve more than one value are tested when the action runs.
  command
      ->add_option("--grid", o->grid,
                   "output frequencies: count nf (11 to 95), first ff0 and increment delf, Hz; every frequency "
                   "must show in its header field of 8 columns with 5 decimals (below 100 Hz, delf at least "
                   "0.00001)")
      ->check(FiniteReal())
      ->default_str("30 0.04 0.01");
  AddColumnOptions(*command, o->columns, OrvaneTool::kKelmarin);
  CLI::Option_group* outputs = command->add_option_group(
      "output", "what to write: at most one of --full-2d and --kelmarin, and any model files");
  outputs->add_option("--full-2d", o->full_2d,
                      "write FILE on 72 nautical directions, the offshore parameter file as its \"out\" companion");
  outputs->add_option("--kelmarin", o->kelmarin,
                      "write the Kelmarin spectrum file FILE on 35 half-plane directions with its companions: "
                      "offshore (out) and boundary (dat) parameter files, spectral table (txt), Dravok input (doc)");
  // Offers no WAVEWATCH III file, so the frequency grid option stays null and ModelOptionsOf
  // passes over it.
  AddModelOptions(*command, *outputs, o->models, false, {36, 72}, 72);
  outputs->require_option(1, 0);
  AddAdjustmentOptions(*command, o->adjustments,
                       "1 turns seaward waves toward shore (limit +/-70 deg), 2 limits to +/-30 deg (Kelmarin)");
  o->station_option =
      command->add_option("--station-depth", o->station_depth, "station depth, m (Kelmarin)")->check(RealAbove(0));
  o->boundary_option =
      command->add_option("--boundary-depth", o->boundary_depth, "seaward grid boundary depth, m (Kelmarin)")
          ->check(RealAbove(0));
  o->allow_option = command->add_flag("--allow-deeper-boundary", o->allow_deeper_boundary, kAllowDeeperHelp);
  AddThreadsOption(*command, o->threads);
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      if (!o->kelmarin.empty() && !o->full_2d.empty()) throw UsageError("--full-2d and --kelmarin exclude each other");
      const bool kelmarin = !o->kelmarin.empty();
      CheckAdjustmentOptions(o->adjustments, kelmarin, "--kelmarin");
      CheckWindow(o->window);
      for (const CLI::Option* option :
           {o->adjustments.orientation_option, o->station_option, o->boundary_option, o->allow_option}) {
        RequireWith(option, kelmarin, "--kelmarin");
      }
      RequireFor(o->adjustments.orientation_option, kelmarin, "--kelmarin", "the grid x-axis orientation, degrees");
      RequireFor(o->station_option, kelmarin, "--kelmarin", "the station depth, m");
      RequireFor(o->boundary_option, kelmarin, "--kelmarin", "the seaward grid boundary depth, m");
      const auto [nf, ff0, delf] = o->grid;
      const char* const kGridNeeds = "--grid needs nf of 11 to 95 and ff0 and delf above 0";
      // The count is tested before a grid is made from it. The message writes out its 95, so a
      // change of kMaxGridFrequencies has to be carried into the text as well.
      if (nf < 11 || nf > kMaxGridFrequencies) throw UsageError(kGridNeeds);
      // The default 30 0.04 0.01 ends at 0.04 + 29 x 0.01 = 0.33 Hz, and 95 frequencies with the
      // same steps at 0.98 Hz. The three faults are told apart so that the message can name the
      // value to change.
      const OrvaneGridCheck grid_check = CheckOrvaneGrid(MakeFrequencyGrid(nf, ff0, delf));
      if (grid_check.fault == OrvaneGridFault::kNotRising) throw UsageError(kGridNeeds);
      if (grid_check.fault == OrvaneGridFault::kBeyondSingle) {
        throw UsageError("--grid: the highest frequency ff0 + (nf - 1) delf exceeds single precision");
      }
      if (grid_check.fault == OrvaneGridFault::kFrequencyFields) {
        throw UsageError("--grid " + std::to_string(nf) + " " + RealText(ff0) + " " + RealText(delf) + ": " +
                         grid_check.what);
      }

      OrvaneKelmarinJob job;
      job.input = o->window.input;
      job.grid = MakeFrequencyGrid(nf, ff0, delf);
      job.layout = LayoutOf(o->columns, OrvaneTool::kKelmarin);
      job.start = o->window.start;
      job.end = o->window.end;
      job.interval = o->window.interval;
      job.mode = kelmarin ? DirectionLayout::kHalfPlane : DirectionLayout::kFullCircle;
      job.threads = ThreadsOf(o->threads, streams);
      job.spectrum_name = kelmarin ? o->kelmarin : o->full_2d;
      job.models = ModelOptionsOf(o->models, true);
      // For a full circle these job fields keep their own defaults. The options behind them have
      // been refused by then, so nothing the user typed is dropped.
      if (kelmarin) {
        job.direction_option = o->adjustments.direction_option;
        job.spreading = o->adjustments.spreading;
        job.height_factor = o->adjustments.height_factor;
        job.grid_orientation = OrientationInRange(o->adjustments.orientation);
        job.station_depth = o->station_depth;
        job.boundary_depth = o->boundary_depth;
        // Both depths were required to be above 0, so there is no skipped answer to replace before
        // the comparison.
        RefuseDeeperBoundary(job.station_depth, job.boundary_depth, o->allow_deeper_boundary, "station");
      }
      // This and the next refusal look at names only and come before the first file is created, so
      // a refused run leaves existing files as they were.
      RefuseSpecialOutputs(OrvaneKelmarinOutputNames(job));

      RefuseOrvaneKelmarinNames(job);
      OrvaneKelmarinFiles files;
      CreateOrvaneSpectrumFiles(job, files, streams.outputs);
      CommandStatus status(streams);
      if (kelmarin) {
        // The companions of the Kelmarin set are added to the files already opened above; a
        // full-circle run stops at the first group.
        CreateOrvaneKelmarinSetFiles(job, files, streams.outputs);
        if (const auto notice = OrvaneDepthNotice(job.station_depth, job.boundary_depth)) status.Notice(*notice);
      }
      const OrvaneKelmarinSummary summary =
          WithProgress(status, job.input, kOrvaneCause, [&] { return ConvertOrvaneToKelmarin(job, files, status); });
      if (const auto nothing = OrvaneKelmarinNothingWritten(job, files)) Fail(*nothing);
      status.Summary(OrvaneKelmarinSummaryLines(summary));
    };
  });
}

// Differs from the orvane command in having one kind of output, so the adjustment options are
// required in each run. It adds no --threads, and its job takes no thread count.
void AddDravokCommand(CLI::App& parent, CommandAction& action) {
  struct Options {
    WindowOptions window;
    ColumnOptions columns;
    AdjustmentOptions adjustments;
    std::string output;
    int outside_range = 0;
    CLI::Option* outside_option = nullptr;
  };
  auto o = std::make_shared<Options>();
  CLI::App* command = parent.add_subcommand(
      "dravok", "Orvane spectra to Dravok format (menu item 4): one Dravok line per record and a parameter file");
  AddWindowOptions(*command, o->window, "Orvane station file");
  command->add_option("-o,--output", o->output, "Dravok format file; the wave parameter file is its \"dat\" companion")
      ->required();
  AddColumnOptions(*command, o->columns, OrvaneTool::kDravok);
  AddAdjustmentOptions(*command, o->adjustments,
                       "1 turns seaward waves toward shore, 2 or more limits to +/-30 deg, 0 none");
  o->outside_option = command->add_option("--outside-range", o->outside_range,
                                          "waves outside the direction range: 1 height 0, 2 excluded, 0 kept "
                                          "(with a direction option above 0)")
                          ->check(CLI::IsMember({0, 1, 2}))
                          ->capture_default_str();
  command->callback([&action, o] {
    action = [o](CommandStreams& streams) {
      CheckWindow(o->window);
      CheckAdjustmentOptions(o->adjustments, true, "dravok");
      // A direction option of 0 limits no directions, so orientation and --outside-range have
      // nothing to act on and are refused. With 1 or more the orientation becomes necessary, while
      // --outside-range may stay at its default of 0.
      const bool sector = o->adjustments.direction_option > 0;
      RequireWith(o->adjustments.orientation_option, sector, "--direction-option above 0");
      RequireWith(o->outside_option, sector, "--direction-option above 0");
      RequireFor(o->adjustments.orientation_option, sector, "--direction-option above 0",
                 "the grid x-axis orientation, degrees");

      OrvaneDravokJob job;
      job.input = o->window.input;
      job.output = o->output;
      job.layout = LayoutOf(o->columns, OrvaneTool::kDravok);
      job.start = o->window.start;
      job.end = o->window.end;
      job.interval = o->window.interval;
      job.spreading = o->adjustments.spreading;
      job.adjustments.direction_option = o->adjustments.direction_option;
      job.adjustments.height_factor = o->adjustments.height_factor;
      if (sector) {
        job.adjustments.grid_orientation = OrientationInRange(o->adjustments.orientation);
        job.adjustments.outside_range_option = o->outside_range;
      }
      RefuseSpecialOutputs(OrvaneDravokOutputNames(job));
      RefuseOrvaneDravokNames(job);
      // Only the parameter file is opened here. The converter is handed streams.outputs as well,
      // so files it creates itself can be reported when the run fails.
      OutputFile parameter_file = CreateOutputFile(DravokParameterName(job.output), streams.outputs);
      CommandStatus status(streams);
      const long lines = WithProgress(status, job.input, kDravokCause, [&] {
        return ConvertOrvaneToDravok(job, parameter_file, status, streams.outputs);
      });
      // Judged by the returned line count together with the parameter file; a run without records
      // ends with status 1.
      if (const auto nothing = DravokNothingWritten(job, parameter_file, lines)) Fail(*nothing);
    };
  });
}

}  // namespace quellan
