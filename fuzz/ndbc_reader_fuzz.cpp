// The NDBC archive reader over any bytes: every run ends in a kEnd event or a
// located refusal, and every spectrum it hands over fits its arrays.

#include <cstddef>
#include <cstdint>

#include "core/float_mode.h"
#include "fuzz_input.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = quellan::fuzz::WriteScratchFile(data, size);
  for (const NdbcWindow& window : kWindows) {
    quellan::fuzz::UnlessRefusedAt(name, quellan::fuzz::Location::kLine, [&] { ReadAll(name, window); });
  }
  return 0;
}
