#include "panestyle.h"

#include "scaling.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace panestyle {

namespace {

const QSize baseContentSize(950, 700);
constexpr int baseButtonSide = 30;
constexpr int iconMargin = 10;
constexpr int iconLogicalSide = 20;

const char sidebarSvgTemplate[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/>"
    "<line x1=\"9\" y1=\"3\" x2=\"9\" y2=\"21\"/>"
    "</svg>";

} // namespace

QSize contentSize(double ratio)
{
    const double r = scaling::effective(ratio);
    return QSize(scaling::scaled(baseContentSize.width(), r), scaling::scaled(baseContentSize.height(), r));
}

int toggleButtonSide(double ratio)
{
    return scaling::scaled(baseButtonSide, scaling::effective(ratio));
}

int toggleIconSide(double ratio)
{
    return toggleButtonSide(ratio) - iconMargin;
}

QString backgroundColorText(const QColor &color)
{
    // QString::arg's own double form: 'g' with its default precision (six digits).
    const auto fraction = [](double value) { return QStringLiteral("%1").arg(value, 0, 'g', -1, QLatin1Char(' ')); };
    return QStringLiteral("%1,%2,%3").arg(fraction(color.redF()), fraction(color.greenF()), fraction(color.blueF()));
}

QString sidebarIconSvg(const QColor &stroke)
{
    return QString::fromLatin1(sidebarSvgTemplate).replace(QLatin1String("currentColor"), stroke.name());
}

QIcon iconFromSvg(const QString &svg, double ratio)
{
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return QIcon();
    const double r = scaling::effective(ratio);
    const int side = scaling::scaledAtLeast(iconLogicalSide, r, 1);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(r);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, iconLogicalSide, iconLogicalSide));
    painter.end();
    return QIcon(pixmap);
}

} // namespace panestyle
