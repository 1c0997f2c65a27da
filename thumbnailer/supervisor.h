// The thumbnailer as a file manager runs it: it runs a process of its own
// (renderchild.h) to read and draw the file, so that a reader's crash, a
// time-out or the memory limit ends only that process. It keeps the time
// limit, reports every refusal with its reason (exit status 1), writes the
// image into the client's output file in place, and removes everything the
// reading left, also when that process was killed.
#pragma once

#include "thumbnailargs.h"

namespace supervisor {

// The program's exit status.
int run(const ThumbnailArgs &args);

} // namespace supervisor
