/*
 * Pins down how frequency grids are chosen, typed and computed, how output names are derived from
 * a typed name, which output names are refused, and how text files are opened and read. The typed
 * dialogue runs on string streams, so its answers and its prompt can both be checked without a
 * terminal. The name and file tests that need real files work in a temporary folder. Console texts
 * and many error messages are compared word for word, so a change of wording fails here.
 */
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/console.h"
#include "app/questions.h"
#include "formats/companion_names.h"
#include "spectral/frequency_grid.h"
#include "core/text_files.h"
#include "support/expect_fatal.h"
#include "support/files.h"

namespace quellan {
namespace {

TEST(FrequencyGridTest, FixedGridsByAnswer) {
  struct Case {
    int answer, nf;
    float first, last;
  };
  // The last frequency is first + (nf - 1) * 0.01, so 40 bins from 0.06 end at 0.45. Answers
  // outside 1 to 3 get the same grid as answer 1.
  const Case cases[] = {{1, 30, 0.04f, 0.33f}, {2, 40, 0.06f, 0.45f}, {3, 42, 0.04f, 0.45f},
                        {0, 30, 0.04f, 0.33f}, {4, 30, 0.04f, 0.33f}, {-2, 30, 0.04f, 0.33f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const FrequencyGrid grid = FixedFrequencyGrid(c.answer);
    // Stops the test on a wrong count, since the count is used as an index below.
    ASSERT_EQ(grid.nf, c.nf);
    EXPECT_EQ(grid.f[0], c.first);
    EXPECT_NEAR(grid.f[static_cast<size_t>(grid.nf - 1)], c.last, 1e-6);
    EXPECT_EQ(grid.delf, 0.01f);
  }
}

TEST(FrequencyGridTest, FrequenciesComeFromRunningFloatAddition) {
  const FrequencyGrid grid = MakeFrequencyGrid(42, 0.04f, 0.01f);
  float f = 0.04f;
  // Compared exactly, because the rounding errors of repeated addition are part of the expected
  // values; computing ff0 + i * delf could differ in the last bits.
  for (int i = 0; i < 42; ++i, f += 0.01f) EXPECT_EQ(grid.f[static_cast<size_t>(i)], f);
  const FrequencyGrid flat = MakeFrequencyGrid(12, 0.1f, 0.0f);
  EXPECT_EQ(flat.f[11], 0.1f);
  // Zero and negative increments are accepted here and give a flat or a falling grid.
  const FrequencyGrid falling = MakeFrequencyGrid(12, 0.3f, -0.01f);
  EXPECT_LT(falling.f[11], falling.f[0]);
}

// Feeds `input` to the dialogue as if typed and returns the grid it settles on; the printed text
// is copied out only if the caller asks for it.
FrequencyGrid AskTyped(const std::string& input, std::string* console_text = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  Console console{in, out};
  FrequencyGrid grid = AskTypedFrequencyGrid(console);
  if (console_text != nullptr) *console_text = out.str();
  return grid;
}

TEST(FrequencyGridTest, TypedGrid) {
  const FrequencyGrid eleven = AskTyped("11, 0.05, 0.02\n");
  ASSERT_EQ(eleven.nf, 11);
  EXPECT_EQ(eleven.f[0], 0.05f);
  EXPECT_NEAR(eleven.f[10], 0.25f, 1e-6);

  // The count must be above 10, so 10 itself keeps the default grid just as zeros do. The last
  // input shows that the three numbers may also stand on separate lines.
  for (const char* input : {"10 0.05 0.02\n", "0 0 0\n", "0\n0\n0\n"}) {
    SCOPED_TRACE(input);
    const FrequencyGrid kept = AskTyped(input);
    EXPECT_EQ(kept.nf, 30);
    EXPECT_EQ(kept.f[0], 0.04f);
    EXPECT_EQ(kept.delf, 0.01f);
  }

  const FrequencyGrid typed40 = AskTyped("40 .06 .01\n");
  const FrequencyGrid fixed40 = FixedFrequencyGrid(2);
  // Compares all the values exactly, so typing .06 and .01 must lead to the same floats as the
  // built-in grid.
  EXPECT_EQ(typed40.f, fixed40.f);

  std::string console_text;
  // 95 is the largest count taken: 96 prints the message and falls back to 30 bins, while 95 is
  // used as typed.
  const FrequencyGrid refused = AskTyped("96 0.03 0.005\n", &console_text);
  EXPECT_EQ(refused.nf, 30);
  EXPECT_NE(console_text.find(" *** nf above 95 is not supported; the default settings are kept\n"), std::string::npos);
  EXPECT_EQ(AskTyped("95 0.03 0.005\n").nf, 95);
}

TEST(FrequencyGridTest, TypedGridPrompt) {
  std::string console_text;
  (void)AskTyped("0 0 0\n", &console_text);
  EXPECT_EQ(console_text,
            "\n *** Default frequency settings ***\n     Total bins (nf) = 30\n     1st freq  (ff0) = 0.04 (hz)\n"
            "     freq inc (delf) = 0.01 (hz)\n     max freq (30th) = 0.33 (hz)\n\n"
            " (3 to 25 sec, for general ocean wave range)\n\n type new freq settings, nf(>10), ff0, delf\n"
            "     (e.g., 40, .06, .01 for 2.2 to 17 sec;\n            42, .04, .01 for 2.2 to 25 sec)\n\n"
            "   or 0 0 0 to skip:\n\n");
}

// The first stop in the file's own name counts, and up to three characters after it are
// overwritten. In "a.b.eng" the stop is the first dot, "b.e" becomes "txt" and "ng" remains,
// giving "a.txtng".
TEST(CompanionNameTest, SuffixReplacesThreeCharactersAfterTheStop) {
  struct Case {
    std::string typed;
    int width;
    CompanionStop stop;
    const char* suffix;
    std::string expected;
  };
  // Fills a width of 30 completely, so there is no blank left to serve as a stop and the suffix is
  // appended with a dot.
  const std::string thirty(30, 'x');
  // The dot is the 29th of 30 characters, so the new suffix runs past the width; the result must
  // be 32 characters long, not cut at 30.
  const std::string dot_near_end = std::string(28, 'x') + ".e";
  const Case cases[] = {
      {"bound.eng", 30, CompanionStop::kDotOrBlank, "txt", "bound.txt"},
      {"bound.eng", 50, CompanionStop::kDotOrBlank, "out", "bound.out"},
      {"a.b.eng", 50, CompanionStop::kDotOrBlank, "txt", "a.txtng"},
      {"abc", 50, CompanionStop::kDotOrBlank, "txt", "abc txt"},  // the blank after the name is the stop
      {"bound.eng", 30, CompanionStop::kDot, "doc", "bound.doc"},
      {"a.b.eng", 30, CompanionStop::kDot, "out", "a.outng"},
      {"ST81113.out", 30, CompanionStop::kDot, "dat", "ST81113.dat"},
      {"ST81113.o", 30, CompanionStop::kDot, "dat", "ST81113.dat"},    // a short extension grows
      {"ST81113.abcd", 30, CompanionStop::kDot, "dat", "ST81113.datd"},  // a fourth letter stays
      {"ST81113", 30, CompanionStop::kDot, "dat", "ST81113.dat"},      // no dot: appended
      {thirty, 30, CompanionStop::kDotOrBlank, "txt", thirty + ".txt"},
      {dot_near_end, 30, CompanionStop::kDot, "out", std::string(28, 'x') + ".out"},
      {"ST81113.dat", 30, CompanionStop::kDot, "dat", "ST81113.dat.dat"},  // never the typed file itself
      // The stop is looked for in the file's own name, not in a folder.
      {"./bound.eng", 30, CompanionStop::kDotOrBlank, "txt", "./bound.txt"},
      {"run.2/ST.out", 30, CompanionStop::kDot, "dat", "run.2/ST.dat"},
      {"run.2/ST", 30, CompanionStop::kDot, "dat", "run.2/ST.dat"},
      {"my runs/b.eng", 50, CompanionStop::kDotOrBlank, "out", "my runs/b.out"},
      {"../x/abc", 50, CompanionStop::kDotOrBlank, "txt", "../x/abc txt"},
      {thirty + "/a.eng", 30, CompanionStop::kDotOrBlank, "txt", thirty + "/a.eng.txt"},  // no stop within the width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << " + " << c.suffix);
    EXPECT_EQ(CompanionName(c.typed, c.width, c.stop, c.suffix), c.expected);
  }
}

TEST(CompanionNameTest, OutputNamesThatWouldDestroySomethingAreRefused) {
  test::TempFolder folder;
  const std::string input = (folder / "sp098.txt").string();
  test::WriteText(input, "data\n");
  std::filesystem::create_directory(folder / "run.dat");
  // The link's target is never created, so the clash below has to be found by following the link,
  // not by comparing two existing files.
  std::filesystem::create_symlink(folder / "a.out", folder / "link.out");
  const std::string eng = (folder / "sp098.eng").string();
  const std::string out = (folder / "a.out").string();
  // Distinct names of files that do not exist yet must pass.
  EXPECT_NO_THROW(CheckOutputNames(input, std::vector<std::string>{eng, out}));
  EXPECT_FATAL(CheckOutputNames(input, std::vector<std::string>{eng, input}),
               "output file '" + input + "' would replace the input file '" + input + "'");
  // Names the input file by another spelling, which a plain comparison of strings would miss.
  const std::string dotted = (folder / "." / "sp098.txt").string();
  EXPECT_THROW(CheckOutputNames(input, std::vector<std::string>{dotted}), FatalError);
  const std::string directory = (folder / "run.dat").string();
  EXPECT_FATAL(CheckOutputNames(input, std::vector<std::string>{eng, directory}),
               "output file '" + directory + "' is a directory");
  const std::string link = (folder / "link.out").string();
  EXPECT_FATAL(CheckOutputNames(input, std::vector<std::string>{out, link}),
               "output files '" + out + "' and '" + link + "' are the same file");
  // The explicit length keeps the null character inside the string; without it the name would end
  // after "a".
  EXPECT_THROW(CheckOutputNames(input, std::vector<std::string>{std::string("a\0b", 3)}), FatalError);
}

TEST(TextFilesTest, ErrorsNameTheFileAndTheReason) {
  // The folder is missing, so creation fails with the system's own reason, which the message has
  // to carry.
  EXPECT_FATAL((void)CreateOutputFile("no-such-folder/out.eng", test::TestOutputs()),
               "cannot create output file 'no-such-folder/out.eng': No such file or directory");
  EXPECT_FATAL((void)OpenInputFile("no-such-input.txt"),
               "cannot open input file 'no-such-input.txt': No such file or directory");
  EXPECT_EQ(LocatedError("buoy.txt", 17, "columns 21-26: \"12.3x\" is not a number"),
            "buoy.txt:17: columns 21-26: \"12.3x\" is not a number");
}

TEST(TextFilesTest, LinesAreReadWithoutTheirEndsAndCounted) {
  test::TempFolder folder;
  // Covers a CR LF end, a plain LF end and a last line with no end at all; the last one still
  // counts as a line.
  test::WriteText(folder / "in.txt", "one\r\ntwo\nthree");
  InputFile file = OpenInputFile((folder / "in.txt").string());
  std::string line;
  ASSERT_TRUE(ReadLine(file, line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(ReadLine(file, line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(ReadLine(file, line));
  EXPECT_EQ(line, "three");
  EXPECT_EQ(file.line_number, 3);
  // Reading past the third line reports the end by returning false.
  EXPECT_FALSE(ReadLine(file, line));
}

}  // namespace
}  // namespace quellan
