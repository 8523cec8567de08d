#pragma once
// The view command's stage: gathers the files of a job and writes the page.

#include "core/notices.h"
#include "core/output_file.h"
#include "view/gather.h"

namespace quellan {

/// Reads every file of `job` once and writes the page to `job.output`. Notices of the
/// readers go to `notices` and onto the page; a failure to read or write ends the run
/// naming the file (and line); the page is an output of `run`.
void WriteViewPage(const ViewJob& job, NoticeSink& notices, RunOutputs& run);

}  // namespace quellan
