#include "viewmode.h"

#include <algorithm>
#include <iterator>

#include <QLatin1String>

#include <cmath>

namespace viewmode {

const Entry antiAliasingModes[4] = {
    {"Off", "none"},
    {"FXAA", "fxaa"},
    {"SSAA", "ssaa"},
    {"TAA", "taa"},
};

const Entry blendingModes[5] = {
    {"Off", "none"},
    {"DDP", "ddp"},
    {"Sort", "sort"},
    {"Sort (CPU)", "sort_cpu"},
    {"Stochastic", "stochastic"},
};

const Entry pointSpriteTypes[7] = {
    {"Off", "none"},
    {"Sphere", "sphere"},
    {"Gaussian", "gaussian"},
    {"Circle", "circle"},
    {"Stddev", "stddev"},
    {"Bound", "bound"},
    {"Cross", "cross"},
};

const Entry skyboxModes[3] = {
    {"Disabled", "disabled"},
    {"Enabled", "enabled"},
    {"Blurred", "blurred"},
};

const Entry coloringModes[3] = {
    {"Material", "material"},
    {"SciVis", "scivis"},
    {"Direct", "direct"},
};

const Entry backfaceTypes[2] = {
    {"Visible", "visible"},
    {"Hidden", "hidden"},
};

// Not grouped by axis: this is the sidebar's order, and "+Y" is the fallback.
const Entry upDirections[6] = {
    {"+Y", "+Y"},
    {"+Z", "+Z"},
    {"-Y", "-Y"},
    {"-Z", "-Z"},
    {"+X", "+X"},
    {"-X", "-X"},
};

namespace detail {

bool sameText(const char *ascii, const QString &text)
{
    // QString == QLatin1String compares code unit by code unit: no folding, no trimming.
    return ascii && text == QLatin1String(ascii);
}

QString toText(const char *ascii)
{
    return ascii ? QString::fromLatin1(ascii) : QString();
}

} // namespace detail

namespace {

struct BasisRow
{
    const char *up;
    AxisBasis basis;
};

const AxisBasis plusYBasis = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};

// Compared in this order; no match gives plusYBasis.
const BasisRow basisRows[] = {
    {"-Y", {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}},
    {"+Z", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {"-Z", {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
    {"+X", {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}},
    {"-X", {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}},
};

} // namespace

AxisBasis axisBasisFor(const QString &upDirection)
{
    for (const BasisRow &row : basisRows) {
        if (detail::sameText(row.up, upDirection))
            return row.basis;
    }
    return plusYBasis;
}

bool mayHaveVertexNormals(const QString &suffix)
{
    static const char *const facetNormalsOnly[] = {"stl"};
    const QString lower = suffix.toLower();
    return std::none_of(std::begin(facetNormalsOnly), std::end(facetNormalsOnly),
                        [&lower](const char *known) { return detail::sameText(known, lower); });
}

QString axisLetter(const QVector3D &v)
{
    const float a = std::fabs(v.x());
    const float b = std::fabs(v.y());
    const float c = std::fabs(v.z());
    if (a >= b && a >= c)
        return QStringLiteral("x");
    if (c >= a && c >= b)
        return QStringLiteral("z");
    return QStringLiteral("y");
}

QString directionToString(double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return QString();
    if (x == 0.0 && y == 0.0 && z == 0.0)
        return QString();
    const double a = std::fabs(x);
    const double b = std::fabs(y);
    const double c = std::fabs(z);
    if (a >= b && a >= c)
        return x >= 0.0 ? QStringLiteral("+X") : QStringLiteral("-X");
    if (c >= a && c >= b)
        return z >= 0.0 ? QStringLiteral("+Z") : QStringLiteral("-Z");
    return y < 0.0 ? QStringLiteral("-Y") : QStringLiteral("+Y");
}

} // namespace viewmode
