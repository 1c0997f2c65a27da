// Sizes, colours and the sidebar icon of the viewer shell, as plain functions
// of the device pixel ratio and the palette colours they depend on. A ratio
// counts as scaling::effective says (not finite or not above 0: 1).
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class QColor;

namespace panestyle {

// The preferred size of the viewer's content: 950 by 700 scaled.
QSize contentSize(double ratio);

// Side of the square sidebar toggle button, and of the icon inside it.
int toggleButtonSide(double ratio);
int toggleIconSide(double ratio);

// "r,g,b" with the colour's components as fractions from 0 to 1, as
// QString::arg writes a double (the engine's background colour).
QString backgroundColorText(const QColor &color);

// The sidebar icon (a framed panel with a divider) drawn in `stroke`.
QString sidebarIconSvg(const QColor &stroke);

// The SVG drawn into a 20 by 20 logical square at `ratio`; a null icon when the
// SVG is not a valid document.
QIcon iconFromSvg(const QString &svg, double ratio);

} // namespace panestyle
