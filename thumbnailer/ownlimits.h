// The process that reads and draws a thumbnail puts itself under the guard
// settings' memory limit: an allocation beyond it ends the process with the
// guard's memory status, which its supervisor reports. Its time limit is the
// supervisor's to keep: a thread of its own that woke under the memory
// limit could find no memory to report with.
#pragma once

#include <QtGlobal>

namespace ownlimits {

// Puts this process under `memoryLimitMiB` (0: none). Call once; false when
// the limit cannot be set.
bool limitMemory(qint64 memoryLimitMiB);

} // namespace ownlimits
