// The fixed vocabulary of the enumerated engine options that the sidebar offers
// as lists, and the helpers between up-direction texts and camera axes.
#pragma once

#include <QString>
#include <QVector3D>

#include <cstddef>

namespace viewmode {

// One row of a value table: the text shown to the user and the engine's value.
struct Entry
{
    const char *label;
    const char *value;
};

// Row 0 of every table is its fallback. The row order is the combo box order.
extern const Entry antiAliasingModes[4]; // "render.effect.antialiasing.mode"
extern const Entry blendingModes[5];     // "render.effect.blending.mode"
extern const Entry pointSpriteTypes[7];  // "model.point_sprites.type"
extern const Entry skyboxModes[3];       // "render.background.skybox"
extern const Entry coloringModes[3];     // "model.coloring"
extern const Entry backfaceTypes[2];     // "render.backface_type"
extern const Entry upDirections[6];      // "scene.up_direction": +Y, +Z, -Y, -Z, +X, -X

namespace detail {
// Exact, case-sensitive comparison of an ASCII value with a text; null never matches.
bool sameText(const char *ascii, const QString &text);
QString toText(const char *ascii);
} // namespace detail

// Row number of the first row whose value is `value`; 0 when none is.
template <std::size_t N>
int indexOf(const Entry (&table)[N], const QString &value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (detail::sameText(table[i].value, value))
            return int(i);
    }
    return 0;
}

// Value of row `index`; row 0's value when the index is outside the table.
template <std::size_t N>
QString valueAt(const Entry (&table)[N], int index)
{
    static_assert(N > 0, "a value table has at least its fallback row");
    if (index < 0 || std::size_t(index) >= N)
        index = 0;
    return detail::toText(table[index].value);
}

// `value` when it is one of the table's values, otherwise row 0's value.
template <std::size_t N>
QString sanitize(const Entry (&table)[N], const QString &value)
{
    static_assert(N > 0, "a value table has at least its fallback row");
    for (std::size_t i = 0; i < N; ++i) {
        if (detail::sameText(table[i].value, value))
            return value;
    }
    return detail::toText(table[0].value);
}

// The camera axes that belong to one up direction (the camera presets).
struct AxisBasis
{
    QVector3D front; // where the camera looks in the Front preset
    QVector3D right; // the model's right side, where the Right preset looks from
    QVector3D up;    // the world's up axis
};

// Basis of an up-direction text ("+Y", "-Y", "+Z", "-Z", "+X", "-X"); any other
// text, compared exactly, gives the "+Y" basis.
AxisBasis axisBasisFor(const QString &upDirection);

// Whether the files of a suffix (any case) can give their vertices normals
// for the library's normal glyphs; an STL file has facet normals only.
bool mayHaveVertexNormals(const QString &suffix);

// "x", "y" or "z": the component of largest magnitude; ties go to x, then z.
QString axisLetter(const QVector3D &v);

// Up-direction text of the vector's dominant axis (ties as axisLetter), or an
// empty text for a zero vector or one with an infinite or NaN component.
QString directionToString(double x, double y, double z);

} // namespace viewmode
