/*
 * Builds the whole page in memory, then writes it as one string.
 */
#include "view/view_page.h"

#include "core/text_files.h"
#include "view/page_writer.h"

namespace quellan {

void WriteViewPage(const ViewJob& job, NoticeSink& notices, RunOutputs& run) {
  const PageData page = GatherPage(job, notices);
  const std::string html = RenderPage(page);
  // A failed read ends the run before this output is created.
  OutputFile file = CreateOutputFile(job.output, run);
  WriteLine(file, html);
  CloseOutputFile(file);
}

}  // namespace quellan
