// The preview host's two themes: their numbers in the option record and the
// application palettes that go with them.
#pragma once

#include <QPalette>
#include <QString>

namespace previewtheme {

enum Theme { Light = 0, Dark = 1 };

// The palette the host shows a theme with: the style's standard palette for
// Light, with dark colours for Dark.
QPalette palette(Theme theme);

// Dark when the palette's window colour is dark.
Theme themeOf(const QPalette &palette);

// "light" and "dark"; false for any other name.
bool fromName(const QString &name, Theme *theme);

} // namespace previewtheme
