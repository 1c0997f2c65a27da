// The preview host's parts without the plugin's code: its command line, the
// plugin file lookup and metadata reading, and the window's side of the host
// contract (with the files a step goes to next), played against a viewer of
// this test's own.

#include "fixtures.h"
#include "folderbrowse.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "host/viewoptions.h"
#include "pluginfile.h"
#include "pluginfolder.h"
#include "previewargs.h"
#include "previewbrowser.h"
#include "previewwindow.h"
#include "stubfactory.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

// Records what the host calls.
class RecordingViewer : public ViewerBase
{
public:
    using ViewerBase::options;
    // Keeps the updateTheme values in call order. A test that cares about one change clears the
    // list first and then reads last(), so a theme told during loading does not count.
    QList<int> themes;
    QList<double> ratios;
    int copies = 0;
    QBoxLayout *content = nullptr;
    QHBoxLayout *tools = nullptr;
    // Copied inside loadImpl, so a test can tell what the record held at that moment and not just
    // after hosting. It stays 0 when loadImpl has not run.
    qint64 loadStartSeen = 0;
    const ViewOptions *optionsSeen = nullptr;
    // Borrowed from the test: the bool has to outlive the viewer, as the destructor writes through
    // it. Null means that nobody is watching.
    bool *destroyed = nullptr;

    ~RecordingViewer() override
    {
        if (destroyed)
            *destroyed = true;
    }
    QString name() const override { return "recording"; }
    QSize getContentSize() const override { return QSize(300, 200); }
    void onCopyTriggered() override { ++copies; }
    void updateDPR(double ratio) override { ratios << ratio; }
    void updateTheme(int theme) override { themes << theme; }

protected:
    // Takes down the layouts, the start time and the options before it answers, so the host's work
    // up to the call can be checked afterwards. The options must be set by then, since the path is
    // read from them to choose the answer: "model.bad" fails and "model.stl" succeeds, and no file
    // is opened for either.
    void loadImpl(QBoxLayout *contentLayout, QHBoxLayout *toolLayout) override
    {
        content = contentLayout;
        tools = toolLayout;
        loadStartSeen = skimo::ViewerAccess::record(this)->loadStart;
        optionsSeen = options();
        // Emitted from within the load call, so the window has dealt with the answer by the time
        // Hosted::host returns. The tests rely on that when they count loadFinished without
        // waiting.
        emit sigCommand(LoadState, options()->path().endsWith(".bad") ? LoadFailed : LoadSucceeded);
    }
};

using RecordingFactory = StubFactory<RecordingViewer>;

// A window that hosts one recording viewer.
struct Hosted
{
    // The window is declared first because members are built in this order, and the constructor
    // body then puts the viewer under the window's viewerParent. From there Qt's parent ownership
    // deletes the viewer together with the window, so the raw pointer must not be deleted here as
    // well.
    PreviewWindow window;
    RecordingViewer *viewer = new RecordingViewer;

    Hosted() { viewer->setParent(window.viewerParent()); }
    // A ratio of 0 stands for no start ratio, which makes the window use the screen's own. Empty
    // arguments leave the plugin_cmd property unset.
    void host(const QString &file, previewtheme::Theme theme, double dpr, const QStringList &args = {})
    {
        window.hostViewer(viewer, file, theme, dpr, args);
    }
    // Answers whether the window got exposed, so the caller can stop there. The window is also
    // made the application's active one, which Qt's window shortcuts need before they match a key.
    bool showActive()
    {
        window.show();
        const bool exposed = QTest::qWaitForWindowExposed(&window);
        QApplication::setActiveWindow(&window);
        return exposed;
    }
};

} // namespace

// Qt Test runs a slot ending in _data before the slot of the same name and then calls that slot
// once per row, so the columns declared in the one must match the QFETCH types and names in the
// other.
class TestPreviewUnits : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void timeoutsStayWithinADay_data();
    void timeoutsStayWithinADay();
    void helpIsAsked();
    void pluginPathChoice_data();
    void pluginPathChoice();
    void metadataOfThePluginFile();
    void filesThatAreNoViewerPlugin_data();
    void filesThatAreNoViewerPlugin();
    void windowHostsTheViewer();
    void adjacentFilesOfAListing_data();
    void adjacentFilesOfAListing();
    void viewersAreToldTheAdjacentFiles_data();
    void viewersAreToldTheAdjacentFiles();
    void loadStatesAndMessagesReachTheStatusLine();
    void copyKeyReachesTheViewer();
    void paletteAndScreenChangesAreForwarded();
};

