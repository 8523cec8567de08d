// The archive lines decoded in vectors against the same lines decoded field by
// field: real lines, lines made here and the same lines damaged in every column.
// Where the vector decoding takes a line, every member of the decoded line agrees
// bit for bit; DecodeNdbcLine, whichever way it takes, agrees with the fields'
// way in every member, the error's text included.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "importers/ndbc_import.h"
#include "ndbc/ndbc_decoded_members.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_test_lines.h"
#include "support/files.h"

namespace quellan {
namespace {

using namespace testing_lines;

// Decodes `text` each way into fresh lines and compares them; true when the vector
// decoding took the line.
bool ExpectSameDecoding(const std::string& text) {
  SCOPED_TRACE("line \"" + text + "\"");
  const LineOrigin origin{"buoy.11", 17};
  NdbcDecodedLine by_fields;
  DecodeNdbcLineByFields(origin, text, by_fields);
  NdbcDecodedLine either;
  DecodeNdbcLine(origin, text, either);
  EXPECT_EQ(DecodedMembers(either), DecodedMembers(by_fields));
  NdbcDecodedLine in_vectors;
  const bool taken = DecodeUsualNdbcLine(text, in_vectors);
  if (taken) {
    EXPECT_EQ(DecodedMembers(in_vectors), DecodedMembers(by_fields));
  } else {
    EXPECT_EQ(DecodedMembers(in_vectors), DecodedMembers(NdbcDecodedLine{})) << "written though not taken";
  }
  return taken;
}

bool IsArchiveLine(const std::string& line) {
  return line.size() > 9 && std::string_view("ABIK").find(line[9]) != std::string_view::npos;
}

class NdbcLineDecodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const test::TempFolder folder;
    // The real 41010 archive, as the import writes it.
    NdbcImportJob job;
    for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
      job.inputs.push_back(std::string(QUELLAN_TEST_DATA) + "/ndbc-41010-2019-historical/41010" + kind +
                           "2019part.txt.gz");
    }
    job.output = (folder / "41010.arc").string();
    NoNotices notices;
    (void)ImportNdbc(job, notices);
    lines_ = new std::vector<std::string>(SplitLines(test::ReadText(job.output)));
    // Lines made here: every band count, values up to the widest each field holds.
    const std::string t = Time(99, 12, 31, 23, 30);
    lines_->push_back(HeaderLine(0, t, 999));
    ParameterFields widest{999, 9999, 9999, 99999, 9999, 9999, 999, 999, 0, 9999, 999};
    lines_->push_back(ParameterLine(46035, t, widest));
    for (size_t n = 0; n <= 3; ++n) {
      lines_->push_back(DirectionalLine(46042, t, std::vector<DirectionalBand>(n, {9999, 9999, 0, 3600, 1, 999999})));
    }
    for (size_t n = 0; n <= 5; ++n) {
      lines_->push_back(DensityLine(99999, t, std::vector<DensityBand>(n, {1, 99999999})));
    }
  }
  static void TearDownTestSuite() { delete lines_; }

  void SetUp() override {
    if (!CpuHasAvx512Vbmi() || !Avx512PathsEnabled()) GTEST_SKIP() << "the vector decoding needs AVX-512 with VBMI";
  }

  static std::vector<std::string>* lines_;  // real and made archive lines of every kind
};

std::vector<std::string>* NdbcLineDecodingTest::lines_ = nullptr;

TEST_F(NdbcLineDecodingTest, EveryRealLineIsTakenAndDecodesAsFieldByField) {
  size_t archive_lines = 0;
  size_t taken = 0;
  for (const std::string& line : *lines_) {
    const bool vectors = ExpectSameDecoding(line);
    if (!IsArchiveLine(line)) {
      EXPECT_FALSE(vectors) << line;
      continue;
    }
    ++archive_lines;
    taken += vectors ? 1 : 0;
  }
  EXPECT_GT(archive_lines, 1000u);
  EXPECT_EQ(taken, archive_lines);

  // Switched off, the vectors take nothing.
  SetAvx512PathsAllowed(false);
  NdbcDecodedLine decoded;
  EXPECT_FALSE(DecodeUsualNdbcLine(lines_->back(), decoded));
  SetAvx512PathsAllowed(true);
}

