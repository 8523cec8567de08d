// The directional estimators through the real executable: every one on a real
// NDBC set and on the CDIP example, into the full 2-D file and the Kelmarin set,
// with its diagnostics in the summary.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

const char* const kEstimators[] = {"closed-form", "lygre-krogstad", "exact-mem", "fourier", "fourier-weighted"};

// FNV-1a of a file: the golden holds the files' fingerprints, not the files.
std::string Fingerprint(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// Station 41010's historical files imported into the archive of item 1.
void ImportStation41010(const TempFolder& folder) {
  std::vector<std::string> args = {"import", "ndbc"};
  for (const char* kind : {"w", "d", "i", "j", "k"}) {
    args.push_back(std::string(QUELLAN_TEST_DATA) + "/ndbc-41010-2019-historical/41010" + kind + "2019part.txt.gz");
  }
  args.insert(args.end(), {"-o", "41010.arc"});
  const RunResult import = RunQuellan(folder, "", args);
  ASSERT_EQ(import.status, 0) << import.err;
}

// No density of a full 2-D or Kelmarin file is negative.
void ExpectNoNegativeDensity(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].find('-'), std::string::npos) << "line " << i + 1 << ": " << lines[i];
  }
}

// Every estimator of both converters: the summary with its diagnostics and the
// fingerprint of each file, against one golden (the suite runs again with one
// and two threads and without the vector paths: the same golden each time).
TEST(EstimatorE2eTest, EveryEstimatorRunsOnNdbcAndCdipWithItsDiagnostics) {
  TempFolder folder;
  ImportStation41010(folder);
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  std::string report;
  std::string closed_form_ndbc;
  std::string closed_form_cdip;
  for (const char* estimator : kEstimators) {
    SCOPED_TRACE(estimator);
    const std::string name = estimator;
    const RunResult ndbc =
        RunQuellan(folder, "", {"ndbc", "41010.arc", "--full-2d", name + ".eng", "--estimator", name});
    ASSERT_EQ(ndbc.status, 0) << ndbc.err;
    EXPECT_NE(ndbc.out.find(" Directional estimator: " + name + "\n"), std::string::npos) << ndbc.out;
    const RunResult kelmarin =
        RunQuellan(folder, "", {"ndbc", "41010.arc", "--kelmarin", name + "-k.eng", "--orientation", "0",
                                "--buoy-depth", "100", "--boundary-depth", "20", "--estimator", name});
    ASSERT_EQ(kelmarin.status, 0) << kelmarin.err;
    const RunResult cdip =
        RunQuellan(folder, "", {"cdip", "sp098_c32b201.txt", "--full-2d", name + "-c.eng", "--estimator", name});
    ASSERT_EQ(cdip.status, 0) << cdip.err;

    const std::string full = ReadText(folder / (name + ".eng"));
    const std::string half = ReadText(folder / (name + "-k.eng"));
    const std::string gauge = ReadText(folder / (name + "-c.eng"));
    ExpectNoNegativeDensity(full);
    ExpectNoNegativeDensity(half);
    ExpectNoNegativeDensity(gauge);
    if (name == "closed-form") {
      closed_form_ndbc = full;
      closed_form_cdip = gauge;
    } else {
      EXPECT_NE(full, closed_form_ndbc) << "the estimator made no difference";
      EXPECT_NE(gauge, closed_form_cdip) << "the estimator made no difference";
    }
    report += "=== ndbc --estimator " + name + "\n" + ndbc.out + "\n=== cdip --estimator " + name + "\n" + cdip.out +
              "\n=== files: " + Fingerprint(full) + " " + Fingerprint(half) + " " + Fingerprint(ReadText(folder / (name + "-k.txt"))) +
              " " + Fingerprint(gauge) + "\n";
  }
  ExpectMatchesGolden(report, "estimators/41010_and_sp098.txt");
}

