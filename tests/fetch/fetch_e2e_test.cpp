// `quellan fetch` and `quellan import cdip URL` through the executable, against
// the tests' own server on 127.0.0.1 serving the repository's NDBC files and
// CDIP fixtures at the servers' path layouts.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "fetch/station_server.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;
using test::ServedRequest;
using test::StationServer;

// Runs fetch, import and batch against a local server whose root the fixture fills from the
// repository's data, laid out by the paths the real servers use. The program works in a second
// folder, and the tests compare what arrives there with what was served. The server also keeps a
// log of its requests, which shows how often a file was asked for and how many bytes were sent. A
// test that counts requests has to empty that log with TakeRequests just before the run it
// measures, or earlier runs would be counted too.
const fs::path kNdbc = QUELLAN_TEST_DATA;
const fs::path kCdip = QUELLAN_CDIP_FIXTURES;

// The historical files of 41010 for 2019, and the same bytes again as 2018 but
// for r2; no standard meteorological file (NDBC then answers 404 for those).
const char* const kHistoricalKinds[][2] = {
    {"swden", "w"}, {"swdir", "d"}, {"swdir2", "i"}, {"swr1", "j"}, {"swr2", "k"}};

// Builds the path without a leading slash, for example data/historical/swden/41010w2019.txt.gz. It
// is joined to a folder with the path operator, which would drop the folder if the right side were
// absolute.
std::string HistoricalPath(const char* folder, const char* letter, int year) {
  return std::string("data/historical/") + folder + "/41010" + letter + std::to_string(year) + ".txt.gz";
}

// The same as the server's request path.
std::string RequestPath(const char* folder, const char* letter, int year) {
  // With the leading slash this is the form in which the server logs a request and is told which
  // path to fail or cut. Taking off the first character with substr(1) gives the form that Served
  // needs.
  return std::string("/data/historical/") + folder + "/41010" + letter + std::to_string(year) + ".txt.gz";
}

// Six files, which is the count the summary of a complete real-time fetch must show.
const char* const kRealtimeSuffixes[] = {"data_spec", "swdir", "swdir2", "swr1", "swr2", "txt"};

constexpr const char* kCdipHistoric = "thredds/fileServer/cdip/archive/028p1/028p1_historic.nc";
// The same data set under the OPeNDAP service. The fixture places a file only at the fileServer
// path above.
constexpr const char* kCdipOpendap = "thredds/dodsC/cdip/archive/028p1/028p1_historic.nc";

class FetchTest : public ::testing::Test {
 protected:
  // Gives the server the path of its root first and fills that folder afterwards, so a file may
  // also be added or changed while a test runs, as the first test does.
  FetchTest() : server_(site_.work / "root") {
    const fs::path root = site_.work / "root";
    for (int year : {2018, 2019}) {
      for (const auto& [folder, letter] : kHistoricalKinds) {
        // Leaves r2 out for 2018, which makes 4 files for that year and 5 for 2019. The counts of
        // 9 fetched and 3 missing in the first test rest on this.
        if (year == 2018 && std::string(letter) == "k") continue;
        test::Serve(root, HistoricalPath(folder, letter, year),
                    kNdbc / "ndbc-41010-2019-historical" / (std::string("41010") + letter + "2019part.txt.gz"));
      }
    }
    for (const char* suffix : kRealtimeSuffixes) {
      // The repository keeps these files compressed, but they are served as plain text under names
      // without .gz, so they are unpacked here.
      test::ServeText(root, std::string("data/realtime2/44013.") + suffix,
                      ReadGzipText(kNdbc / "ndbc-44013-realtime" / (std::string("44013.") + suffix + ".gz")));
    }
    test::Serve(root, kCdipHistoric, kCdip / "cdip_64.nc4.nc");
  }

  // Where a served file lies on disk, for comparing it with the fetched copy. The argument must
  // not start with a slash, or the join would drop the root.
  fs::path Served(const std::string& relative) const { return site_.work / "root" / relative; }

  RunResult Quellan(std::vector<std::string> args) { return RunQuellan(run_, "", args); }

