#include "keyspage.h"

#include "scaling.h"
#include "shortcut.h"

#include <QKeySequence>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace keyspage {

namespace {

struct MouseBinding
{
    const char *key;
    const char *description;
};

// What the view does with the pointer; only described here.
constexpr MouseBinding mouseBindings[] = {
    {"Left Button Drag", "Rotate camera"},
    {"Shift + Left Button Drag", "Fine rotation"},
    {"Ctrl + Left Button Drag", "Roll camera around view axis"},
    {"Right Button Drag", "Pan camera"},
    {"Shift + Right Button Drag", "Fine panning"},
    {"Mouse Wheel Scroll", "Zoom in or out"},
    {"Shift + Mouse Wheel Scroll", "Fine zoom"},
    {"Double Click Left Button", "Reset camera to default view"},
};

constexpr shortcut::Group groupOrder[] = {shortcut::Viewer, shortcut::Camera, shortcut::Display,
                                          shortcut::Render, shortcut::Animation};

const char pageOpen[] = "<div style='line-height:1.2'>";
const char introductionOpen[] = "<div style='margin-bottom:%1px; font-size:%2px; color:%3;'>";
const char introductionText[] = "Practical shortcuts for quick navigation and display control. "
                                "Keyboard bindings come from solidpane.ini.";
const char close[] = "</div>";
const char sectionHead[] =
    "<div style='margin-top:2px; margin-bottom:4px;'><span style='font-size:%1px; "
    "letter-spacing:0.08em; text-transform:uppercase; color:%3;'>%2</span></div>"
    "<table cellspacing='0' cellpadding='0' width='100%'>";
const char binding[] =
    "<tr><td style='font-family:Consolas, \"Cascadia Mono\", monospace; font-size:%1px; "
    "color:%7;'>%2</td></tr><tr><td style='padding-top:%3px; font-size:%4px; color:%8;'>%5</td>"
    "</tr><tr><td height='%6'></td></tr>";
const char sectionClose[] = "</table>";
const char spacer[] = "<div style='height:%1px'></div>";
const char lineBreak[] = "<br/>";

QString number(int value)
{
    return QString::number(value);
}

// One pass over all placeholders, so that an argument that itself reads like a
// placeholder ("%2" as a key text) is not substituted again.
QString section(const Sizes &sizes, const Colours &colours, const Section &content)
{
    QString out = QString::fromLatin1(sectionHead)
                      .arg(number(sizes.font), content.title.toHtmlEscaped(), colours.placeholder);
    for (const Binding &row : content.bindings) {
        out += QString::fromLatin1(binding).arg(
            number(sizes.font), row.key.toHtmlEscaped(), number(sizes.descriptionPadding),
            number(sizes.descriptionFont), row.description.toHtmlEscaped(), number(sizes.bindingSpacer),
            colours.link, colours.text);
    }
    return out + QLatin1String(sectionClose);
}

} // namespace

Sizes sizesFor(double scale)
{
    Sizes sizes;
    sizes.font = scaling::scaled(12, scale);
    sizes.descriptionFont = scaling::scaled(13, scale);
    sizes.bindingSpacer = scaling::scaledAtLeast(10, scale, 10);
    sizes.descriptionPadding = scaling::scaledAtLeast(1, scale, 1);
    sizes.gap = scaling::scaledAtLeast(8, scale, 8);
    return sizes;
}

QList<Section> keyboardSections(const shortcut::Map *map, const QString &copyKeyText)
{
    QList<Section> sections;
    for (const shortcut::Group group : groupOrder) {
        Section content{shortcut::groupTitle(group), {}};
        for (int i = 0; i < shortcut::Count; ++i) {
            const auto action = shortcut::Action(i);
            if (shortcut::group(action) != group)
                continue;
            const QString key = map ? map->text(action)
                                    : shortcut::defaultSequence(action).toString(QKeySequence::NativeText);
            if (!key.isEmpty())
                content.bindings.append({key, shortcut::title(action)});
        }
        // Copying the view is the host's own command, listed with the viewer's keys.
        if (group == shortcut::Viewer)
            content.bindings.append({copyKeyText, QStringLiteral("Copy current view")});
        if (!content.bindings.isEmpty())
            sections.append(content);
    }
    return sections;
}

QString html(const Sizes &sizes, const Colours &colours, const QList<Section> &keyboard)
{
    QString out = QLatin1String(pageOpen);
    out += QString::fromLatin1(introductionOpen).arg(number(sizes.gap), number(sizes.font), colours.mid);
    out += QLatin1String(introductionText);
    out += QLatin1String(close);

    Section mouse{QStringLiteral("Mouse"), {}};
    for (const MouseBinding &row : mouseBindings)
        mouse.bindings.append({QLatin1String(row.key), QLatin1String(row.description)});
    out += section(sizes, colours, mouse);
    out += QString::fromLatin1(spacer).arg(number(sizes.gap));
    out += QLatin1String(lineBreak);

    for (const Section &content : keyboard) {
        out += section(sizes, colours, content);
        out += QLatin1String(lineBreak);
    }
    return out + QLatin1String(close);
}

int fallbackTextWidth(int sidebarMinimumWidth, int sidebarWidth, double scale, int scrollBarWidth,
                      int horizontalMargins)
{
    int width = sidebarMinimumWidth;
    if (width < 1)
        width = sidebarWidth;
    if (width < 1)
        width = scaling::scaled(240, scale);
    if (scrollBarWidth > 0)
        width -= scrollBarWidth;
    width -= horizontalMargins;
    return std::max(1, width);
}

int documentHeight(const QString &html, const QFont &font, int width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(html);
    document.setTextWidth(width);
    return int(std::ceil(document.size().height()));
}

namespace {

// The font by its key: no font object outlives the application in here.
struct Answer
{
    QString html;
    QString font;
    int width;
    int height;
};

// Most recent first. A viewer asks with two or three widths; a few more
// cover the sidebars of a host that shows several themes or scales.
std::vector<Answer> &answers()
{
    static std::vector<Answer> recent;
    return recent;
}
constexpr size_t answersKept = 8;

} // namespace

int HeightMemo::height(const QString &html, const QFont &font, int width)
{
    std::vector<Answer> &recent = answers();
    const QString fontKey = font.key();
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const Answer &answer) {
        return answer.width == width && answer.font == fontKey && answer.html == html;
    });
    if (found != recent.end()) {
        std::rotate(recent.begin(), found, found + 1);
        return recent.front().height;
    }
    ++m_layouts;
    recent.insert(recent.begin(), Answer{html, fontKey, width, documentHeight(html, font, width)});
    if (recent.size() > answersKept)
        recent.pop_back();
    return recent.front().height;
}

void HeightMemo::forgetAll()
{
    answers().clear();
}

} // namespace keyspage
