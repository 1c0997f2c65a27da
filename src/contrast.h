// How well a text colour reads on a background: the contrast ratio of web
// accessibility rules, and a colour brought to the ratio that reads.
#pragma once

#include <QColor>

namespace contrast {

// What text needs against its background to be read with ease.
constexpr double readable = 4.5;

// The contrast ratio of two colours (1 to 21), either order.
double ratio(const QColor &a, const QColor &b);

// `colour` itself when it reads on `background`; otherwise `colour` moved
// towards black or white (whichever stands further from the background) just
// as far as it takes to read.
QColor readableOn(const QColor &colour, const QColor &background);

} // namespace contrast
