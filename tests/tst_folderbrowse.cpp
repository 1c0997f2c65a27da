// Stepping through a folder in the preview host: the natural order, the
// files it leaves out, names that are not UTF-8, the step arithmetic, keys
// and titles as plain functions; then the window stepping through key events
// and drops with viewers of this test's own, a big folder listed, and with
// the real plugin file a step made while a big file is still being read.

#include "bytenamed.h"
#include "bytenames.h"
#include "fixtures.h"
#include "folderbrowse.h"
#include "folderopens.h"
#include "framecapture.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "host/viewoptions.h"
#include "pluginfile.h"
#include "previewbrowser.h"
#include "previewwindow.h"
#include "stubfactory.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(folderbrowse::Step)

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// A viewer that loads at once, with a child that takes the keyboard focus
// and leaves every key to its parents, as the plugin's 3D view leaves the
// step keys.
class QuickViewer : public ViewerBase
{
public:
    QWidget *view = new QWidget(this);

    QuickViewer() { view->setFocusPolicy(Qt::StrongFocus); }
    QString name() const override { return "quick"; }
    QSize getContentSize() const override { return QSize(320, 240); }
    QString path() const { return options() ? options()->path() : QString(); }

protected:
    void loadImpl(QBoxLayout *contentLayout, QHBoxLayout *) override
    {
        contentLayout->addWidget(view);
        emit sigCommand(LoadState, LoadSucceeded);
    }
};

using QuickFactory = StubFactory<QuickViewer>;

// Runs `open` (a call of the browser's, a drop on its window) and waits until
// the browser says how it ended: whether it shows a new file.
template <typename Open> bool openedBy(PreviewBrowser &browser, Open open)
{
    QSignalSpy opened(&browser, &PreviewBrowser::opened);
    open();
    if (opened.isEmpty() && !opened.wait(30000))
        return false;
    return opened.size() == 1 && opened.first().first().toBool();
}

bool openAndWait(PreviewBrowser &browser, const QString &fileOrFolder)
{
    return openedBy(browser, [&] { browser.open(fileOrFolder); });
}

// A window with a browser over this test's viewers, and what it printed.
struct Browsing
{
    PreviewWindow window;
    QuickFactory factory;
    QString out, err;
    QTextStream outStream{&out}, errStream{&err};
    PreviewBrowser browser;

    explicit Browsing(const PluginFile &plugin)
        : browser(window, factory, plugin, PreviewBrowser::Start{previewtheme::Light, 1.0, {}, QSize(400, 300)},
                  outStream, errStream)
    {
    }
    QuickViewer *viewer() const { return factory.made.isEmpty() ? nullptr : factory.made.last().data(); }
    bool open(const QString &fileOrFolder) { return openAndWait(browser, fileOrFolder); }
    // A key pressed in the viewer's focused view, as a user presses it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(viewer()->view, Qt::Key(key), modifiers);
    }
};

