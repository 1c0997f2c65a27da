/*
 * Maps the two themes to names and palettes and back. palette starts from the style's colours and
 * lays the dark table over them; themeOf goes the other way by lightness alone, so it also judges
 * palettes not made here. A QApplication must exist before palette is called.
 */
#include "previewtheme.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

namespace previewtheme {

namespace {

struct Named
{
    const char *name;
    Theme theme;
};

const Named themeNames[] = {{"light", Light}, {"dark", Dark}};

struct Role
{
    QPalette::ColorRole role;
    QRgb colour;
};

// Roles not listed keep the style's standard colour. The values carry no alpha, and QColor makes
// them opaque.
const Role darkRoles[] = {
    {QPalette::Window, 0x2d2d30},        {QPalette::WindowText, 0xe6e6e6}, {QPalette::Base, 0x1e1e1e},
    {QPalette::AlternateBase, 0x2d2d30}, {QPalette::ToolTipBase, 0x3c3c3c}, {QPalette::ToolTipText, 0xe6e6e6},
    {QPalette::Text, 0xe6e6e6},          {QPalette::Button, 0x3c3c3f},     {QPalette::ButtonText, 0xe6e6e6},
    {QPalette::BrightText, 0xff5050},    {QPalette::Highlight, 0x2f65ca},  {QPalette::HighlightedText, 0xffffff},
    {QPalette::Link, 0x6fa8ff},          {QPalette::PlaceholderText, 0x8c8c8c},
};

} // namespace

QPalette palette(Theme theme)
{
    QPalette result = QApplication::style()->standardPalette();
    if (theme == Dark) {
        for (const Role &entry : darkRoles)
            result.setColor(entry.role, QColor(entry.colour));
    }
    return result;
}

Theme themeOf(const QPalette &palette)
{
    // The dark window colour 0x2d2d30 has lightness 46, well under the middle.
    return palette.color(QPalette::Window).lightness() < 128 ? Dark : Light;
}

bool fromName(const QString &name, Theme *theme)
{
    // Matches exactly, so "Dark" is refused and the theme stays untouched.
    for (const Named &entry : themeNames) {
        if (name == QLatin1String(entry.name)) {
            *theme = entry.theme;
            return true;
        }
    }
    return false;
}

} // namespace previewtheme
