// The process that reads and draws one thumbnail, run by the supervising
// thumbnailer (supervisor.h) with --render-into: it reads the file once under
// the memory limit, renders it headless and writes the PNG into that file.
// It ends with 0 when the image is there, 1 after saying why it is not, or
// the guard's memory status when the limit struck.
#pragma once

#include "thumbnailargs.h"

namespace renderchild {

// `args.pluginFolder` is the plugin's folder, found by the supervisor.
int run(const ThumbnailArgs &args);

} // namespace renderchild