void dropOn(QWidget *window, const QUrl &url)
{
    QMimeData data;
    data.setUrls({url});
    const QPoint centre = window->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

void dropOn(QWidget *window, const QString &path)
{
    dropOn(window, QUrl::fromLocalFile(path));
}

// What a file holds, read by the path the host hands on.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// Counts the paint events of a widget.
class PaintCount : public QObject
{
public:
    int paints = 0;
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestFolderBrowse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt's removal of the folder cannot name the byte-named files.
    void cleanupTestCase() { QVERIFY(bytenamed::removeTree(m_dir.path())); }

    void naturalOrder_data();
    void naturalOrder();
    void naturalOrderIsTransitive_data();
    void naturalOrderIsTransitive();
    void previewableFilesOfAFolder();
    void listingOfAFileOrAFolder_data();
    void listingOfAFileOrAFolder();
    void stepsStopAtTheEnds_data();
    void stepsStopAtTheEnds();
    void stepKeys_data();
    void stepKeys();
    void titleShowsThePlace();
    void byteNamedFilesOfAFolder();
    void byteNamedPathsOpen_data();
    void byteNamedPathsOpen();

    void keysStepThroughTheFolder();
    void stepsBeforeTheViewerIsReplacedLandOnOneFile();
    void droppedFilesAndFolders();
    void openRunsNoEventsAndShowsWhenListed();
    void aLaterOpenOvertakesOneStillListing();
    void droppedByteNamedFile();
    void bigFolderIsListedOnceWhileTheWindowPaints();
    void stepDuringALoadMovesOnAtOnce();

private:
    QString file(const QString &name) const { return m_dir.filePath("models/" + name); }
    // A file at `path` (below the test's folder) that holds its own path.
    QByteArray writeSelfNamed(const QByteArray &path) const;

    QTemporaryDir m_dir;
    PluginFile m_plugin{SOLIDPANE_PLUGIN};
    QStringList m_order; // the folder's previewable files, as expected
    // Names that are not all UTF-8, in their folder's order: three that Qt's
    // text shows alike ("a\uFFFD.stl"; the UTF-8 one is that text), an
    // invalid sequence and a plain name.
    const QList<QByteArray> m_byteNames{"a\xef\xbf\xbd.stl", "a\xfe.stl", "a\xff.stl", "b\xc3\x28.stl", "c.stl"};
    QByteArray m_byteFolder;
};

QByteArray TestFolderBrowse::writeSelfNamed(const QByteArray &path) const
{
    const QByteArray full = QFile::encodeName(m_dir.path()) + '/' + path;
    const QString plain = m_dir.filePath("plain");
    if (!bytenamed::makeFolder(full.left(full.lastIndexOf('/'))) || fixtures::writeBytes(plain, full).isEmpty())
        return QByteArray();
    return bytenamed::renamedTo(plain, full);
}

void TestFolderBrowse::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_plugin.readMetadata(&error), qPrintable(error));
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("models/sub.stl") && dir.mkpath("empty") && dir.mkpath("text"));
    // Previewable, written out of order.
    for (const char *name : {"part10.stl", "UPPER.STL", "part2.stl", "Part1.obj", "a.gltf"})
        QVERIFY(!fixtures::writeAsciiStlCube(file(name)).isEmpty());
    QVERIFY(QFile::link(file("a.gltf"), file("link.ply")));
    // Left out: text, no extension, another extension after the format's,
    // hidden, a link to nothing, and the folder "sub.stl".
    QVERIFY(!fixtures::writeBytes(file("notes.txt"), "text\n").isEmpty());
    QVERIFY(!fixtures::writeBytes(file("README"), "text\n").isEmpty());
    QVERIFY(!fixtures::writeAsciiStlCube(file("model.stl.bak")).isEmpty());
    QVERIFY(!fixtures::writeAsciiStlCube(file(".hidden.stl")).isEmpty());
    QVERIFY(QFile::link(file("gone.stl.target"), file("gone.stl")));
    QVERIFY(!fixtures::writeBytes(m_dir.filePath("text/notes.txt"), "text\n").isEmpty());
    for (const char *name : {"a.gltf", "link.ply", "Part1.obj", "part2.stl", "part10.stl", "UPPER.STL"})
        m_order << file(name);
    for (const QByteArray &name : m_byteNames)
        QVERIFY(!writeSelfNamed("bytes/" + name).isEmpty());
    m_byteFolder = QFile::encodeName(m_dir.path()) + "/bytes";
}

void TestFolderBrowse::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("numbers by value") << "part2.stl" << "part10.stl" << -1;
    QTest::newRow("without case") << "Part1.obj" << "part2.stl" << -1;
    QTest::newRow("letters without case") << "a.stl" << "B.stl" << -1;
    QTest::newRow("the dot before a digit") << "file.stl" << "file2.stl" << -1;
    QTest::newRow("version numbers") << "v1.9.stl" << "v1.10.stl" << -1;
    QTest::newRow("numbers longer than 64 bits") << "99.stl" << "123456789012345678901234567890.stl" << -1;
    QTest::newRow("leading zeros, then a fixed order") << "007.stl" << "7.stl" << -1;
    QTest::newRow("only the case differs: a fixed order") << "A.stl" << "a.stl" << -1;
    QTest::newRow("a prefix first") << "part" << "part.stl" << -1;
    QTest::newRow("the same name") << "m.stl" << "m.stl" << 0;
}

