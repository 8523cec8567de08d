/*
 * Checks the console helpers by feeding them typed input from a string, then comparing what they
 * return, what they write and how much input they leave. Successive calls on one Scripted object
 * read on from where the last one stopped, so the order of calls in a test matters. Reading the
 * input stream directly after a call shows which lines it took. Wrong or missing answers must end
 * in a fatal error with the given message.
 */
#include "app/console.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/text_files.h"
#include "support/expect_fatal.h"

namespace quellan {
namespace {

struct Scripted {
  explicit Scripted(std::string input) : in(std::move(input)) {}
  std::istringstream in;
  std::ostringstream out;
  // Declared after both streams, because members are built in declaration order and the console is
  // given the other two.
  Console console{in, out};
};

TEST(ConsoleTest, NumbersInFreeFormat) {
  struct Case {
    const char* input;
    int first, second;
    const char* left_over;  // the next line after the answer
  };
  // Blanks, commas, tabs and line ends all separate numbers. Once both are found the rest of that
  // line is dropped, so the next read starts at "next".
  const Case cases[] = {
      {"0 99999999\nnext\n", 0, 99999999, "next"},
      {"0,99999999\nnext\n", 0, 99999999, "next"},
      {"0\n99999999\nnext\n", 0, 99999999, "next"},
      {"\n   \n 0 , 99999999 and more\nnext\n", 0, 99999999, "next"},  // blank lines passed over
      {"+5\t-7 8\nnext\n", 5, -7, "next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Scripted s(c.input);
    int values[2] = {};
    ReadInts(s.console, values, "the time stamps");
    EXPECT_EQ(values[0], c.first);
    EXPECT_EQ(values[1], c.second);
    std::string rest;
    std::getline(s.in, rest);
    EXPECT_EQ(rest, c.left_over);
  }
}

TEST(ConsoleTest, RealsAndMixedAnswers) {
  // The three fields span two lines and "rest" is dropped with the second, so ReadReal starts at
  // 2.5d0, whose d marks an exponent as in Fortran.
  Scripted s("11, .05\n0.02 rest\n  2.5d0\n");
  const auto fields = ReadAnswerFields(s.console, 3, "the grid");
  EXPECT_EQ(ParseIntAnswer(fields[0], "nf"), 11);
  EXPECT_EQ(ParseRealAnswer(fields[1], "ff0"), 0.05f);
  EXPECT_EQ(ParseRealAnswer(fields[2], "delf"), 0.02f);
  EXPECT_EQ(ReadReal(s.console, "x"), 2.5f);
}

TEST(ConsoleTest, AnswersThatAreNotNumbersEndTheProgram) {
  struct Case {
    const char* input;
    bool integer;
    const char* message;
  };
  // Blank lines are not answers to a number prompt, so input of two line ends fails just as empty
  // input does.
  const Case cases[] = {
      {"abc\n", true, "expected a whole number for the menu choice, found \"abc\""},
      {"5.5\n", true, "expected a whole number for the menu choice, found \"5.5\""},
      {"12x\n", false, "expected a number for the menu choice, found \"12x\""},
      {"nan\n", false, "expected a number for the menu choice, found \"nan\""},
      {"", true, "end of console input while waiting for the menu choice"},
      {"\n\n", false, "end of console input while waiting for the menu choice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Scripted s(c.input);
    if (c.integer) {
      EXPECT_FATAL((void)ReadInt(s.console, "the menu choice"), c.message);
    } else {
      EXPECT_FATAL((void)ReadReal(s.console, "the menu choice"), c.message);
    }
  }
}

TEST(ConsoleTest, FileNamesAreCutAtTheWidthAndTrimmed) {
  // The 10 letters past the width are dropped with their line, so the fourth read gets the empty
  // line, which counts as an answer here.
  Scripted s("bound.eng   \n   lead.txt\n" + std::string(40, 'a') + "\n\n");
  EXPECT_EQ(ReadFileName(s.console, 30, "name"), "bound.eng");
  EXPECT_EQ(ReadFileName(s.console, 30, "name"), "lead.txt");
  EXPECT_EQ(ReadFileName(s.console, 30, "name"), std::string(30, 'a'));
  EXPECT_EQ(ReadFileName(s.console, 30, "name"), "");
  EXPECT_FATAL((void)ReadFileName(s.console, 30, "the output name"),
               "end of console input while waiting for the output name");
}

TEST(ConsoleTest, MissingInputFileWritesTwoLinesAndPauses) {
  Scripted s("any text\nnext\n");
  EXPECT_FALSE(InputFileFound(s.console, "no-such-file.txt"));
  EXPECT_EQ(s.out.str(), " File 'no-such-file.txt' is not found.\n Press any key to start over.\n");
  std::string rest;
  std::getline(s.in, rest);
  EXPECT_EQ(rest, "next");

  const auto path = std::filesystem::temp_directory_path() / "quellan-console-test.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // looked up.
  std::ofstream(path) << "x\n";
  Scripted found("");
  EXPECT_TRUE(InputFileFound(found.console, path.string()));
  EXPECT_EQ(found.out.str(), "");
  std::filesystem::remove(path);
}

TEST(ConsoleTest, LinesAndMessages) {
  Scripted s("");
  WriteLine(s.console, "     (i.e., 33");
  WriteEmptyLine(s.console);
  ShowMessage(s.console, {"one   ", "two"});
  WriteNameLine(s.console, 5, "a.out", 8);
  WriteLineWithNumber(s.console, "ending wave parameter time stamp = ", 95010100LL);
  WriteLineWithNumber(s.console, "CDIP buoy location depth (m) =", 42.5f);
  // A number follows its label after one blank, whether or not the label already ends in one.
  EXPECT_EQ(s.out.str(),
            "      (i.e., 33\n\n one\n two\n     a.out   \n"
            " ending wave parameter time stamp = 95010100\n CDIP buoy location depth (m) = 42.5\n");
}

}  // namespace
}  // namespace quellan
