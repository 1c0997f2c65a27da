// How the preview host scales what it shows: as the host application does, Qt
// does not scale the widgets; the host hands the screen's ratio to the viewer
// (the option record and updateDPR), and the viewer sizes its widgets, fonts
// and pictures by it. Sizes come out scaled once.
#pragma once

class QWidget;

namespace screenscale {

// Before the QApplication: Qt's own widget scaling off. A scale factor asked
// of Qt (QT_SCALE_FACTOR) becomes the screen's logical resolution instead,
// so the host's fonts grow with it and the viewer is handed it as its ratio.
void takeOverFromQt();

// The ratio to hand a viewer shown in `widget`'s window: the screen's logical
// resolution against 96 dots per inch, times the ratio by which Qt scales
// (1 once taken over; a test program may let Qt scale).
double ratioOf(const QWidget *widget);

} // namespace screenscale