void TestFolderBrowse::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(sign(folderbrowse::naturalCompare(a, b)), order);
    QCOMPARE(sign(folderbrowse::naturalCompare(b, a)), -order);
}

void TestFolderBrowse::naturalOrderIsTransitive_data()
{
    QTest::addColumn<QString>("locale");
    // Czech sorts "ch" after "h", Danish "aa" as "å" after "z": names whose
    // letters, digits and punctuation meet across those rules.
    for (const char *locale : {"cs_CZ", "da_DK", "en_US"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestFolderBrowse::naturalOrderIsTransitive()
{
    QFETCH(QString, locale);
    const QStringList names{"Haae", "ch-Aa", "h", "chaa", "HC10", "Aa", "z0", "zcé", "x0", "ř0", "x_žr",
                            "part2.stl", "part10.stl", "file.stl", "file2.stl", "Åse"};
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    QStringList broken;
    for (const QString &a : names) {
        for (const QString &b : names) {
            if (sign(folderbrowse::naturalCompare(a, b)) != -sign(folderbrowse::naturalCompare(b, a)))
                broken << QStringLiteral("%1 <> %2").arg(a, b);
            if (folderbrowse::naturalCompare(a, b) >= 0)
                continue;
            for (const QString &c : names) {
                if (folderbrowse::naturalCompare(b, c) < 0 && folderbrowse::naturalCompare(a, c) >= 0)
                    broken << QStringLiteral("%1 < %2 < %3").arg(a, b, c);
            }
        }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(", ")));
    // Numbers still by value, and the dot before a digit, in every locale.
    QVERIFY(folderbrowse::naturalCompare("part2.stl", "part10.stl") < 0);
    QVERIFY(folderbrowse::naturalCompare("file.stl", "file2.stl") < 0);
}

void TestFolderBrowse::previewableFilesOfAFolder()
{
    QCOMPARE(folderbrowse::previewableFiles(m_dir.filePath("models"), m_plugin.formats()), m_order);
    QVERIFY(folderbrowse::previewableFiles(m_dir.filePath("text"), m_plugin.formats()).isEmpty());
    QVERIFY(folderbrowse::previewableFiles(m_dir.filePath("missing"), m_plugin.formats()).isEmpty());
}

void TestFolderBrowse::listingOfAFileOrAFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::newRow("a folder: its first file") << m_dir.filePath("models") << 0 << 6;
    QTest::newRow("a file: its place in its folder") << file("part2.stl") << 3 << 6;
    QTest::newRow("a hidden file: put in its place") << file(".hidden.stl") << 0 << 7;
    QTest::newRow("a folder without models") << m_dir.filePath("text") << -1 << 0;
    QTest::newRow("an empty folder") << m_dir.filePath("empty") << -1 << 0;
}

void TestFolderBrowse::listingOfAFileOrAFolder()
{
    QFETCH(QString, path);
    QFETCH(int, index);
    QFETCH(int, count);
    const folderbrowse::Listing listing = folderbrowse::listingFor(path, m_plugin.formats());
    QCOMPARE(listing.index, index);
    QCOMPARE(listing.files.size(), count);
    if (index >= 0 && QFileInfo(path).isFile())
        QCOMPARE(listing.files[index], QFileInfo(path).absoluteFilePath());
}

void TestFolderBrowse::stepsStopAtTheEnds_data()
{
    using folderbrowse::Step;
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("landing");
    QTest::newRow("next") << 0 << 3 << Step::Next << 1;
    QTest::newRow("next at the end") << 2 << 3 << Step::Next << 2;
    QTest::newRow("previous") << 2 << 3 << Step::Previous << 1;
    QTest::newRow("previous at the start") << 0 << 3 << Step::Previous << 0;
    QTest::newRow("first") << 2 << 3 << Step::First << 0;
    QTest::newRow("last") << 0 << 3 << Step::Last << 2;
    QTest::newRow("one file") << 0 << 1 << Step::Next << 0;
    QTest::newRow("no files") << -1 << 0 << Step::Last << -1;
}

void TestFolderBrowse::stepsStopAtTheEnds()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(folderbrowse::Step, step);
    QFETCH(int, landing);
    QCOMPARE(folderbrowse::stepped(index, count, step), landing);
}