TEST(EstimatorE2eTest, TheDefaultIsTheMenusEstimateByteForByte) {
  TempFolder folder;
  ImportStation41010(folder);
  const RunResult menu = RunQuellan(folder, "1\n41010.arc\n0\n99999999\n0\n1\nmenu.eng\n\n9\n");
  ASSERT_EQ(menu.status, 0) << menu.err;
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--estimator", "closed-form"}}) {
    std::vector<std::string> args = {"ndbc", "41010.arc", "--full-2d", "line.eng"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult line = RunQuellan(folder, "", args);
    ASSERT_EQ(line.status, 0) << line.err;
    EXPECT_TRUE(ReadText(folder / "menu.eng") == ReadText(folder / "line.eng"));
    EXPECT_TRUE(ReadText(folder / "menu.out") == ReadText(folder / "line.out"));
  }
}

// Each record's diagnostics in the "est" companion, read by the page beside its
// spectrum; two estimators' full 2-D files side by side.
TEST(EstimatorE2eTest, DiagnosticsFilesAndTheSideBySidePage) {
  TempFolder folder;
  ImportStation41010(folder);
  for (const char* name : {"closed-form", "exact-mem"}) {
    const RunResult run = RunQuellan(
        folder, "", {"ndbc", "41010.arc", "--full-2d", std::string(name) + ".eng", "--estimator", name, "--diagnostics"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = SplitLines(ReadText(folder / (std::string(name) + ".est")));
    ASSERT_EQ(lines.size(), 2u + 99u);  // the header, then a line per spectrum
    EXPECT_EQ(lines[0], std::string("# quellan estimator diagnostics: ") + name);
    EXPECT_TRUE(lines[2].starts_with(" 19020601    ")) << lines[2];
  }
  EXPECT_NE(ReadText(folder / "exact-mem.est").find(" 19021011 "), std::string::npos);
  const RunResult view = RunQuellan(folder, "", {"view", "closed-form.eng", "closed-form.est", "exact-mem.eng",
                                                 "exact-mem.est", "-o", "page.html"});
  ASSERT_EQ(view.status, 0) << view.err;
  const std::string page = ReadText(folder / "page.html");
  EXPECT_NE(page.find("<h2>Side by side: closed-form.eng, exact-mem.eng</h2>"), std::string::npos);
  EXPECT_NE(page.find("<td>exact-mem.est</td><td>exact-mem</td><td>exact-mem</td><td>99</td><td>1.000</td>"
                      "<td>1.000</td><td>0.00</td>"),
            std::string::npos);

  const RunResult alone = RunQuellan(folder, "", {"ndbc", "41010.arc", "--swan", "a.sp2", "--diagnostics"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--diagnostics names its file after --parameters, --full-2d or --kelmarin"),
            std::string::npos)
      << alone.err;
}

// A CDIP Kelmarin set estimates only the bands of its grid, unless a model file
// needs every band: the same files either way, for every estimator.
TEST(EstimatorE2eTest, TheCdipKelmarinSetIsTheSameFromItsBandsAloneAndFromEveryBand) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  for (const char* estimator : kEstimators) {
    SCOPED_TRACE(estimator);
    const std::vector<std::string> common = {"cdip", "sp098_c32b201.txt", "--orientation", "0", "--boundary-depth",
                                             "20", "--interval", "1", "--estimator", estimator};
    std::vector<std::string> alone = common;
    alone.insert(alone.end(), {"--kelmarin", "alone.eng"});
    std::vector<std::string> every = common;
    every.insert(every.end(), {"--kelmarin", "every.eng", "--swan", "every.sp2"});
    const RunResult a = RunQuellan(folder, "", alone);
    const RunResult b = RunQuellan(folder, "", every);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    for (const char* suffix : {".eng", ".txt", ".dat"}) {
      EXPECT_TRUE(ReadText(folder / (std::string("alone") + suffix)) == ReadText(folder / (std::string("every") + suffix)))
          << suffix;
    }
  }
}

TEST(EstimatorE2eTest, AnUnknownEstimatorIsAUsageError) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  const RunResult run = RunQuellan(folder, "", {"cdip", "sp098_c32b201.txt", "--full-2d", "f.eng", "--estimator", "mlm"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("\"mlm\" is no estimator; one of closed-form, lygre-krogstad, exact-mem, fourier, fourier-weighted"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace quellan::e2e
