// Where the module that compiles this file in lives.
#pragma once

#include <QString>

namespace skimo {

// Absolute folder (forward slashes) of this module's own file, or an empty
// string after a debug line naming the system error.
QString getDLLPath();

} // namespace skimo