void TestFolderBrowse::stepKeys_data()
{
    using folderbrowse::Step;
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step"); // -1: not a step
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << int(Step::Next);
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << int(Step::Next);
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << int(Step::Previous);
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << int(Step::Previous);
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << int(Step::First);
    QTest::newRow("End") << int(Qt::Key_End) << 0 << int(Step::Last);
    QTest::newRow("keypad Page Down") << int(Qt::Key_PageDown) << int(Qt::KeypadModifier) << int(Step::Next);
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << -1;
    QTest::newRow("Shift+Page Down") << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << -1;
}

void TestFolderBrowse::stepKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);
    const std::optional<folderbrowse::Step> found =
        folderbrowse::stepForKey(key, Qt::KeyboardModifiers(QFlag(modifiers)));
    QCOMPARE(found ? int(*found) : -1, step);
}

void TestFolderBrowse::titleShowsThePlace()
{
    QCOMPARE(folderbrowse::windowTitle("/models/part2.stl", 2, 42), QString("part2.stl (3 / 42) - solidpane-preview"));
    QCOMPARE(folderbrowse::windowTitle(QString(), -1, 0), QString("solidpane-preview"));
}

void TestFolderBrowse::byteNamedFilesOfAFolder()
{
    const QStringList files = folderbrowse::previewableFiles(QFile::decodeName(m_byteFolder), m_plugin.formats());
    QCOMPARE(files.size(), m_byteNames.size());
    for (int i = 0; i < files.size(); ++i) {
        // Each path opens its own file, shows its readable name in the title,
        // and is printed as the user's path.
        const QByteArray path = m_byteFolder + '/' + m_byteNames[i];
        QCOMPARE(contentOf(files[i]), path);
        QCOMPARE(QFileInfo(files[i]).fileName(), QFile::decodeName(m_byteNames[i]));
        QCOMPARE(bytenames::shown(files[i]), QFile::decodeName(path));
    }
    // The links lie in a folder of the user's alone.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(!bytenames::linkFolder().isEmpty());
    QCOMPARE(QFileInfo(bytenames::linkFolder()).permissions() & others, QFileDevice::Permissions());
    // A file of them given alone: its folder's listing, at its place.
    const folderbrowse::Listing listing =
        folderbrowse::listingFor(bytenames::openable(m_byteFolder + "/a\xfe.stl"), m_plugin.formats());
    QCOMPARE(listing.files, files);
    QCOMPARE(listing.index, 1);
}

void TestFolderBrowse::byteNamedPathsOpen_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("linked");
    QTest::newRow("byte 0xFF") << QByteArray("one/cube\xff.stl") << true;
    QTest::newRow("an invalid sequence") << QByteArray("one/cube\xe2\x28\xa1.stl") << true;
    QTest::newRow("in a folder named with 0xFF") << QByteArray("folder\xff/cube.stl") << true;
    QTest::newRow("both") << QByteArray("folder\xff/cube\xfe.stl") << true;
    QTest::newRow("too long a name once shown") << "one/" + QByteArray(200, '\xff') + ".stl" << true;
    QTest::newRow("UTF-8 as it is") << QByteArray("one/cub\xc3\xa9.stl") << false;
}

