// What the converters make of input as real editors, damaged copies and wrong
// files give it, through the real executable: files and answers with a
// byte-order mark, CR LF ends or a DOS end-of-file mark, overlong lines,
// control bytes, files with nothing to convert, negative densities and values
// beyond single precision.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

constexpr const char* kBom = "\xEF\xBB\xBF";

// One conversion of an example file with the answers of examples/README.md.
struct Conversion {
  const char* name;                  // for the trace
  const char* input;                 // the example file
  std::string answers;               // menu choice to the final 9; file names end their lines
  std::vector<std::string> outputs;  // every file the run writes
  bool blank_line_ends_input;        // a trailing blank line is no fault of the file
};

const std::vector<Conversion>& Conversions() {
  static const std::vector<Conversion> kConversions = {
      {"ndbc", "46042_95.11", "1\n46042_95.11\n0\n99999999\n3\n2\n0\nbound.eng\n0\n100\n20\n1\n3\n\n9\n",
       {"bound.eng", "bound.txt", "bound.dat", "bound.out"}, true},
      {"cdip", "sp098_c32b201.txt", "2\nsp098_c32b201.txt\n0\n99999999\n3\n2\n0\nbound.eng\n0\n20\n1\n\n9\n",
       {"bound.eng", "bound.txt", "bound.dat", "bound.out"}, true},
      // Item 3 reads strictly: a blank line in the station file is a fault there.
      {"orvane", "ST81113-1995.txt",
       "3\nST81113-1995.txt\n0 0 0\n17\n1 16 10 11 5 6\n1\n0 99999999\n6\n2\n1\n1\nST81113.eng\n0\n100\n20\n\n9\n",
       {"ST81113.eng", "ST81113.out", "ST81113.txt", "ST81113.dat", "ST81113.doc"}, false},
      {"dravok", "ST81113-1995.txt",
       "4\nST81113-1995.txt\nST81113.out\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n1\n1\n0\n0\n\n9\n",
       {"ST81113.out", "ST81113.dat"}, true},
  };
  return kConversions;
}

struct Outcome {
  RunResult run;
  std::vector<std::string> files;  // the outputs' texts, in the conversion's order
};

Outcome Convert(const Conversion& c, const std::string& input_text, const std::string& answers) {
  TempFolder folder;
  WriteText(folder / c.input, input_text);
  Outcome outcome{RunQuellan(folder, answers), {}};
  for (const std::string& name : c.outputs) outcome.files.push_back(ReadText(folder / name));
  return outcome;
}

// The answers with a byte-order mark, CR LF ends, and a tab and a form feed
// after every answer (file names included).
std::string AsTypedInAnEditor(const std::string& answers) {
  std::string text = kBom;
  for (const std::string& line : SplitLines(answers)) text += line + "\t\f\r\n";
  return text;
}

// Byte-order mark, CR LF, a DOS end-of-file mark, trailing whitespace-only lines
// and answers typed in an editor change nothing in what any converter writes.
TEST(InputE2eTest, FilesAndAnswersFromEditorsConvertAsTheirPlainForm) {
  for (const Conversion& c : Conversions()) {
    const std::string plain = ReadText(ExamplesPath(c.input));
    const Outcome expected = Convert(c, plain, c.answers);
    ASSERT_EQ(expected.run.status, 0) << c.name << expected.run.err;
    struct Variant {
      const char* name;
      std::string input;
      std::string answers;
    };
    std::vector<Variant> variants = {
        {"byte-order mark and CR LF", kBom + WithCrLf(plain), c.answers},
        {"DOS end-of-file mark", plain + "\x1a", c.answers},
        {"DOS end-of-file mark on its own line", plain + "\x1a\n", c.answers},
        {"answers from an editor", plain, AsTypedInAnEditor(c.answers)},
    };
    if (c.blank_line_ends_input) {
      variants.push_back({"a last line holding a tab", plain + "\t\n", c.answers});
      variants.push_back({"a last line holding a form feed", plain + "\f\n", c.answers});
      variants.push_back({"blank lines of every kind", plain + " \t\r\n\f\v\n\n", c.answers});
    }
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(c.name) + ": " + v.name);
      const Outcome got = Convert(c, v.input, v.answers);
      EXPECT_EQ(got.run.status, 0);
      EXPECT_EQ(got.run.err, "");
      EXPECT_EQ(got.run.out, expected.run.out);
      for (size_t i = 0; i < c.outputs.size(); ++i) {
        SCOPED_TRACE(c.outputs[i]);
        EXPECT_EQ(got.files[i], expected.files[i]);
      }
    }
  }
}

