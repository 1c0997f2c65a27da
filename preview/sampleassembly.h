// The sample model that the preview host shows when it is given no file.
#pragma once

#include <QString>

namespace sampleassembly {

// glTF 2.0, self-contained: a small machine of parts in distinct colours, the node tree
//   "Assembly" -> { "Base", "Motor", "Column", "Arm" -> { "Beam", "Counterweight", "Gear" } }
// with one animation "Operate" (4 s, loops seamlessly): the arm swings 25 degrees
// either way about the column while the gear turns about its own axis. All that
// moves stays above the base plate, so the scene's bounds at any time are those
// at time 0. Answers the path, or an empty text when it could not be written.
QString write(const QString &path);

} // namespace sampleassembly