void TestFolderBrowse::byteNamedPathsOpen()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, linked);
    const QByteArray full = writeSelfNamed(path);
    QVERIFY(!full.isEmpty());
    const QString openable = bytenames::openable(full);
    QCOMPARE(contentOf(openable), full);
    QCOMPARE(openable.startsWith(bytenames::linkFolder() + '/'), linked);
    QCOMPARE(bytenames::shown(openable), QFile::decodeName(full));
    // The reader is chosen by the suffix; a name fits a folder.
    QCOMPARE(QFileInfo(openable).suffix(), QString("stl"));
    QVERIFY(QFile::encodeName(QFileInfo(openable).fileName()).size() <= 255);
    // Listed with its folder, it is the same path.
    const folderbrowse::Listing listing = folderbrowse::listingFor(openable, m_plugin.formats());
    QVERIFY(listing.index >= 0);
    QCOMPARE(listing.files[listing.index], openable);
    for (const QString &listed : listing.files)
        QCOMPARE(contentOf(listed), bytenames::bytesOf(listed));
}

void TestFolderBrowse::keysStepThroughTheFolder()
{
    Browsing b(m_plugin);
    QVERIFY(b.open(m_dir.filePath("models")));
    b.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    QApplication::setActiveWindow(&b.window);
    QCOMPARE(b.browser.files(), m_order);
    QCOMPARE(b.viewer()->path(), m_order[0]);
    QCOMPARE(b.window.windowTitle(), QString("a.gltf (1 / 6) - solidpane-preview"));
    QVERIFY(b.out.contains("showing " + m_order[0] + " (1 / 6)"));

    // Each step: the key, where it lands, and whether a new viewer is made.
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int landing;
        bool newViewer;
    };
    const Press presses[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 1, true}, {Qt::Key_Right, Qt::NoModifier, 2, true},
        {Qt::Key_End, Qt::NoModifier, 5, true},      {Qt::Key_PageDown, Qt::NoModifier, 5, false},
        {Qt::Key_Left, Qt::NoModifier, 4, true},     {Qt::Key_Home, Qt::NoModifier, 0, true},
        {Qt::Key_PageUp, Qt::NoModifier, 0, false},  {Qt::Key_Right, Qt::ControlModifier, 0, false},
    };
    for (const Press &press : presses) {
        const QPointer<QuickViewer> before = b.viewer();
        const int made = b.factory.made.size();
        b.press(press.key, press.modifiers);
        QCoreApplication::processEvents();
        const QString where = QString("after key %1 to %2").arg(press.key).arg(press.landing);
        QVERIFY2(b.browser.index() == press.landing, qPrintable(where));
        QVERIFY2((b.factory.made.size() == made + 1) == press.newViewer, qPrintable(where));
        QCOMPARE(b.viewer()->path(), m_order[press.landing]);
        // The host deletes the viewer it replaces (once the next has drawn);
        // keys go to the new one.
        if (press.newViewer)
            QTRY_VERIFY2(!before, qPrintable(where));
        else
            QVERIFY2(before, qPrintable(where));
        QVERIFY2(b.viewer()->view->hasFocus(), qPrintable(where));
        QCOMPARE(b.window.windowTitle(), folderbrowse::windowTitle(m_order[press.landing], press.landing, 6));
    }
    QVERIFY2(b.err.isEmpty(), qPrintable(b.err));
}