// `prefix`, then a line of 64 MB of digits, written in pieces: the test itself
// stays small, so that the runs' peak memory below is their own.
void WriteLongLineFile(const fs::path& path, const std::string& prefix) {
  std::ofstream out(path, std::ios::binary);
  out << prefix;
  const std::string piece(1u << 20, '7');
  for (int i = 0; i < 64; ++i) out << piece;
  out << '\n';
}

// A line longer than any layout holds ends the run at that line, whatever the
// reader, and is never held whole: the program stays small on a 64 MB line.
TEST(InputE2eTest, AnOverlongLineEndsTheRunAtItsLineWithFlatMemory) {
  struct Case {
    const char* name;
    const char* prefix;   // of the data file "data.txt", before its long line; none: no data file
    std::string answers;
    std::string error;
  };
  const std::string too_long = "line longer than 4096 characters, more than any layout holds: is this a text file "
                               "of the kind asked for?\n";
  const Case cases[] = {
      {"ndbc", "         A46042 9510312350\n", "1\ndata.txt\n0\n99999999\n0\n0\np.out\n\n9\n",
       "quellan: data.txt:2: " + too_long},
      {"cdip", "", "2\ndata.txt\n0\n99999999\n0\n0\np.out\n\n9\n", "quellan: data.txt:1: " + too_long},
      {"orvane", "", "4\ndata.txt\nd.out\n6\n1 2 3 4 5 6\n1\n0 99999999\n0\n1\n1\n0\n0\n\n9\n",
       "quellan: data.txt:1: " + too_long},
      {"answers", nullptr, "1\n" + std::string(1u << 16, '7') + "\n",
       "quellan: standard input:2: answer line longer than 4096 characters while waiting for the NDBC buoy file "
       "name\n"},
      // 4096 characters and a CR LF end are still a line: the name "x" is looked for.
      {"answers at the limit", nullptr, "1\n" + std::string(4095, ' ') + "x\r\n",
       "quellan: end of console input while waiting for Enter at the pause\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.prefix != nullptr) WriteLongLineFile(folder / "data.txt", c.prefix);
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
  }
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow and quarantine memory say nothing of what the reader holds.
  GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
#else
  // A spawned run's peak counts the test's own peak at the spawn as well.
  rusage self{};
  rusage runs{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &self), 0);
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &runs), 0);
  EXPECT_LE(runs.ru_maxrss, std::max(self.ru_maxrss, 32L * 1024)) << "kB: a 64 MB line was held";
#endif
}

// Control bytes from a data file or a typed name are shown escaped, never sent
// raw to the terminal, and a NUL no longer cuts the message.
TEST(InputE2eTest, ControlBytesInMessagesAndEchoesAreEscaped) {
  std::string archive = ReadText(ExamplesPath("46042_95.11"));
  const size_t b_line = archive.find('\n') + 1;
  std::string with_nul = archive;
  with_nul.replace(b_line + 64, 3, std::string("\0\x1b[", 3));  // the wave height of the first B line
  struct Case {
    const char* name;
    std::string input;    // written as 46042_95.11
    std::string answers;
    std::string out_piece;  // expected on standard output
    std::string error;
  };
  const Case cases[] = {
      {"NUL and ESC in a field", with_nul, "1\n46042_95.11\n0\n99999999\n0\n0\np.out\n\n9\n", "",
       "quellan: 46042_95.11:2: columns 65-67 (wave height): \"\\x00\\x1b[\" is not a whole number\n"},
      {"ESC sequence in a typed name", archive, "1\nx\x1b[2Jy\n\n9\n", " File 'x\\x1b[2Jy' is not found.\n", ""},
      {"NUL in a typed name: no file", archive, std::string("1\n46042_95.11\0z\n\n9\n", 19),
       " File '46042_95.11\\x00z' is not found.\n", ""},
      {"tab inside a typed output name", archive, "1\n46042_95.11\n0\n99999999\n0\n0\np\tq.out\n\n9\n",
       "     p\\x09q.out", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteText(folder / "46042_95.11", c.input);
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.status, c.error.empty() ? 0 : 1);
    EXPECT_TRUE(Contains(run.out, c.out_piece)) << run.out;
    for (char byte : run.out + run.err) {
      EXPECT_FALSE((byte >= 0 && byte < 0x20 && byte != '\n') || byte == 0x7f) << "raw byte " << int(byte);
    }
  }
}