  // Adds up what the server sent for these requests. The text of a 404 answer counts too, so a run
  // that fetches nothing can still have a sum above 0.
  static long BytesSent(const std::vector<ServedRequest>& requests) {
    long bytes = 0;
    for (const ServedRequest& r : requests) bytes += r.bytes;
    return bytes;
  }

  // Must stay declared before server_: members are initialised in this order, and the server is
  // built from a path inside this folder. In the reverse order of destruction the server goes
  // before the folder it serves.
  TempFolder site_;
  // The program's own folder, apart from the served one, so that a file found here was put here by
  // a run or by the test itself.
  TempFolder run_;
  StationServer server_;
};

TEST_F(FetchTest, RealtimeAndTwoYearsComeWholeAndASecondFetchTransfersNothing) {
  const RunResult realtime = Quellan({"fetch", "ndbc", "44013", "--realtime", "--base-url", server_.url()});
  ASSERT_EQ(realtime.status, 0) << realtime.err;
  for (const char* suffix : kRealtimeSuffixes) {
    const std::string name = std::string("44013.") + suffix;
    EXPECT_EQ(ReadText(run_ / ("44013/" + name)), ReadText(Served("data/realtime2/" + name))) << name;
  }
  // Without -d the station's folder is made in the current one, hence ./44013. With -d, as in the
  // next run, it goes below the folder that was named.
  EXPECT_EQ(realtime.out, "44013: 6 fetched (4.1 MB), 0 unchanged, 0 missing on the server, in ./44013\n");

  // Two years of six kinds make 12 files to ask for. The server has 9 of them; the meteorological
  // file of either year and r2 of 2018 are missing.
  const RunResult years =
      Quellan({"fetch", "ndbc", "41010", "--year", "2018-2019", "-d", "stations", "--base-url", server_.url()});
  // Missing files are reported but do not fail the run, as long as the station has others.
  ASSERT_EQ(years.status, 0) << years.err;
  for (int year : {2018, 2019}) {
    for (const auto& [folder, letter] : kHistoricalKinds) {
      if (year == 2018 && std::string(letter) == "k") continue;
      const std::string name = std::string("41010") + letter + std::to_string(year) + ".txt.gz";
      EXPECT_EQ(ReadText(run_ / "stations/41010" / name), ReadText(Served(HistoricalPath(folder, letter, year))))
          << name;
    }
  }
  // The missing kind is one line a file, and the others still came.
  EXPECT_NE(years.err.find("NDBC has no 2018 meteorological file for 41010 (" + server_.url() +
                           "/data/historical/stdmet/41010h2018.txt.gz)\n"),
            std::string::npos)
      << years.err;
  EXPECT_NE(years.err.find("NDBC has no 2019 meteorological file for 41010"), std::string::npos);
  // For r2 the message can add a hint, because the kind exists for another of the years asked for.
  // The meteorological file is missing in both years, so there is nothing to offer for it.
  EXPECT_NE(years.err.find("NDBC has no 2018 r2 file for 41010 (" + server_.url() +
                           "/data/historical/swr2/41010k2018.txt.gz); of the years asked for, it has the r2 files "
                           "of 2019\n"),
            std::string::npos)
      << years.err;
  EXPECT_NE(years.out.find("41010: 9 fetched ("), std::string::npos) << years.out;
  EXPECT_NE(years.out.find("), 0 unchanged, 3 missing on the server, in stations/41010\n"), std::string::npos);
  (void)server_.TakeRequests();

  // Remembered so that the second run can be shown to leave the file alone. Equal contents would
  // not reveal that it had been written again.
  const fs::file_time_type before = fs::last_write_time(run_ / "stations/41010/41010w2019.txt.gz");
  const RunResult again =
      Quellan({"fetch", "ndbc", "41010", "--year", "2018-2019", "-d", "stations", "--base-url", server_.url()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("41010: 0 fetched (0 B), 9 unchanged, 3 missing"), std::string::npos) << again.out;
  const std::vector<ServedRequest> requests = server_.TakeRequests();
  // An unchanged file still costs a request, as does a missing one: 6 kinds for 2 years.
  EXPECT_EQ(requests.size(), 12u);
  // What was sent is the text of the three 404 answers, 10 bytes each, so 30 in all. The 9
  // unchanged files sent no body.
  EXPECT_EQ(BytesSent(requests), static_cast<long>(3 * std::string("not found\n").size()));
  EXPECT_EQ(fs::last_write_time(run_ / "stations/41010/41010w2019.txt.gz"), before);

  // A file changed there is fetched again, alone.
  test::ServeText(site_.work / "root", HistoricalPath("swr2", "k", 2019), "changed");
  const RunResult changed =
      Quellan({"fetch", "ndbc", "41010", "--year", "2019", "-d", "stations", "--base-url", server_.url()});
  ASSERT_EQ(changed.status, 0) << changed.err;
  // One year is 6 files: the changed r2 of 7 bytes, 4 that stayed the same, and the missing
  // meteorological one.
  EXPECT_NE(changed.out.find("41010: 1 fetched (7 B), 4 unchanged, 1 missing"), std::string::npos) << changed.out;
  EXPECT_EQ(ReadText(run_ / "stations/41010/41010k2019.txt.gz"), "changed");
}

// Takes three kinds of fault in turn: a server error that passes, a transfer cut once, and one cut
// each time. The station's folder is removed between them, since files already there would be
// found unchanged and not transferred.
TEST_F(FetchTest, TransientFailuresAreTriedAgainAndACutTransferLeavesNothingThatLooksWhole) {
  const std::string density = RequestPath("swden", "w", 2019);
  // The next two requests for this path get a 503; the third is answered as usual.
  server_.FailNext(density, 503, 2);
  const RunResult retried =
      Quellan({"fetch", "ndbc", "41010", "--year", "2019", "--base-url", server_.url()});
  ASSERT_EQ(retried.status, 0) << retried.err;
  EXPECT_EQ(ReadText(run_ / "41010/41010w2019.txt.gz"), ReadText(Served(density.substr(1))));
  int density_requests = 0;
  for (const ServedRequest& r : server_.TakeRequests()) density_requests += r.path == density ? 1 : 0;
  // Two refusals and one success. Taking the log here also empties it for the next part.
  EXPECT_EQ(density_requests, 3);

  // An answer cut once goes on from where it stopped.
  fs::remove_all(run_ / "41010");
  const std::string alpha2 = RequestPath("swdir2", "i", 2019);
  // The true limits the cut to one answer. The call further down leaves it out, and there the
  // fault lasts.
  server_.CutAfter(alpha2, 1000, true);
  const RunResult resumed = Quellan({"fetch", "ndbc", "41010", "--year", "2019", "--base-url", server_.url()});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(ReadText(run_ / "41010/41010i2019.txt.gz"), ReadText(Served(alpha2.substr(1))));
  std::vector<std::string> alpha2_answers;
  for (const ServedRequest& r : server_.TakeRequests()) {
    // Puts status, bytes sent and the requested range into one text, so that the order of the
    // answers is checked along with their content.
    if (r.path == alpha2) alpha2_answers.push_back(std::to_string(r.status) + " " + std::to_string(r.bytes) + " " + r.range);
  }
  const long size = static_cast<long>(fs::file_size(Served(alpha2.substr(1))));
  // The first request asks for no range, which leaves the space at the end of "200 1000 ". The
  // second starts at byte 1000, the first one not yet received, and gets a 206 with the remaining
  // size - 1000 bytes.
  EXPECT_EQ(alpha2_answers, (std::vector<std::string>{"200 1000 ", "206 " + std::to_string(size - 1000) + " bytes=1000-"}));
  server_.ClearFaults();

  // Every answer of the r1 file stops after 100 bytes: the others still come, the run fails.
  fs::remove_all(run_ / "41010");
  const std::string r1 = RequestPath("swr1", "j", 2019);
  // Each answer now stops after 100 bytes, so going on from where the last one stopped does not
  // finish the file within the tries allowed.
  server_.CutAfter(r1, 100);
  const RunResult cut = Quellan({"fetch", "ndbc", "41010", "--year", "2019", "--base-url", server_.url()});
  // Unlike a file the server does not have, one that could not be fetched whole makes the run
  // fail.
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("quellan: 1 file could not be fetched (" + server_.url() + r1), std::string::npos) << cut.err;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(run_ / "41010")) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order. After sorting, the names that begin with a dot come
  // first.
  std::sort(names.begin(), names.end());
  // Each whole file has a hidden companion ending in .fetched. For r1 there is neither the file
  // nor a companion, nor a partial file under some other name.
  EXPECT_EQ(names, (std::vector<std::string>{".41010d2019.txt.gz.fetched", ".41010i2019.txt.gz.fetched",
                                             ".41010k2019.txt.gz.fetched", ".41010w2019.txt.gz.fetched",
                                             "41010d2019.txt.gz", "41010i2019.txt.gz", "41010k2019.txt.gz",
                                             "41010w2019.txt.gz"}));
  int r1_requests = 0;
  for (const ServedRequest& r : server_.TakeRequests()) r1_requests += r.path == r1 ? 1 : 0;
  // One first request and three more tries, after which the program gives up.
  EXPECT_EQ(r1_requests, 4);
}