void TestFolderBrowse::stepsBeforeTheViewerIsReplacedLandOnOneFile()
{
    Browsing b(m_plugin);
    QVERIFY(b.open(file("a.gltf")));
    b.press(Qt::Key_PageDown);
    b.press(Qt::Key_PageDown);
    b.press(Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QCOMPARE(b.browser.index(), 3);
    QCOMPARE(b.factory.made.size(), 2);
    QCOMPARE(b.viewer()->path(), file("part2.stl"));
}

void TestFolderBrowse::droppedFilesAndFolders()
{
    Browsing b(m_plugin);
    b.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    QCOMPARE(b.window.windowTitle(), QString("solidpane-preview"));

    QVERIFY(openedBy(b.browser, [&] { dropOn(&b.window, file("part10.stl")); }));
    QCOMPARE(b.viewer()->path(), file("part10.stl"));
    QCOMPARE(b.browser.index(), 4);
    QCOMPARE(b.browser.files(), m_order);

    // Refused: the current file stays, the terminal and the status line say why.
    for (const QString &refused : {file("notes.txt"), m_dir.filePath("text"), file("missing.stl")}) {
        QVERIFY(!openedBy(b.browser, [&] { dropOn(&b.window, refused); }));
        QCOMPARE(b.viewer()->path(), file("part10.stl"));
        QVERIFY2(b.err.contains("solidpane-preview: " + refused + ": "), qPrintable(b.err));
        QVERIFY2(b.window.statusText().startsWith(QFileInfo(refused).fileName() + ": "),
                 qPrintable(b.window.statusText()));
    }
    QCOMPARE(b.factory.made.size(), 1);

    QVERIFY(openedBy(b.browser, [&] { dropOn(&b.window, m_dir.filePath("models")); }));
    QCOMPARE(b.viewer()->path(), m_order[0]);
    QCOMPARE(b.factory.made.size(), 2);
}

void TestFolderBrowse::openRunsNoEventsAndShowsWhenListed()
{
    Browsing b(m_plugin);
    // open() lists on a thread and answers at once: no event of the window's
    // (a paint, a drop, here a timer) runs inside it, and nothing is shown yet.
    bool opening = false, ranWhileOpening = false;
    QTimer::singleShot(0, this, [&] { ranWhileOpening = opening; });
    QSignalSpy opened(&b.browser, &PreviewBrowser::opened);
    opening = true;
    b.browser.open(m_dir.filePath("models"));
    opening = false;
    QVERIFY(!ranWhileOpening);
    QVERIFY(opened.isEmpty());
    QVERIFY(b.factory.made.isEmpty());
    QVERIFY(opened.wait());
    QCOMPARE(opened.first().first().toBool(), true);
    QCOMPARE(b.browser.files(), m_order);
    QCOMPARE(b.viewer()->path(), m_order[0]);
}

void TestFolderBrowse::aLaterOpenOvertakesOneStillListing()
{
    Browsing b(m_plugin);
    QSignalSpy opened(&b.browser, &PreviewBrowser::opened);
    b.browser.open(m_dir.filePath("models"));
    b.browser.open(file("part10.stl"));
    // Each open ends once, in whichever order the listings come in; only the
    // later one shows its file.
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened[0].first().toBool() + opened[1].first().toBool(), 1);
    QCOMPARE(b.factory.made.size(), 1);
    QCOMPARE(b.viewer()->path(), file("part10.stl"));
    QCOMPARE(b.browser.index(), 4);
    QVERIFY2(b.err.isEmpty(), qPrintable(b.err));
}