// The error column is a part of the expected message. A row that has one is checked no further, so
// its remaining columns are fillers. In the other rows theme is the enum's number (0 light, 1
// dark), a ratio of 0.0 means none was given, and a default QSize means no size was given.
void TestPreviewUnits::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("theme");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QStringList>("pluginArgs");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("screenshot");

    const QStringList none;
    QTest::newRow("file only") << QStringList{"model.stl"} << "" << "model.stl" << 0 << 0.0 << none << QSize()
                               << "";
    QTest::newRow("everything")
        << QStringList{"--theme", "dark", "--dpr", "1.5", "--size", "800x600", "--screenshot", "out.png",
                       "--plugin", "p.so", "m.glb"}
        << "" << "m.glb" << 1 << 1.5 << none << QSize(800, 600) << "out.png";
    // A value may itself start with dashes, whether it follows --arg as the next argument or after
    // an equals sign. The order must survive, since the list is handed on as the plugin's own
    // command line.
    QTest::newRow("plugin arguments in order")
        << QStringList{"--arg", "--render.grid.enable=0", "--arg=--scene.up_direction=+Z", "m.glb"} << ""
        << "m.glb" << 0 << 0.0 << QStringList{"--render.grid.enable=0", "--scene.up_direction=+Z"} << QSize()
        << "";
    QTest::newRow("no file: an empty window") << QStringList{"--theme", "dark"} << "" << "" << 1 << 0.0 << none
                                              << QSize() << "";
    QTest::newRow("no file to screenshot") << QStringList{"--screenshot", "out.png"} << "no FILE given" << "" << 0
                                           << 0.0 << none << QSize() << "";
    // Behind the bare double dash even a name with dashes and a space is a file. The option before
    // it must still be read, which commandLine() checks through the verbose flag.
    QTest::newRow("file after the end of options") << QStringList{"--verbose", "--", "--odd name.stl"} << ""
                                                   << "--odd name.stl" << 0 << 0.0 << none << QSize() << "";
    // Option values ending in .stl must not be taken for files. With the program name at place 0,
    // m.stl is at place 6, while p.stl at 2 and x.stl at 5 belong to their options.
    QTest::newRow("values that look like files")
        << QStringList{"--plugin", "p.stl", "--screenshot=out.png", "--arg", "x.stl", "m.stl"} << "" << "m.stl" << 0
        << 0.0 << QStringList{"x.stl"} << QSize() << "out.png";
    // With --each more than one file is accepted, and args.file is the first of them. The 5
    // belongs to --timeout. For the lone dash the parser and fileArgumentPlaces have to agree,
    // since their lists are compared as a whole.
    QTest::newRow("files among options") << QStringList{"--each", "a.stl", "--timeout", "5", "-", "--verbose", "b.stl"}
                                         << "" << "a.stl" << 0 << 0.0 << none << QSize() << "";
    QTest::newRow("two files") << QStringList{"a.stl", "b.stl"} << "only one FILE" << "" << 0 << 0.0 << none
                               << QSize() << "";
    QTest::newRow("unknown theme") << QStringList{"--theme", "blue", "a.stl"} << "--theme takes light or dark"
                                   << "" << 0 << 0.0 << none << QSize() << "";
    // Zero has to be refused as input because 0.0 in the result already means that no ratio was
    // given.
    QTest::newRow("ratio 0") << QStringList{"--dpr", "0", "a.stl"} << "--dpr takes a number" << "" << 0 << 0.0
                             << none << QSize() << "";
    QTest::newRow("ratio not a number") << QStringList{"--dpr", "big", "a.stl"} << "--dpr takes a number" << ""
                                        << 0 << 0.0 << none << QSize() << "";
    QTest::newRow("size without height") << QStringList{"--size", "800", "a.stl"} << "--size takes WIDTHxHEIGHT"
                                         << "" << 0 << 0.0 << none << QSize() << "";
    QTest::newRow("size of zero") << QStringList{"--size", "0x600", "a.stl"} << "--size takes WIDTHxHEIGHT" << ""
                                  << 0 << 0.0 << none << QSize() << "";
    QTest::newRow("bad timeout") << QStringList{"--timeout", "0", "a.stl"} << "--timeout takes" << "" << 0 << 0.0
                                 << none << QSize() << "";
    QTest::newRow("unknown option") << QStringList{"--colour", "a.stl"} << "Unknown option 'colour'" << "" << 0
                                    << 0.0 << none << QSize() << "";
    QTest::newRow("option without value") << QStringList{"a.stl", "--size"} << "Missing value after '--size'"
                                          << "" << 0 << 0.0 << none << QSize() << "";
}

