#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/text_files.h"
#include "e2e/harness.h"

namespace quellan {
namespace {

TEST(PrintableTest, ControlBytesAndBrokenUtf8AreEscapedLettersStay) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"buoy.txt", "buoy.txt"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J", "\\x1b[2J"},
      {"tab\there", "tab\\x09here"},
      {"del\x7f", "del\\x7f"},
      {"Donn\xC3\xA9" "es.txt", "Donn\xC3\xA9" "es.txt"},  // é, two bytes of UTF-8
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},                 // the euro sign
      {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},                  // U+009B, the C1 control sequence introducer
      {"\xC3", "\\xc3"},                                    // a lead byte cut off
      {"\xC0\xAF", "\\xc0\\xaf"},                           // an overlong "/"
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                  // a surrogate
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF"},                     // a byte-order mark is a character here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Printable(c.text), c.shown);
    EXPECT_EQ(Printable(Printable(c.text)), c.shown);  // escaping twice changes nothing
  }
  EXPECT_EQ(LocatedError(std::string("a\0.txt", 6), 3, "\"\x1b\" is not a number"),
            "a\\x00.txt:3: \"\\x1b\" is not a number");
}

// The lines ReadLine reads from a file holding `text`, each then "|"; "#" for a line too long.
std::string LinesOfFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  InputFile file = OpenInputFile(path.string());
  std::string got;
  std::string line;
  try {
    while (ReadLine(file, line)) got += line + "|";
  } catch (const FatalError&) {
    got += '#';
  }
  return got;
}

// The same with every line after the first taken by TakeRawLines, seven at a
// time, and tidied by RawLineText.
std::string RawLinesOfFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  InputFile file = OpenInputFile(path.string());
  std::string got;
  std::string line;
  try {
    if (!ReadLine(file, line)) return got;
    got += line + "|";
    std::string raw;
    std::uint32_t starts[8];
    for (size_t taken = 7; taken == 7;) {
      raw.clear();
      const long before = file.line_number;
      taken = TakeRawLines(file, 7, raw, starts);
      EXPECT_EQ(file.line_number, before + static_cast<long>(taken));
      for (size_t k = 0; k < taken; ++k) {
        got += std::string(RawLineText(std::string_view(raw).substr(starts[k], starts[k + 1] - starts[k]))) + "|";
      }
    }
  } catch (const FatalError&) {
    got += '#';
  }
  return got;
}

TEST(ReadTextLineTest, LinesAsEditorsWriteThem) {
  struct Case {
    std::string text;
    std::string lines;  // each line read, then "|"; "#" for a line too long
  };
  const std::string longest(kMaxLineLength, 'x');
  const Case cases[] = {
      {"a\nb\n", "a|b|"},
      {"a\r\nb", "a|b|"},                         // CR LF, and a last line without its end
      {"\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b\n", "a|\xEF\xBB\xBF" "b|"},  // the mark only before the first line
      {" \t\r\n\f\n\v \nc\n", "|||c|"},           // whitespace-only lines come back empty
      {"a\n\x1a", "a|"},                          // a DOS end-of-file mark as the last line
      {"a\n\x1a\n", "a|"},
      {"a\n\x1a\nb\n", "a|\x1a|b|"},               // not the last line: a line like any other
      {longest + "\r\n" + longest + "\n", longest + "|" + longest + "|"},
      {longest + "y\n", "#"},
      {longest + "y", "#"},
      {longest + "\r\r\n", "#"},
  };
  const e2e::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 20)));
    std::istringstream in(c.text);
    std::string got;
    std::string line;
    for (bool first = true;; first = false) {
      const LineRead read = ReadTextLine(in, line, first);
      if (read == LineRead::kEnd) break;
      if (read == LineRead::kTooLong) {
        got += '#';
        break;
      }
      got += line + "|";
    }
    EXPECT_TRUE(got == c.lines) << got.substr(0, 40);
    // A file gives the same lines, found a block at a time.
    EXPECT_TRUE(LinesOfFile(folder / "lines.txt", c.text) == c.lines);
    // And taken raw for another thread, after the first line.
    if (!c.text.starts_with("\xEF\xBB\xBF")) {  // the mark is only taken off the first line
      EXPECT_TRUE(RawLinesOfFile(folder / "raw.txt", "first\n" + c.text) == "first|" + c.lines);
    }
  }
}

// Lines across the file's read-ahead blocks, of every length up to the longest,
// come out as ReadTextLine reads them from a stream.
TEST(ReadTextLineTest, FilesReadInBlocksGiveTheLinesOfTheStream) {
  std::mt19937 random(2026);
  std::string text;
  while (text.size() < 700000) {
    const size_t length = random() % 8 == 0 ? random() % (kMaxLineLength + 1) : random() % 120;
    std::string line(length, 'a');
    for (char& c : line) c = " x\t\r\x1a\xEF"[random() % 6];
    text += line + (random() % 5 == 0 ? "\r\n" : "\n");
  }
  std::istringstream in(text);
  std::string expected;
  std::string line;
  for (bool first = true; ReadTextLine(in, line, first) == LineRead::kLine; first = false) expected += line + "|";
  const e2e::TempFolder folder;
  EXPECT_TRUE(LinesOfFile(folder / "lines.txt", text) == expected);
  EXPECT_TRUE(RawLinesOfFile(folder / "raw.txt", text) == expected);
}

}  // namespace
}  // namespace quellan