TEST_F(NdbcLineDecodingTest, DamagedLinesDecodeAsFieldByFieldInEveryColumn) {
  std::vector<std::string> archive_lines;
  for (const std::string& line : *lines_) {
    if (IsArchiveLine(line)) archive_lines.push_back(line);
  }
  // Each column of a real line of each kind (the band lines full), and of a short
  // directional line, holding each of these in turn; then the line cut there.
  const std::string marks = "-+ 0123456789:/x.E\t\x80";
  std::vector<std::string> samples;
  for (const char kind : {'A', 'B', 'I', 'K'}) {
    const size_t full = kind == 'I' ? 117 : kind == 'K' ? 119 : 0;
    for (const std::string& line : archive_lines) {
      if (line[9] == kind && (full == 0 || line.size() == full)) {
        samples.push_back(line);
        break;
      }
    }
  }
  samples.push_back(DirectionalLine(46042, Time(95, 1, 1, 0, 0), {{300, 75, 45, 2850, 2830, 3}}));
  ASSERT_EQ(samples.size(), 5u);
  for (const std::string& sample : samples) {
    for (size_t column = 0; column < sample.size() + 2; ++column) {
      for (const char mark : marks) {
        std::string line = sample;
        if (column >= line.size()) line.resize(column + 1, ' ');
        line[column] = mark;
        ExpectSameDecoding(line);
      }
      ExpectSameDecoding(sample.substr(0, column));
    }
  }

  // Real lines with a few random bytes changed (a digit, a blank, a sign, a letter),
  // eight columns of nines, or cut or lengthened.
  std::mt19937 random(24);
  const std::string bytes = "0123456789     -+:/xK\r";
  size_t taken = 0;
  for (int k = 0; k < 20000; ++k) {
    std::string line = archive_lines[random() % archive_lines.size()];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t column = random() % (line.size() + 1);
      switch (random() % 4) {
        case 0:
        case 1:
          if (column < line.size()) line[column] = bytes[random() % bytes.size()];
          break;
        case 2:
          line.replace(column, 8, std::string(8, '9'));
          break;
        default:
          line.resize(random() % 2 == 0 ? column : line.size() + random() % 12, ' ');
          break;
      }
    }
    taken += ExpectSameDecoding(line) ? 1 : 0;
  }
  EXPECT_GT(taken, 1000u);  // the damage left many lines of the usual shape
}

// The vector decoding scales a raw value by a product in double instead of the
// quotient: the same float for every value each band field can hold.
TEST(NdbcLineScalingTest, TheProductInDoubleRoundsAsTheQuotientForEveryRawValue) {
  struct Field {
    float divisor;
    int digits;
  };
  for (const Field field : {Field{10.0f, 4}, Field{100.0f, 4}, Field{1000.0f, 6}, Field{10000.0f, 4},
                            Field{100000.0f, 8}}) {
    const double reciprocal = 1.0 / static_cast<double>(field.divisor);
    int end = 1;
    for (int d = 0; d < field.digits; ++d) end *= 10;
    int differ = 0;
    for (int raw = 0; raw < end; ++raw) {
      const float quotient = static_cast<float>(raw) / field.divisor;
      const float product = static_cast<float>(static_cast<double>(static_cast<float>(raw)) * reciprocal);
      differ += std::bit_cast<std::uint32_t>(quotient) != std::bit_cast<std::uint32_t>(product) ? 1 : 0;
    }
    EXPECT_EQ(differ, 0) << "divisor " << field.divisor;
  }
}

}  // namespace
}  // namespace quellan