void TestPreviewUnits::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const PreviewArgsResult result = parsePreviewArgs(QStringList{"solidpane-preview"} + arguments);
    QVERIFY(!result.help);
    // An error row ends here. The message is searched for the expected part, so its full wording
    // can change without breaking the rows.
    if (!error.isEmpty()) {
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        return;
    }
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QFETCH(QString, file);
    QFETCH(int, theme);
    QFETCH(double, dpr);
    QFETCH(QStringList, pluginArgs);
    QFETCH(QSize, size);
    QFETCH(QString, screenshot);
    QCOMPARE(result.args.file, file);
    QCOMPARE(int(result.args.theme), theme);
    QCOMPARE(result.args.dpr, dpr);
    QCOMPARE(result.args.pluginArgs, pluginArgs);
    QCOMPARE(result.args.size, size);
    QCOMPARE(result.args.screenshot, screenshot);
    // Needs no column, because no row passes "--verbose" as the value of another option. A row
    // that did so would make this comparison wrong.
    QCOMPARE(result.args.verbose, arguments.contains("--verbose"));
    // The arguments read from their bytes are the FILEs, and only those.
    const QStringList full = QStringList{"solidpane-preview"} + arguments;
    // The places count the program name as 0, so they index the full list and not the arguments
    // column. For "file only" the place of model.stl is 1.
    QStringList atPlaces;
    for (const int place : fileArgumentPlaces(full))
        atPlaces << full[place];
    QCOMPARE(atPlaces, result.args.files);
}

// Large values are cut to a day and not refused, unlike the 0 in commandLine_data, which is an
// error.
void TestPreviewUnits::timeoutsStayWithinADay_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("seconds");
    QTest::newRow("a minute") << "60" << 60;
    // The largest value that comes back unchanged: 86400 seconds are 86,400,000 milliseconds, well
    // inside an int. The next row's 2147484 seconds would be 2,147,484,000, above the limit of
    // 2,147,483,647.
    QTest::newRow("a day") << "86400" << 86400;
    // Past this the milliseconds of a timer no longer fit in an int.
    QTest::newRow("just past an int's milliseconds") << "2147484" << 86400;
    // The number does not even fit in an int as seconds, so reading it must neither wrap around
    // nor fail. It ends at a day like the row before.
    QTest::newRow("past an int") << "99999999999" << 86400;
}

void TestPreviewUnits::timeoutsStayWithinADay()
{
    QFETCH(QString, value);
    QFETCH(int, seconds);
    const PreviewArgsResult result = parsePreviewArgs({"solidpane-preview", "--timeout", value, "a.stl"});
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.args.timeoutSeconds, seconds);
}

void TestPreviewUnits::helpIsAsked()
{
    const PreviewArgsResult result = parsePreviewArgs({"solidpane-preview", "--help"});
    QVERIFY(result.help);
    QVERIFY(result.error.isEmpty());
    QVERIFY(result.helpText.contains("--screenshot <FILE.png>"));
}

