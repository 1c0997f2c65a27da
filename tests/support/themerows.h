// Test functions run once in each theme of the preview host: the rows of
// their data table, and the palette of the row being run.
#pragma once

#include "previewtheme.h"

#include <QApplication>
#include <QtTest>

namespace themerows {

// A "theme" column with a light and a dark row.
inline void addRows()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << int(previewtheme::Light);
    QTest::newRow("dark") << int(previewtheme::Dark);
}

// Gives the application the palette of the row's theme, and returns that theme.
inline previewtheme::Theme applyRow()
{
    QFETCH(int, theme);
    QApplication::setPalette(previewtheme::palette(previewtheme::Theme(theme)));
    return previewtheme::Theme(theme);
}

} // namespace themerows
