// The NDBC archive reader over any bytes: every run ends in a kEnd event or a
// located refusal, and every spectrum it hands over fits its arrays; every line
// that the vector decoding takes decodes as it does field by field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/float_mode.h"
#include "fuzz_input.h"
#include "ndbc/ndbc_decoded_members.h"
#include "ndbc/ndbc_reader.h"

namespace {

using namespace quellan;

// The whole file, and a run that keeps every third hour of a window that cuts
// into the example's days and stops after 40 lines, so the window, interval
// and line limit paths are taken too.
constexpr NdbcWindow kWindows[] = {
    {},
    {95103100, 95110118, 3, 40},
};

void ReadAll(const std::string& name, const NdbcWindow& window) {
  NoNotices notices;
  NdbcReader reader = StartNdbcReader(OpenInputFile(name), window);
  for (;;) {
    const NdbcEventKind kind = NextNdbcEvent(reader, notices);
    if (kind == NdbcEventKind::kEnd) break;
    if (kind == NdbcEventKind::kSpectrum) {
      fuzz::Expect(reader.spectrum.n >= 1 && reader.spectrum.n <= kNdbcMaxBands, "spectrum band count 1..99");
    }
  }
  fuzz::Expect(reader.end != NdbcRunEnd::kNotYet, "a run that ended says why");
  fuzz::Expect(NextNdbcEvent(reader, notices) == NdbcEventKind::kEnd, "kEnd again after kEnd");
}

// Each line of the input (its ends at every newline) through the vector decoding
// and, where that takes it, field by field: every member agrees.
void CompareDecodings(std::string_view text) {
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    NdbcDecodedLine in_vectors;
    if (DecodeUsualNdbcLine(line, in_vectors)) {
      NdbcDecodedLine by_fields;
      DecodeNdbcLineByFields(LineOrigin{"buoy.11", 1}, line, by_fields);
      fuzz::Expect(DecodedMembers(in_vectors) == DecodedMembers(by_fields),
                   "a line decoded in vectors as field by field");
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CompareDecodings(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& name = quellan::fuzz::WriteScratchFile(data, size);
  for (const NdbcWindow& window : kWindows) {
    quellan::fuzz::UnlessRefusedAt(name, quellan::fuzz::Location::kLine, [&] { ReadAll(name, window); });
  }
  return 0;
}