void TestPreviewUnits::pluginPathChoice_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("pluginFolders"); // below the test folder; the host is in bin/
    QTest::addColumn<QString>("chosen");            // below the test folder, or the given path
    const QString name = pluginfolder::pluginFileName();
    // Nothing is created at the given path, while bin/ does hold a plugin file. The given path is
    // still returned as it is, so a wrong path is reported later instead of being replaced by
    // another plugin.
    QTest::newRow("given wins") << "/given/" + name << QStringList{"bin"} << "/given/" + name;
    // The rows drop one folder at a time to fix the order of the search: bin, then lib/solidpane,
    // then plugin.
    QTest::newRow("beside the host first") << "" << QStringList{"bin", "lib/solidpane", "plugin"} << "bin/" + name;
    QTest::newRow("an install's") << "" << QStringList{"lib/solidpane", "plugin"} << "lib/solidpane/" + name;
    QTest::newRow("the build's") << "" << QStringList{"plugin"} << "plugin/" + name;
    // A plugin file lies straight in lib/, which is not one of the places searched, so the answer
    // is an empty string.
    QTest::newRow("none") << "" << QStringList{"lib"} << "";
}

void TestPreviewUnits::pluginPathChoice()
{
    QFETCH(QString, given);
    QFETCH(QStringList, pluginFolders);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The host's folder is made even when the row puts no plugin there, because the other places
    // are found relative to it.
    QVERIFY(QDir(dir.path()).mkpath("bin"));
    for (const QString &folder : pluginFolders) {
        QVERIFY(QDir(dir.path()).mkpath(folder));
        QFile file(dir.filePath(folder + "/" + pluginfolder::pluginFileName()));
        // Opening for writing creates an empty file, and that is enough: the choice goes by the
        // file being there, not by its metadata.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // An empty or absolute expectation is compared as written, and a relative one is placed below
    // the test folder. "plugin/" plus the file name thus becomes a path in the temporary folder.
    const QString expected = chosen.isEmpty() || chosen.startsWith('/') ? chosen : dir.filePath(chosen);
    QCOMPARE(choosePluginPath(given, dir.filePath("bin")), expected);
}

void TestPreviewUnits::metadataOfThePluginFile()
{
    PluginFile plugin(SOLIDPANE_PLUGIN);
    QString error;
    QVERIFY2(plugin.readMetadata(&error), qPrintable(error));
    QCOMPARE(plugin.name(), QString("solidpane"));
    // The count is that of the plugin's declared formats, so adding or removing one there means
    // changing this number too.
    QCOMPARE(plugin.formats().size(), 43);
    QVERIFY(plugin.previews("/a/model.stl"));
    // The suffix is matched without regard to case. The checks below add that a dot in a folder
    // name does not count, that a name without a dot has no suffix even if it reads "stl", and
    // that the last suffix decides, so model.stl.bak is refused.
    QVERIFY(plugin.previews("/a/MODEL.GLTF"));
    QVERIFY(plugin.previews("/a/v1.2/part.step"));
    QVERIFY(!plugin.previews("/a/notes.txt"));
    QVERIFY(!plugin.previews("/a/stl"));
    QVERIFY(!plugin.previews("/a/model.stl.bak"));
}

void TestPreviewUnits::filesThatAreNoViewerPlugin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    // A shared library that is no Qt plugin, and a file that is no library.
    QTest::newRow("library without metadata") << QString(DLLPATH_PROBE) << "is not a Qt plugin";
    QTest::newRow("text file") << QString(SOURCE_FILE) << "is not a Qt plugin";
    QTest::newRow("missing") << QString("/nonexistent/libsolidpane.so") << "no plugin file at";
}

void TestPreviewUnits::filesThatAreNoViewerPlugin()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    PluginFile plugin(path);
    QString message;
    // A failed read has to fill in the message as well as return false, because the message is
    // what tells a missing file from one that is no plugin.
    QVERIFY(!plugin.readMetadata(&message));
    QVERIFY2(message.contains(error), qPrintable(message));
}