void TestFolderBrowse::droppedByteNamedFile()
{
    Browsing b(m_plugin);
    const QByteArray dropped = m_byteFolder + "/a\xfe.stl";
    // As a file manager drops it: the bytes percent-encoded.
    QVERIFY(openedBy(b.browser,
                     [&] { dropOn(&b.window, QUrl::fromEncoded("file://" + dropped.toPercentEncoding("/"))); }));
    QVERIFY(b.viewer());
    QCOMPARE(contentOf(b.viewer()->path()), dropped);
    QCOMPARE(b.browser.index(), 1);
    QCOMPARE(b.window.windowTitle(), QString("a\uFFFD.stl (2 / 5) - solidpane-preview"));
    const QString shown = "showing " + QFile::decodeName(dropped) + " (2 / 5)";
    QVERIFY2(b.out.contains(shown), qPrintable(b.out));

    // The file dialog opens in the file's folder, not in the link's.
    QString dialogFolder;
    QTimer::singleShot(0, this, [&dialogFolder] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialogFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    b.browser.chooseFile();
    QCOMPARE(dialogFolder, QFile::decodeName(m_byteFolder));
}

void TestFolderBrowse::bigFolderIsListedOnceWhileTheWindowPaints()
{
    QVERIFY(QDir(m_dir.path()).mkpath("big"));
    for (int i = 0; i < 20000; ++i) {
        QFile model(m_dir.filePath(QString("big/model%1.stl").arg(i)));
        QVERIFY(model.open(QIODevice::WriteOnly));
    }
    Browsing b(m_plugin);
    b.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    PaintCount count(&b.window);
    QTimer repaint;
    connect(&repaint, &QTimer::timeout, &b.window, qOverload<>(&QWidget::update));
    repaint.start(10);
    FolderOpens opens(m_dir.filePath("big"));
    QVERIFY(opens.isValid());
    QVERIFY(b.open(m_dir.filePath("big")));
    // The viewer is made once the listing is in: these paints came while listing.
    QVERIFY2(count.paints > 0, "the window did not paint while the folder was listed");
    QCOMPARE(opens.count(), 1);
    QCOMPARE(b.browser.files().size(), 20000);
}

void TestFolderBrowse::stepDuringALoadMovesOnAtOnce()
{
    // The plugin file with its guard, in a folder of this test's.
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("plugin") && dir.mkpath("loading"));
    const QString pluginCopy = dir.filePath("plugin/" + QFileInfo(SOLIDPANE_PLUGIN).fileName());
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, pluginCopy));
    QVERIFY(QFile::copy(SOLIDPANE_GUARD, dir.filePath("plugin/" + QFileInfo(SOLIDPANE_GUARD).fileName())));
    PluginFile plugin(pluginCopy);
    QString error;
    QVERIFY2(plugin.readMetadata(&error), qPrintable(error));
    ViewerPluginInterface *factory = plugin.factory(&error);
    QVERIFY2(factory, qPrintable(error));

    // The guard and then the view take a good second over the first file.
    const QString big = fixtures::writeBinaryStlGrid(dir.filePath("loading/1-big.stl"), 600000);
    const QString cube = fixtures::writeAsciiStlCube(dir.filePath("loading/2-cube.stl"));
    QVERIFY(!big.isEmpty() && !cube.isEmpty());

    PreviewWindow window;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    PreviewBrowser browser(window, *factory, plugin, PreviewBrowser::Start{previewtheme::Light, 0, {}, QSize(480, 360)},
                           outStream, errStream);
    QSignalSpy messages(&window, &PreviewWindow::messageShown);
    QVERIFY(openAndWait(browser, dir.filePath("loading")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPointer<ViewerBase> first = window.viewer();
    QCOMPARE(browser.currentFile(), big);
    QWidget *focused = first->focusWidget();
    QVERIFY(focused);
    {
        // The view draws its background meanwhile, but not the model.
        FrameCapture firstFrame(&window, first, 60000);
        QSignalSpy shown(&firstFrame, &FrameCapture::captured);
        firstFrame.start();
        QTest::qWait(300);
        QVERIFY2(shown.isEmpty(), "the first file was shown before the step: it is too small to be still loading");
    }

    QTest::keyClick(focused, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(browser.currentFile(), cube, 1000);
    QVERIFY(!first || !first->isVisible());
    QVERIFY(window.viewer());

    FrameCapture frame(&window, window.viewer(), 60000);
    QSignalSpy captured(&frame, &FrameCapture::captured);
    frame.start();
    QVERIFY(captured.wait(60000));
    QTRY_VERIFY(!first);
    // Nothing of the first file came after it had gone.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).value(0).toString()));
    QVERIFY2(err.isEmpty(), qPrintable(err));
}

QTEST_MAIN(TestFolderBrowse)
#include "tst_folderbrowse.moc"
