// The Keys page of the sidebar as HTML: the mouse bindings, then the keyboard
// bindings by shortcut group, sized by a scale factor and coloured from a
// palette; and the measurements that size the label holding it.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace shortcut {
class Map;
}

namespace keyspage {

// Pixel sizes of the page for one scale factor.
struct Sizes
{
    int font = 12;               // introduction, section titles and keys
    int descriptionFont = 13;    // binding descriptions
    int bindingSpacer = 10;      // empty row after each binding
    int descriptionPadding = 1;  // above each description
    int gap = 8;                 // below the introduction and after the mouse section
};

// Colours as "#rrggbb" texts.
struct Colours
{
    QString text;        // descriptions
    QString link;        // keys
    QString placeholder; // section titles
    QString mid;         // introduction
};

struct Binding
{
    QString key;
    QString description;
};

struct Section
{
    QString title;
    QList<Binding> bindings;
};

Sizes sizesFor(double scale);

// The keyboard sections in shortcut group order, each listing its bound actions
// in action order with the key texts of `map` (the default keys without a map).
// The Viewer section also lists the copy operation under `copyKeyText`. Groups
// without any row are left out.
QList<Section> keyboardSections(const shortcut::Map *map, const QString &copyKeyText);

// The whole page: introduction, mouse section, then `keyboard`. Texts are escaped.
QString html(const Sizes &sizes, const Colours &colours, const QList<Section> &keyboard);

// Text width for a keys label that cannot be measured itself (hidden or without
// width): the sidebar's minimum width, else its width, else 240 scaled, less the
// scroll bar and the margins, and at least 1.
int fallbackTextWidth(int sidebarMinimumWidth, int sidebarWidth, double scale, int scrollBarWidth,
                      int horizontalMargins);

// Height of `html` laid out at `width` with `font` as default, rounded up.
int documentHeight(const QString &html, const QFont &font, int width);

// documentHeight that remembers its recent answers, for every sidebar of the
// process: laying out the page takes milliseconds, the sidebar asks again with
// the same text, font and width several times while a viewer is set up, and
// each new viewer's sidebar asks the same questions as the one before.
class HeightMemo
{
public:
    int height(const QString &html, const QFont &font, int width);
    // How many times this memo laid the page out.
    int layouts() const { return m_layouts; }
    // Forgets the answers of every memo, as a new process would start.
    static void forgetAll();

private:
    int m_layouts = 0;
};

} // namespace keyspage
