// The CDIP gauge reader over any bytes: the depth pass and the full pass end
// normally or with a located refusal, and every block's time stamp can be made.

#include <cstddef>
#include <cstdint>

#include "cdip/cdip_gauge_reader.h"
#include "core/float_mode.h"
#include "fuzz_input.h"

namespace {

using namespace quellan;

void ReadAll(const std::string& name) {
  CdipGaugeReader reader = OpenCdipGaugeReader(name);
  CdipRecord record;
  while (ReadCdipRecord(reader, record)) {
    (void)TimeStampOf(record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = quellan::fuzz::WriteScratchFile(data, size);
  using quellan::fuzz::Location;
  quellan::fuzz::UnlessRefusedAt(name, Location::kLine, [&] { (void)FirstRecordDepth(name); });
  quellan::fuzz::UnlessRefusedAt(name, Location::kLine, [&] { ReadAll(name); });
  return 0;
}
