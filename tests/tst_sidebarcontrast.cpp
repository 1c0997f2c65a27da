// Every text of the sidebar reads on what the screen shows behind it: a
// contrast of at least 4.5:1 in the preview host's light and dark themes, on
// each of its pages, the Keys page's colours one by one.

#include "contrast.h"
#include "screengrab.h"
#include "shortcut.h"
#include "sidebarwnd.h"
#include "themerows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

SidebarWnd::State shownState()
{
    SidebarWnd::State state;
    state.showAxis = true;
    state.showGrid = true;
    state.hasAnimation = true;
    state.animationIndex = 0;
    state.cameraCount = 2;
    state.upDirection = "+Y";
    return state;
}

// The colour that fills most of the widget's place on screen: what its text stands on.
QColor backgroundOnScreen(QWidget *widget)
{
    return QColor(screenpixels::dominantColour(screenpixels::onScreen(widget)));
}

// The text colours a widget paints in, with what it is called in a failure.
QList<QPair<QString, QColor>> textColours(QWidget *widget)
{
    QList<QPair<QString, QColor>> colours;
    const QString name = widget->objectName();
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->textFormat() == Qt::RichText) {
        const QRegularExpression colour("color:\\s*(#[0-9a-fA-F]{6})");
        for (const QRegularExpressionMatch &match : colour.globalMatch(label->text()))
            colours.append({name + " " + match.captured(1), QColor(match.captured(1))});
        return colours;
    }
    colours.append({name, widget->palette().color(widget->foregroundRole())});
    return colours;
}

bool showsText(QWidget *widget)
{
    if (!widget->isVisible() || !widget->isEnabled() || widget->width() <= 0 || widget->height() <= 0)
        return false;
    if (auto *label = qobject_cast<QLabel *>(widget))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return !button->text().isEmpty();
    return qobject_cast<QComboBox *>(widget) || qobject_cast<QTreeWidget *>(widget);
}

} // namespace

class TestSidebarContrast : public QObject
{
    Q_OBJECT

private slots:
    void everyTextReads_data() { themerows::addRows(); }
    void everyTextReads();
};

void TestSidebarContrast::everyTextReads()
{
    themerows::applyRow();
    shortcut::Map keys;
    SidebarWnd sidebar;
    sidebar.setShortcutMap(&keys);
    sidebar.setAnimationList({"Move"}, 0);
    sidebar.syncControls(shownState());
    sidebar.setSceneHierarchy({{0, -1, "Assembly", true, false}, {1, 0, "Part", true, false}});
    sidebar.resize(sidebar.width(), 900);
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    auto *tabs = sidebar.findChild<QTabWidget *>();
    QVERIFY(tabs);

    QStringList faint;
    int checked = 0;
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QTest::qWait(100);
        for (QWidget *widget : tabs->widget(page)->findChildren<QWidget *>()) {
            if (!showsText(widget))
                continue;
            // A tree's rows stand on its viewport.
            QWidget *ground = qobject_cast<QTreeWidget *>(widget) ? static_cast<QTreeWidget *>(widget)->viewport()
                                                                  : widget;
            const QColor background = backgroundOnScreen(ground);
            for (const auto &[what, colour] : textColours(widget)) {
                ++checked;
                const double ratio = contrast::ratio(colour, background);
                if (ratio < contrast::readable)
                    faint << QString("%1 on page %2: %3 on %4, %5:1")
                                 .arg(what).arg(page).arg(colour.name(), background.name()).arg(ratio, 0, 'f', 2);
            }
        }
    }
    QVERIFY(checked > 30);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join("\n")));
}

QTEST_MAIN(TestSidebarContrast)
#include "tst_sidebarcontrast.moc"
