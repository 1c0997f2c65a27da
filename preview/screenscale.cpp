#include "screenscale.h"

#include <QByteArray>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

#include <cmath>

namespace screenscale {

void takeOverFromQt()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (ok && std::isfinite(factor) && factor > 0 && factor != 1 && !qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", QByteArray::number(qRound(96 * factor)));
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

double ratioOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        return 1.0;
    const double ratio = screen->devicePixelRatio() * screen->logicalDotsPerInch() / 96.0;
    return ratio > 0 ? ratio : 1.0;
}

} // namespace screenscale
