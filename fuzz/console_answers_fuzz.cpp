// The console answer reader over any typed text: the questions of a dialogue
// in turn (a file name, whole numbers, a real, several fields) until the input
// ends. A refused answer goes on to the next question, as a test would see it.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "app/console.h"
#include "core/float_mode.h"
#include "fuzz_input.h"

namespace {

using namespace quellan;

constexpr int kNameWidth = 80;

bool IsAnswerSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }

void CheckFileName(const std::string& name) {
  fuzz::Expect(static_cast<int>(name.size()) <= kNameWidth, "a name is cut at its width");
  fuzz::Expect(name.empty() || (name.front() != ' ' && name.front() != '\t'), "leading blanks dropped");
  fuzz::Expect(name.empty() || name.back() != ' ', "trailing blanks removed");
}

void ParseFields(int count, Console& console) {
  for (const std::string& field : ReadAnswerFields(console, count, "the fields")) {
    fuzz::Expect(!field.empty(), "a field is never empty");
    for (char c : field) fuzz::Expect(!IsAnswerSeparator(c), "a field holds no separator");
    fuzz::UnlessRefused([&] { (void)ParseIntAnswer(field, "a whole number"); });
    fuzz::UnlessRefused([&] { fuzz::Expect(std::isfinite(ParseRealAnswer(field, "a real")), "a real is finite"); });
  }
}

// One question; false once the console input has ended.
bool AskQuestion(int question, Console& console) {
  try {
    switch (question % 5) {
      case 0: CheckFileName(ReadFileName(console, kNameWidth, "the file name")); break;
      case 1: (void)ReadInt(console, "a whole number"); break;
      case 2: fuzz::Expect(std::isfinite(ReadReal(console, "a real")), "a real is finite"); break;
      case 3: {
        std::array<int, 6> values{};
        ReadInts(console, values, "six whole numbers");
        break;
      }
      default: ParseFields(3, console); break;
    }
  } catch (const FatalError&) {
    if (console.in.fail()) return false;  // the end of the input; a refused answer leaves the stream good
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quellan::fuzz::UnlessRefused([&] { (void)ParseIntAnswer(text, "the whole input"); });
  quellan::fuzz::UnlessRefused([&] { (void)ParseRealAnswer(text, "the whole input"); });
  std::istringstream in{std::string(text)};
  std::ostringstream out;
  Console console{in, out};
  for (int question = 0; AskQuestion(question, console); ++question) {
  }
  return 0;
}