// A converter that read nothing usable says so instead of finishing quietly
// with empty files; an archive file cut inside its last observation says that
// the spectrum is lost.
TEST(InputE2eTest, ARunThatConvertsNothingSaysWhy) {
  const std::string archive = ReadText(ExamplesPath("46042_95.11"));
  std::string tab_indented;
  for (const std::string& line : SplitLines(archive)) tab_indented += "\t" + line + "\n";
  const std::vector<std::string> lines = SplitLines(archive);
  std::string cut;
  for (size_t i = 0; i + 2 < lines.size(); ++i) cut += lines[i] + "\n";  // the last K lines are missing
  const std::string ndbc = "1\ndata.txt\n0\n99999999\n0\n1\nfull.eng\n\n9\n";
  const std::string dravok = "4\ndata.txt\nd.out\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n1\n1\n0\n0\n\n9\n";
  struct Case {
    const char* name;
    std::string input;
    std::string answers;
    std::string notice;  // the console line, just before the summary or "Finished"
    std::string err;     // beside the dialogue, on standard error: a file left without a record
  };
  const std::string not_archive =
      "quellan: no NDBC archive line in data.txt: NDBC's own files are imported first: quellan import ndbc data.txt "
      "... -o station.arc\n";
  const Case cases[] = {
      {"ndbc given a station file", ReadText(ExamplesPath("ST81113-1995.txt")), ndbc,
       " no NDBC archive line in data.txt (A, B, I or K in column 10): is this an archive file?\n", not_archive},
      {"ndbc given a tab-indented archive", tab_indented, ndbc,
       " no NDBC archive line in data.txt (A, B, I or K in column 10): is this an archive file?\n", not_archive},
      {"ndbc cut in its last observation", cut, ndbc,
       " data.txt:" + std::to_string(lines.size() - 2) +
           ": the file ends before the spectrum of the observation of 95110105 is complete: it is not written\n",
       ""},
      {"item 4 given an archive file", archive, dravok,
       " no line of data.txt holds the 17 values of the stated layout: is this an Orvane station file, and the "
       "column count right?\n",
       "quellan: no line of data.txt reads as a record with the column count and columns given (17 numbers a "
       "line)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteText(folder / "data.txt", c.input);
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(Contains(run.out, c.notice)) << run.out;
  }
}

// A negative energy density is no measurement: the run ends at its line and
// columns, after the records before it.
TEST(InputE2eTest, NegativeEnergyDensitiesEndTheRun) {
  const std::string archive = ReadText(ExamplesPath("46042_95.11"));
  const std::string gauge = ReadText(ExamplesPath("sp098_c32b201.txt"));
  const auto replaced_line = [](std::string text, int line, int column, const std::string& field) {
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    text.replace(at + static_cast<size_t>(column - 1), field.size(), field);
    return text;
  };
  const std::vector<std::string> lines = SplitLines(archive);
  int first_k = 0;  // the first density line
  while (lines[static_cast<size_t>(first_k)][9] != 'K') ++first_k;
  struct Case {
    const char* name;
    std::string input;
    std::string answers;
    std::string error;
  };
  const Case cases[] = {
      {"ndbc density line", replaced_line(archive, first_k + 1, 44, "-0000123"),
       "1\ndata.txt\n0\n99999999\n0\n1\nfull.eng\n\n9\n",
       "quellan: data.txt:" + std::to_string(first_k + 1) +
           ": columns 44-51 (energy density): \"-0000123\" is negative, expected 0 or more\n"},
      {"cdip band line", replaced_line(gauge, 11 + 74, 15, " -2.000E-04"),
       "2\ndata.txt\n0\n99999999\n0\n1\nfull.eng\n\n9\n",
       "quellan: data.txt:85: columns 15-25 (energy density): \" -2.000E-04\" is negative, expected 0 or more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteText(folder / "data.txt", c.input);
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_FALSE(Contains(run.out, "Finished"));
  }
}

// No converter writes an infinite value: the answer that would make one is
// refused, or the run stops at the first record it would spoil, naming the line
// and the likely cause. No summary then claims an average height.
TEST(InputE2eTest, ValuesBeyondSinglePrecisionAreNeverWritten) {
  std::string gauge = ReadText(ExamplesPath("sp098_c32b201.txt"));
  gauge.replace(gauge.find("550.0"), 5, "1e-30");
  struct Case {
    const char* name;
    const char* input;    // an example file, or the gauge file above when empty
    std::string answers;
    std::string error;    // empty: the run goes on with the piece below
    std::string out_piece;
  };
  const std::string depths = "the spectrum of this record exceeds single precision; check the buoy and boundary depths\n";
  const Case cases[] = {
      {"ndbc boundary depth 1e30", "46042_95.11", "1\n46042_95.11\n0\n99999999\n3\n2\n0\nb.eng\n0\n100\n1e30\n1\n3\n",
       "quellan: 46042_95.11:23: " + depths, ""},
      {"ndbc buoy depth 1e-30", "46042_95.11", "1\n46042_95.11\n0\n99999999\n3\n2\n0\nb.eng\n0\n1e-30\n20\n1\n3\n",
       "quellan: 46042_95.11:23: " + depths, ""},
      {"cdip boundary depth 1e30", "sp098_c32b201.txt",
       "2\nsp098_c32b201.txt\n0\n99999999\n3\n2\n0\nb.eng\n0\n1e30\n1\n", "quellan: sp098_c32b201.txt:1: " + depths,
       ""},
      {"cdip buoy depth 1e-30", "", "2\nsp098_c32b201.txt\n0\n99999999\n3\n2\n0\nb.eng\n0\n20\n1\n",
       "quellan: sp098_c32b201.txt:1: " + depths, ""},
      {"item 4 height factor 3e38", "ST81113-1995.txt",
       "4\nST81113-1995.txt\nb.out\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n1\n2\n3e38\n0\n0\n",
       "quellan: ST81113-1995.txt:1: the wave height of this record exceeds single precision; check the height "
       "correction factor\n",
       ""},
      {"item 3 grid up to 1e38", "ST81113-1995.txt",
       "3\nST81113-1995.txt\n95 0.04 1e38\n17\n1 16 10 11 5 6\n1\n0 99999999\n6\n1\nb.eng\n\n9\n", "",
       " *** the highest frequency exceeds single precision; the default settings are kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (*c.input != '\0') {
      CopyInto(folder, ExamplesPath(c.input), c.input);
    } else {
      WriteText(folder / "sp098_c32b201.txt", gauge);
    }
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.status, c.error.empty() ? 0 : 1);
    EXPECT_TRUE(Contains(run.out, c.out_piece)) << run.out;
    EXPECT_FALSE(Contains(run.out, "wave height ="));
    for (const auto& entry : fs::directory_iterator(folder.work)) {
      const std::string name = entry.path().filename().string();
      if (name == "46042_95.11" || name == "sp098_c32b201.txt" || name == "ST81113-1995.txt") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::string text = ReadText(entry.path());
      EXPECT_FALSE(Contains(text, "***")) << "asterisks: a value too large for its field";
      EXPECT_FALSE(Contains(text, "inf") || Contains(text, "nan"));
    }
  }
}

// The companions' suffix goes into the file's own name: a "." of a folder is no stop.
TEST(InputE2eTest, CompanionNamesStayInTheTypedFolder) {
  struct Case {
    const char* typed;
    std::string answers;
    std::vector<std::string> files;  // every file the run leaves, besides the input
  };
  const Case cases[] = {
      {"./bound.eng", "1\n46042_95.11\n0\n99999999\n0\n1\n./bound.eng\n\n9\n", {"bound.eng", "bound.out", "run.2"}},
      {"run.2/ST.out", "4\nST81113-1995.txt\nrun.2/ST.out\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n1\n1\n0\n0\n\n9\n",
       {"run.2", "run.2/ST.out", "run.2/ST.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempFolder folder;
    CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
    CopyInto(folder, ExamplesPath("ST81113-1995.txt"), "ST81113-1995.txt");
    fs::create_directory(folder / "run.2");
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder.work)) {
      const std::string name = fs::relative(entry.path(), folder.work).string();
      if (name != "46042_95.11" && name != "ST81113-1995.txt") found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

// A decimal comma splits a value in two and shifts the columns after it: the
// first such line is told, once for the file.
TEST(InputE2eTest, ADecimalCommaIsToldOncePerFile) {
  const std::string station =
      "95010100 270 1,67 8 5 270\n"
      "95010101 270 1,67 8 5 270\n"
      "95010102 270 1.67 8 5 270\n";
  TempFolder folder;
  WriteText(folder / "station.txt", station);
  const RunResult run = RunQuellan(folder, "4\nstation.txt\nd.out\n6\n1 2 3 4 5 6\n3\n0 99999999\n0\n1\n1\n0\n0\n\n9\n");
  EXPECT_EQ(run.status, 0);
  const std::string notice =
      " station.txt:1: more than the 6 values stated, with a comma between digits: a decimal comma is read as a "
      "separator and shifts the columns after it (told once for this file)\n";
  EXPECT_TRUE(Contains(run.out, notice)) << run.out;
  EXPECT_EQ(run.out.find(notice), run.out.rfind(notice));
  EXPECT_EQ(SplitLines(ReadText(folder / "d.dat")).size(), 3u);  // the records are still written, as read
}

}  // namespace
}  // namespace quellan::e2e
