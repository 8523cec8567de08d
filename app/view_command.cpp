// `quellan view FILES... -o page.html`: the converters' own files drawn as one page.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "formats/companion_names.h"
#include "view/view_page.h"

namespace quellan {
namespace {

struct ViewOptions {
  std::vector<std::string> files;  // the program's own output files
  std::string output;              // the page
  std::vector<int> records;        // stamps of the records to draw
  int threads = 0;                 // 0: every core
};

}  // namespace

// Only registers the command and its options. The callbacks run after this function has returned,
// so they share ownership of the options, while `action` is held by reference and must outlive the
// parse.
void AddViewCommand(CLI::App& parent, CommandAction& action) {
  auto options = std::make_shared<ViewOptions>();
  CLI::App* command = parent.add_subcommand(
      "view", "draw the converters' output files (any of their layouts) as one self-contained HTML page");
  command->add_option("files", options->files, "spectrum files, wave parameter files, spectral tables, Dravok files")
      ->required()
      ->check(CLI::ExistingFile);
  command->add_option("-o,--output", options->output, "the HTML page to write")->required();
  command
      ->add_option("--records", options->records,
                   "time stamps yymmddhh of the spectrum records to draw (default: the highest sea, the first "
                   "record and up to 48 evenly spaced)")
      ->delimiter(',');
  // CLI11 runs a transform ahead of the checks, so the range applies to what DecimalInteger
  // produced. A typed 0 is refused, which leaves 0 in the options to mean that no count was given.
  command
      ->add_option("--threads", options->threads,
                   "threads reading a spectrum file (default: every core, or QUELLAN_THREADS; the page is the same "
                   "whatever the number)")
      ->check(CLI::Range(1, 256))
      ->transform(DecimalInteger());
  // Parsing does no drawing: the callback stores the work in `action`, to be run later with the
  // streams it needs.
  command->callback([options, &action] {
    action = [options](CommandStreams& streams) {
      const std::string outputs[] = {options->output};
      // Every input is compared with the page's name before WriteViewPage starts, so a clash is
      // found before anything is written.
      for (const std::string& file : options->files) CheckOutputNames(file, outputs);
      StreamNotices notices(streams.err);  // the readers' notices, which are on the page too
      // A count given with --threads wins; otherwise the number carried by the streams is used.
      WriteViewPage({options->files, options->output, options->records,
                     options->threads > 0 ? options->threads : streams.threads},
                    notices, streams.outputs);
      streams.out << " Page " << options->output << " drawn from " << options->files.size()
                  << (options->files.size() == 1 ? " file" : " files") << '\n';
    };
  });
}

}  // namespace quellan