void TestPreviewUnits::windowHostsTheViewer()
{
    // Declared outside the inner block, since the viewer writes to it while the block's window is
    // being destroyed.
    bool destroyed = false;
    {
        Hosted hosted;
        RecordingViewer *viewer = hosted.viewer;
        viewer->destroyed = &destroyed;
        QSignalSpy finished(&hosted.window, &PreviewWindow::loadFinished);
        // Taken before hosting, to give the start time a lower bound. The upper bound is read
        // afterwards from the same clock.
        const qint64 before = skimo::monotonicNanoseconds();
        hosted.host("relative/model.stl", previewtheme::Dark, 1.5, {"--render.grid.enable=0", "--ui.fps=1"});

        // The record was in place, with a start time from the shared clock, before loadImpl ran.
        QVERIFY(viewer->optionsSeen);
        QCOMPARE(viewer->optionsSeen, viewer->options());
        QVERIFY(viewer->loadStartSeen >= before && viewer->loadStartSeen <= skimo::monotonicNanoseconds());
        const ViewOptions *options = viewer->options();
        // The viewer gets an absolute path although a relative one was handed in, resolved against
        // the current folder. The file need not exist for this.
        QCOMPARE(options->path(), QFileInfo("relative/model.stl").absoluteFilePath());
        QCOMPARE(options->theme(), 1);
        QCOMPARE(options->dpr(), 1.5);
        QCOMPARE(options->property("plugin_cmd").toStringList(),
                 QStringList({"--render.grid.enable=0", "--ui.fps=1"}));
        // The viewer fills its own main layout; the tool layout is the host's.
        QCOMPARE(viewer->content, skimo::ViewerAccess::record(viewer)->layout);
        QVERIFY(viewer->tools);
        // The tool layout must belong to a widget outside the viewer, or the viewer would be
        // laying out the host's buttons within its own area.
        QVERIFY(!viewer->isAncestorOf(viewer->tools->parentWidget()));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        // The content's width is the window's width, but the window needs height of its own as
        // well: 300 by 200 becomes 300 by more than 200.
        QCOMPARE(hosted.window.sizeForContent(QSize(300, 200)).width(), 300);
        QVERIFY(hosted.window.sizeForContent(QSize(300, 200)).height() > 200);
    }
    QVERIFY(destroyed);
}

void TestPreviewUnits::adjacentFilesOfAListing_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("adjacent");
    const QStringList three{"/m/a.stl", "/m/b.stl", "/m/c.stl"};
    // The next file comes first in the list. For index 1 of three that gives c.stl and then a.stl.
    QTest::newRow("middle: next, then previous") << three << 1 << QStringList{"/m/c.stl", "/m/a.stl"};
    QTest::newRow("first") << three << 0 << QStringList{"/m/b.stl"};
    QTest::newRow("last") << three << 2 << QStringList{"/m/b.stl"};
    QTest::newRow("one file") << QStringList{"/m/a.stl"} << 0 << QStringList();
    // An index of -1 or one equal to the number of files (3 in the next row) points at no file, so
    // the answer is empty and the list is not read out of bounds.
    QTest::newRow("nothing shown") << three << -1 << QStringList();
    QTest::newRow("index past the end") << three << 3 << QStringList();
}

void TestPreviewUnits::adjacentFilesOfAListing()
{
    QFETCH(QStringList, files);
    QFETCH(int, index);
    QFETCH(QStringList, adjacent);
    QCOMPARE(folderbrowse::adjacentFiles({files, index}), adjacent);
}

void TestPreviewUnits::viewersAreToldTheAdjacentFiles_data()
{
    QTest::addColumn<bool>("judgeAhead");
    QTest::newRow("judging ahead") << true;
    QTest::newRow("not judging ahead") << false;
}

void TestPreviewUnits::viewersAreToldTheAdjacentFiles()
{
    QFETCH(bool, judgeAhead);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (const char *name : {"1.stl", "2.stl", "3.stl"})
        files << fixtures::writeAsciiStlCube(dir.filePath(name));
    PluginFile plugin(SOLIDPANE_PLUGIN);
    QString error;
    QVERIFY2(plugin.readMetadata(&error), qPrintable(error));
    PreviewWindow window;
    RecordingFactory factory;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // The window, factory, plugin, strings and streams are declared before the browser and
    // therefore outlive it.
    PreviewBrowser browser(window, factory, plugin, {previewtheme::Light, 1, {}, QSize(300, 200), judgeAhead},
                           outStream, errStream);
    // Each viewer as it is made, whatever becomes of it later.
    const auto adjacentOfLast = [&] {
        // Reads the options of the newest viewer, so the same lambda serves after opening and
        // after stepping. The factory must have made one by then.
        return factory.made.last()->options()->property("adjacent_files");
    };
    QSignalSpy opened(&browser, &PreviewBrowser::opened);
    browser.open(files[1]);
    // wait() reports a signal that arrives while it waits, so this also needs the browser to
    // answer from the event loop and not from inside open().
    QVERIFY(opened.wait());
    QVERIFY(opened.first().first().toBool());
    // The middle file has the third and first as neighbours. Without judging ahead the property is
    // not set at all, which an invalid QVariant tells apart from an empty list.
    QCOMPARE(adjacentOfLast(), judgeAhead ? QVariant(QStringList{files[2], files[0]}) : QVariant());
    browser.step(folderbrowse::Step::Next);
    // The step is not finished when step() returns, so the test waits for the second viewer. It
    // shows the last file, whose one neighbour is the middle file.
    QTRY_COMPARE(factory.made.size(), 2);
    QCOMPARE(adjacentOfLast(), judgeAhead ? QVariant(QStringList{files[1]}) : QVariant());
}

