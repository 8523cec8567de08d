// The page of `quellan view` over any bytes: the file read by whichever of the output
// readers its layout calls for, gathered and drawn. It ends with a page or a refusal
// naming the file and the line (a netCDF file, which has no lines, the file alone);
// the page's script data holds no "<" and the page stays within its size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/float_mode.h"
#include "core/notices.h"
#include "formats/boundary_reader.h"
#include "fuzz_input.h"
#include "view/gather.h"
#include "view/page_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quellan;
  const std::string& name = fuzz::WriteScratchFile(data, size);
  const fuzz::Location location = IsNetcdfFile(name) ? fuzz::Location::kFile : fuzz::Location::kLine;
  fuzz::UnlessRefusedAt(name, location, [&] {
    NoNotices notices;
    const PageData page = GatherPage({{name}, name + ".html", {}}, notices);
    const std::string json = PageJson(page);
    fuzz::Expect(json.find('<') == std::string::npos, "no \"<\" in the page's script data");
    const std::string html = RenderPage(page);
    fuzz::Expect(html.size() < kMostPageBytes, "the page within its size");
  });
  return 0;
}