// A station or period of the wrong form must be refused from its text alone. The log is read once,
// after all the cases, so a single request from one of them would fail the test.
TEST_F(FetchTest, StationsAreCheckedBeforeAnyRequest) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"fetch", "ndbc", "4101", "--year", "2019"}, "\"4101\" is not an NDBC station"},
      {{"fetch", "ndbc", "41010", "--year", "2019-18"}, "mixes forms"},
      {{"fetch", "ndbc", "41010"}, "--realtime"},
      {{"fetch", "cdip", "28"}, "\"28\" is not a CDIP station (three digits"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // Points the cases at the test's server, so that a request sent in spite of the bad argument
    // would appear in its log.
    args.insert(args.end(), {"--base-url", server_.url()});
    const RunResult run = Quellan(args);
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_TRUE(server_.TakeRequests().empty());
}

// Local imports give the expected files. The same data is then imported three times by address
// through one cache, and just the first import may transfer it.
TEST_F(FetchTest, CdipFilesAndUrlImportsMatchTheLocalImportByteForByte) {
  const RunResult fetched = Quellan({"fetch", "cdip", "028", "--base-url", server_.url()});
  ASSERT_EQ(fetched.status, 0) << fetched.err;
  EXPECT_EQ(ReadText(run_ / "028/028p1_historic.nc"), ReadText(Served(kCdipHistoric)));

  // The local import of the same file, with and without a window.
  CopyInto(run_, Served(kCdipHistoric), "028p1_historic.nc");
  const std::vector<std::string> window = {"--start", "2019020601", "--end", "2019020623"};
  ASSERT_EQ(Quellan({"import", "cdip", "028p1_historic.nc", "-o", "local.txt"}).status, 0);
  std::vector<std::string> local_window = {"import", "cdip", "028p1_historic.nc", "-o", "local_window.txt"};
  local_window.insert(local_window.end(), window.begin(), window.end());
  ASSERT_EQ(Quellan(local_window).status, 0);
  const std::string local = ReadText(run_ / "local.txt");
  // Two empty files would also compare equal, so the reference has to hold something before it is
  // used.
  ASSERT_FALSE(local.empty());
  (void)server_.TakeRequests();

  const std::string url = server_.url() + "/" + kCdipHistoric;
  // Fills the cache. The two imports below name the same folder, which is what lets them do
  // without a transfer.
  const RunResult first = Quellan({"import", "cdip", url, "-o", "http.txt", "--cache", "cache"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(ReadText(run_ / "http.txt"), local);
  // The sum equals the size of the file, so it came once and nothing else was sent.
  EXPECT_EQ(BytesSent(server_.TakeRequests()), static_cast<long>(fs::file_size(Served(kCdipHistoric))));

  // The cache holds the whole file and not the result of an import, so it also serves a window
  // that was not asked for the first time.
  std::vector<std::string> windowed = {"import", "cdip", url, "-o", "http_window.txt", "--cache", "cache"};
  windowed.insert(windowed.end(), window.begin(), window.end());
  const RunResult second = Quellan(windowed);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(ReadText(run_ / "http_window.txt"), ReadText(run_ / "local_window.txt"));
  const RunResult third = Quellan({"import", "cdip", url, "-o", "http_again.txt", "--cache", "cache"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(ReadText(run_ / "http_again.txt"), local);
  EXPECT_NE(third.err.find("unchanged on the server, read from the cache"), std::string::npos) << third.err;
  // The second and third imports asked whether the file changed, and nothing came.
  const std::vector<ServedRequest> cached = server_.TakeRequests();
  // Ends the test if the number is wrong. With an empty log the loop below would check nothing and
  // pass.
  ASSERT_EQ(cached.size(), 2u);
  // 304 is the HTTP answer for a file that has not changed. It carries no body, hence the 0 bytes
  // below.
  for (const ServedRequest& r : cached) EXPECT_EQ(r.status, 304);
  EXPECT_EQ(BytesSent(cached), 0);
}

// Imports the same data set locally and through OPeNDAP, first whole and then by window. The
// results must be equal, and the queries in the log show how much of each variable was asked for.
TEST_F(FetchTest, OpendapReadsOnlyTheWindowsSlice) {
  CopyInto(run_, Served(kCdipHistoric), "028p1_historic.nc");
  const std::string url = server_.url() + "/" + kCdipOpendap;
  const std::vector<std::string> window = {"--start", "2019020601", "--end", "2019020623"};
  for (bool windowed : {false, true}) {
    SCOPED_TRACE(windowed);
    std::vector<std::string> local = {"import", "cdip", "028p1_historic.nc", "-o", "local.txt"};
    std::vector<std::string> remote = {"import", "cdip", url, "-o", "remote.txt"};
    if (windowed) {
      local.insert(local.end(), window.begin(), window.end());
      remote.insert(remote.end(), window.begin(), window.end());
    }
    // The local import is redone on each pass, because both passes write to the same two names.
    ASSERT_EQ(Quellan(local).status, 0);
    (void)server_.TakeRequests();
    const RunResult run = Quellan(remote);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(run_ / "remote.txt"), ReadText(run_ / "local.txt"));

    // Every variable along waveTime but waveTime itself (which places the window)
    // travels as the window's records only: record 3 of 3.
    std::map<std::string, std::string> constraints;
    for (const ServedRequest& r : server_.TakeRequests()) {
      // Looks at the data requests alone, which end in .dods. The length is tested first, because
      // substr would throw if the start lay before the beginning of a shorter path.
      if (r.path.size() > 5 && r.path.substr(r.path.size() - 5) == ".dods") {
        // Splits a query at its first bracket: waveHs[2] gives the name waveHs and the constraint
        // [2]. Without a bracket, find returns npos, so the whole query is the name and the
        // constraint is empty, meaning the whole variable.
        const std::string name = r.query.substr(0, r.query.find('['));
        EXPECT_EQ(constraints.count(name), 0u) << name << " read twice";
        constraints[name] = r.query.substr(name.size());
      }
    }
    EXPECT_EQ(constraints["waveTime"], "");
    for (const char* name : {"waveFlagPrimary", "waveHs", "waveTp", "waveTa", "waveDp"}) {
      // Indices count from 0, so [2] is the third record.
      EXPECT_EQ(constraints[name], windowed ? "[2]" : "") << name;
    }
    for (const char* name : {"waveEnergyDensity", "waveMeanDirection", "waveA1Value", "waveB1Value", "waveA2Value",
                             "waveB2Value", "waveCheckFactor"}) {
      // These variables have a second dimension by frequency. The range 0:63 includes both ends
      // and so covers 64 values.
      EXPECT_EQ(constraints[name], windowed ? "[2][0:63]" : "") << name;
    }
  }
}

// The lines of the first ```LANGUAGE block after the README's heading `section`.
std::vector<std::string> ReadmeBlock(const std::string& section, const std::string& language) {
  // Finds the heading, then the opening fence after it, then the closing fence, each search
  // starting from the previous result. If one is not found the positions mean nothing, but they
  // are not used: the check comes before the substr, and the result is an empty list. Callers test
  // the number of lines.
  const std::string readme = ReadText(QUELLAN_README);
  const std::size_t heading = readme.find("\n## " + section);
  const std::size_t open = readme.find("```" + language + "\n", heading);
  // Skips the three backquotes, the language and the newline: for "sh" that is 2 + 4 = 6
  // characters.
  const std::size_t begin = open + language.size() + 4;
  const std::size_t close = readme.find("```", begin);
  if (heading == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
  return SplitLines(readme.substr(begin, close - begin));
}

std::vector<std::string> Words(const std::string& line) {
  // Splits at white space and knows nothing of quotes, so a command in the README has to do
  // without quoted arguments.
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The files below `folder` but the logs, by their path relative to it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Directories are passed over, so an empty one does not show up in a comparison. Names are
    // kept relative to the folder, which lets two trees in different places be compared.
    if (entry.is_regular_file() && entry.path().extension() != ".log") {
      files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
    }
  }
  return files;
}

TEST_F(FetchTest, TheReadmesFetchAndBatchRunAsWritten) {
  const std::vector<std::string> commands = ReadmeBlock("Batches", "sh");
  const std::vector<std::string> table = ReadmeBlock("Batches", "csv");
  // Two commands, and a table of a header and three rows. These checks also catch a renamed
  // heading, for which ReadmeBlock returns nothing.
  ASSERT_EQ(commands.size(), 2u);
  ASSERT_EQ(table.size(), 4u);
  std::string csv;
  for (const std::string& line : table) csv += line + "\n";
  WriteText(run_ / "stations.csv", csv);
  // The README's lines as they stand: the servers are the test's through the environment.
  setenv("QUELLAN_NDBC_URL", server_.url().c_str(), 1);
  // The child process inherits both variables, so the commands need no extra option for the
  // address. They are removed after the loop, because later tests in this process would inherit
  // them too.
  setenv("QUELLAN_CDIP_URL", server_.url().c_str(), 1);
  // The commands run in their written order and in one folder, so the second finds whatever the
  // first left there.
  for (const std::string& command : commands) {
    std::vector<std::string> words = Words(command);
    ASSERT_EQ(words.front(), "quellan");
    // RunQuellan starts the program itself, so the leading word is dropped and the command, fetch
    // or batch, becomes the first argument.
    words.erase(words.begin());
    const RunResult run = Quellan(words);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
    if (words.front() == "batch") {
      EXPECT_NE(run.out.find("3 rows: 3 done, 0 failed\n"), std::string::npos) << run.out;
    }
  }
  unsetenv("QUELLAN_NDBC_URL");
  unsetenv("QUELLAN_CDIP_URL");
  for (const char* name : {"41010_2019.eng", "41010_2019.swn", "41010_2019.tpar", "41010_2019.html",
                           "44013_realtime.eng", "44013_realtime.html", "028_2019.eng", "028_2019.nc",
                           "028_2019.html"}) {
    // file_size throws for a file that does not exist, so this checks both that the file is there
    // and that it is not empty.
    EXPECT_GT(fs::file_size(run_ / name), 0u) << name;
  }
}

// Runs a table with one row that must fail, then runs the commands printed for the same table in a
// fresh folder. Both ways have to leave the same files with the same contents.
TEST_F(FetchTest, EveryRowRunsWhenOneFailsAndThePrintedCommandsGiveTheSameFiles) {
  const std::string csv =
      "# two stations that the server has, and one it has not\n"
      "source,station,period,fetch,buoy_depth,boundary_depth,orientation,grid,outputs\n"
      "ndbc,41010,2019,yes,870,20,180,42,kelmarin page\n"
      "ndbc,41011,2019,yes,870,20,180,42,kelmarin\n"
      "cdip,028,,yes,,20,0,,full2d+tpar\n";
  const std::vector<std::string> urls = {"--ndbc-url", server_.url(), "--cdip-url", server_.url()};
  WriteText(run_ / "stations.csv", csv);
  std::vector<std::string> batch = {"batch", "stations.csv", "-o", "out", "--jobs", "3"};
  batch.insert(batch.end(), urls.begin(), urls.end());
  const RunResult run = Quellan(batch);
  // One failed row is enough for status 1, though the other two rows are finished.
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = SplitLines(run.out);
  // A heading, one line for each of the three rows, and the total. The rows are expected in the
  // order of the table, even though three jobs may run at once.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1].substr(0, 50), "   3  ndbc    41010                      99      4");
  EXPECT_NE(lines[1].find(" 6  done"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("failed  quellan: NDBC has none of the files asked for of 41011"), std::string::npos)
      << lines[2];
  EXPECT_NE(lines[3].find("  028  "), std::string::npos);
  EXPECT_NE(lines[3].find(" 4  done"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "3 rows: 2 done, 1 failed");
  EXPECT_NE(run.err.find("quellan: 1 of 3 rows of stations.csv failed"), std::string::npos) << run.err;

  // The same rows as printed lines, run one by one in another folder, give the same files.
  TempFolder other;
  WriteText(other / "stations.csv", csv);
  // The list still holds the server addresses and the output folder, so the printed lines use the
  // same servers as the batch did.
  batch.push_back("--print-commands");
  const RunResult printed = RunQuellan(other, "", batch);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::vector<std::string> shell_lines = SplitLines(printed.out);
  // The row for 41011 is printed as well. It is well formed, and its failure shows only when the
  // line is run.
  ASSERT_EQ(shell_lines.size(), 3u);
  for (std::size_t i = 0; i < shell_lines.size(); ++i) {
    std::string line = shell_lines[i];
    // Replaces the placeholder wherever it stands in the line; 8 is its length. The search starts
    // again from the beginning each time and ends because the path put in does not contain the
    // placeholder.
    for (std::size_t at = line.find("<folder>"); at != std::string::npos; at = line.find("<folder>")) {
      line.replace(at, 8, other.work.string());
    }
    EXPECT_EQ(line.rfind("cd " + other.work.string() + " && mkdir -p out && ", 0), 0u) << line;
    // The line is set between single quotes, so it must not contain one itself. Its output goes to
    // the base folder, outside the tree that is compared below.
    const std::string command = "/bin/sh -c '" + line + "' > " + (other.base / "row.out").string() + " 2>&1";
    const int status = std::system(command.c_str());
    // Index 1 is the row for 41011, the one line that must fail here as it did in the batch.
    EXPECT_EQ(status == 0, i != 1) << line << "\n" << ReadText(other.base / "row.out");
  }
  const std::map<std::string, std::string> from_batch = FilesBelow(run_ / "out");
  const std::map<std::string, std::string> from_lines = FilesBelow(other / "out");
  // The 6 files of station 41010 and the 4 of 028, as in the batch's own summary. The failed row
  // adds none, and logs are not counted.
  EXPECT_EQ(from_batch.size(), 10u);
  ASSERT_EQ(from_lines.size(), from_batch.size());
  for (const auto& [name, text] : from_batch) {
    ASSERT_EQ(from_lines.count(name), 1u) << name;
    // Compared inside EXPECT_TRUE, so a difference reports the name of the file without printing
    // both contents.
    EXPECT_TRUE(from_lines.at(name) == text) << name;
  }
}

TEST_F(FetchTest, ATableOutOfItsLayoutIsOneLocatedLine) {
  // The location is the table's name and line: 1 for a fault in the header, 2 for one in the first
  // row. An unknown column is refused just as a missing "source" is.
  const struct {
    std::string csv;
    std::string error;
  } cases[] = {
      {"source,station,depth\n", "quellan: t.csv:1: no column \"depth\""},
      {"station,period\nndbc,41010\n", "quellan: t.csv:1: the header names no column \"source\""},
      {"source,station\nndbc,41010,2019\n", "quellan: t.csv:2: 3 fields, but the header names 2 columns"},
  };
  for (const auto& c : cases) {
    WriteText(run_ / "t.csv", c.csv);
    const RunResult run = Quellan({"batch", "t.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
  }
  // A row that cannot run fails alone, named by its line; the printed commands leave it out.
  WriteText(run_ / "t.csv",
            "source,station,period,outputs\nndbc,41010,2019,page\nndbc,41010,2019,\nndbc,41010,2019,full2d\n");
  const RunResult printed = Quellan({"batch", "t.csv", "--print-commands"});
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(SplitLines(printed.out).size(), 1u) << printed.out;
  EXPECT_NE(printed.err.find("quellan: t.csv:2: a page needs kelmarin, full2d or parameters among the outputs\n"),
            std::string::npos)
      << printed.err;
  // Rows that would write one file: the later does not run.
  EXPECT_NE(printed.err.find("quellan: t.csv:4: writes 41010_2019.arc as the row of line 3 does: give one of them "
                             "a name of its own\n"),
            std::string::npos)
      << printed.err;
  EXPECT_TRUE(server_.TakeRequests().empty());
}

}  // namespace
}  // namespace quellan::e2e