void TestPreviewUnits::loadStatesAndMessagesReachTheStatusLine()
{
    Hosted hosted;
    PreviewWindow &window = hosted.window;
    RecordingViewer *viewer = hosted.viewer;
    QSignalSpy finished(&window, &PreviewWindow::loadFinished);
    QSignalSpy messages(&window, &PreviewWindow::messageShown);
    hosted.host("model.bad", previewtheme::Light, 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(window.statusText(), QString("Could not load model.bad"));
    QVERIFY(!viewer->options()->property("plugin_cmd").isValid());
    QVERIFY(!viewer->options()->property("adjacent_files").isValid());
    // No start ratio: the screen's.
    QCOMPARE(viewer->options()->dpr(), window.devicePixelRatioF());

    emit viewer->sigCommand(ViewerBase::ShowMessage, QString("Failed to load 3D model"));
    QCOMPARE(window.statusText(), QString("Failed to load 3D model"));
    // One message, although the status text has changed twice: the failed load set the text
    // without messageShown.
    QCOMPARE(messages.size(), 1);
    // A command the window does not handle must leave both the text and the count of messages
    // alone.
    emit viewer->sigCommand(3, QString("other command"));
    QCOMPARE(window.statusText(), QString("Failed to load 3D model"));
    QCOMPARE(messages.size(), 1);
}

void TestPreviewUnits::copyKeyReachesTheViewer()
{
    Hosted hosted;
    hosted.host("model.stl", previewtheme::Light, 1);
    QVERIFY(hosted.showActive());
    // The key goes to the window and not to the viewer, so the window has to pass the copy on
    // itself.
    QTest::keyClick(&hosted.window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(hosted.viewer->copies, 1);
}

void TestPreviewUnits::paletteAndScreenChangesAreForwarded()
{
    Hosted hosted;
    RecordingViewer *viewer = hosted.viewer;
    hosted.host("model.stl", previewtheme::Light, 2.0);
    QVERIFY(hosted.showActive());
    // Empties the list so that the wait below ends on the palette change and not on a theme told
    // earlier.
    viewer->themes.clear();

    const QPalette original = QApplication::palette();
    // The application's palette is changed, not the window's. The news travels through the event
    // loop, hence the waiting checks.
    QApplication::setPalette(previewtheme::palette(previewtheme::Dark));
    QTRY_VERIFY(!viewer->themes.isEmpty());
    QCOMPARE(viewer->themes.last(), 1);
    QCOMPARE(viewer->options()->theme(), 1);
    QApplication::setPalette(original);
    // Expects the palette that the test started with to count as light.
    QTRY_COMPARE(viewer->themes.last(), 0);

    // Started at 2 on a screen of ratio 1: a screen change hands on the screen's ratio, once.
    QWindow *handle = hosted.window.windowHandle();
    // Emitted by hand with the window's present screen, so the test needs no second one. The
    // window handle exists because the window has been shown.
    emit handle->screenChanged(handle->screen());
    QCOMPARE(viewer->ratios, QList<double>({handle->devicePixelRatio()}));
    QCOMPARE(viewer->options()->dpr(), handle->devicePixelRatio());
    // The ratio is now the one already handed on, so the viewer must not be told again. The list
    // would grow to 2 if it were.
    emit handle->screenChanged(handle->screen());
    QCOMPARE(viewer->ratios.size(), 1);
}

QTEST_MAIN(TestPreviewUnits)
#include "tst_previewunits.moc"
