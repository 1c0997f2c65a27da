// The preview host program run as a person runs it: --screenshot on models it
// previews (named by bytes that are not UTF-8 too), clear refusals for files
// it must not preview, --help, and a folder read once.

#include "bytenamed.h"
#include "fixtures.h"
#include "folderopens.h"
#include "programrun.h"
#include "screenpixels.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using programrun::Run;

// Runs the built preview host as a separate process and judges it by its exit status, its two
// output streams and the image it writes. Tests that can wait for the host to end go through
// runHost; the two that must watch it while it runs start a QProcess of their own. All of them
// share one temporary folder with the plugin copy and its settings file, which initTestCase has to
// fill before any run. A test that changes a setting puts it back, so the next one finds the
// sidebar hidden again.
class TestPreviewHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt's removal of the folder cannot name the byte-named files.
    void cleanupTestCase() { QVERIFY(bytenamed::removeTree(m_dir.path())); }

    // Qt Test pairs a slot with the one of the same name ending in _data, and runs the test once
    // for each row that one adds.
    void screenshotOfAPreview_data();
    void screenshotOfAPreview();
    void refusalsWriteNoImage_data();
    void refusalsWriteNoImage();
    void helpNamesEveryOption();
    void previewWithTheSidebar_data();
    void previewWithTheSidebar();
    void verboseShowsNoQtCategories();
    void eachRowTakesTheWallClock_data();
    void eachRowTakesTheWallClock();
    void byteNamedFiles_data();
    void byteNamedFiles();
    void folderArgumentIsListedOnce();

private:
    // With `byteFile`, that goes last on the command line as its bytes.
    Run runHost(const QStringList &arguments, const QString &loggingRules = QString(),
                const QByteArray &byteFile = QByteArray());
    // The sidebar's visibility for the next runs, as the settings file keeps it.
    void keepSidebarVisible(bool visible);

    // Holds the plugin copy, its settings, the models and the host's temporary files, so one
    // removal at the end clears them all.
    QTemporaryDir m_dir;
    // Path of the plugin copy; empty until initTestCase has set it.
    QString m_plugin;
};

void TestPreviewHost::initTestCase()
{
    // A check that fails in here keeps Qt Test from running any of the test functions.
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("plugin"));
    // A copy of its own keeps this run's settings file in the test's folder.
    m_plugin = m_dir.filePath("plugin/" + QFileInfo(SOLIDPANE_PLUGIN).fileName());
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, m_plugin));
    // With its guard beside it, as it is installed.
    QVERIFY(QFile::copy(QFileInfo(SOLIDPANE_PLUGIN).dir().filePath("solidpane-guard"),
                        m_dir.filePath("plugin/solidpane-guard")));
    // mkpath also succeeds for a folder that already exists, so a repeated run gets past this.
    QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
    // The checks of the view's centre want the view across the whole window.
    keepSidebarVisible(false);
}

void TestPreviewHost::keepSidebarVisible(bool visible)
{
    // The settings object is local on purpose: its destructor writes the file, so the value is on
    // disk before the next host process starts.
    QSettings settings(m_dir.filePath("plugin/solidpane.ini"), QSettings::IniFormat);
    settings.setValue("sidebar_visible", visible);
}

// Blocks until the host has ended. A run that timed out comes back with only `err` filled, so a
// caller that checks the status and prints `err` shows the reason.
Run TestPreviewHost::runHost(const QStringList &arguments, const QString &loggingRules, const QByteArray &byteFile)
{
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so the additions go on top of a copy
    // of this process's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The host's temporary files land in the test's folder, where byteNamedFiles looks for any
    // left behind.
    environment.insert("TMPDIR", m_dir.path());
    if (!loggingRules.isEmpty())
        environment.insert("QT_LOGGING_RULES", loggingRules);
    process.setProcessEnvironment(environment);
    const QStringList all = QStringList{"--plugin", m_plugin} + arguments;
    // QProcess takes arguments as QStrings, which cannot carry a byte such as 0xFF that is not
    // valid UTF-8. Such a name goes through the shell instead.
    if (byteFile.isEmpty())
        process.start(SOLIDPANE_PREVIEW, all);
    else
        process.start("/bin/sh", bytenamed::shellArguments(SOLIDPANE_PREVIEW, all, byteFile));
    Run run;
    // Also false when the program could not be started, so that case reports "did not finish" too.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to be gone before its last error output is read and
        // `process` is destroyed.
        process.waitForFinished();
        run.err = "did not finish: " + QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    // exitCode() means something only after a normal exit. A crash becomes -1, which matches none
    // of the statuses 0, 1 and 2 the tests expect.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The models are written while the rows are built; each fixture returns the path it wrote, which
// becomes the host's argument.
void TestPreviewHost::screenshotOfAPreview_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("verbose");
    const QString dir = m_dir.path();
    const QString shots = SCREENSHOT_DIR;
    QTest::newRow("cube") << fixtures::writeAsciiStlCube(dir + "/cube.stl") << shots + "/cube.png" << true;
    QTest::newRow("animated glTF") << fixtures::writeAnimatedGltf(dir + "/moving.gltf")
                                   << shots + "/animated-gltf.png" << false;
    QTest::newRow("point cloud") << fixtures::writePlyPointCloud(dir + "/points.ply") << shots + "/point-cloud.png"
                                 << true;
    QTest::newRow("upper-case extension") << fixtures::writeAsciiStlCube(dir + "/CUBE.STL")
                                          << dir + "/upper-case.png" << false;
    // A folder is previewed from its first file.
    QVERIFY(QDir(dir).mkpath("folder"));
    fixtures::writeAsciiStlCube(dir + "/folder/b.stl");
    // Sorts before b.stl but is no model, so the host has to pass over it to reach the file it can
    // show.
    fixtures::writeBytes(dir + "/folder/a.txt", "not a model\n");
    QTest::newRow("folder") << dir + "/folder" << dir + "/folder.png" << false;
}

void TestPreviewHost::screenshotOfAPreview()
{
    QFETCH(QString, file);
    QFETCH(QString, image);
    QFETCH(bool, verbose);
    QVERIFY(!file.isEmpty());
    // A picture left by an earlier run would otherwise pass for this one's. The result is ignored
    // because there may be none.
    QFile::remove(image);
    QStringList arguments{file, "--size", "480x400", "--screenshot", image};
    if (verbose)
        arguments << "--verbose";
    const Run run = runHost(arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("wrote " + image), qPrintable(run.out));
    // The plugin's own log, only when asked for: the load time measured from
    // the host's start time.
    const QRegularExpressionMatch elapsed =
        QRegularExpression("\\[wnd\\] \\[timer\\] elapsed: SolidPane\\(0x[0-9a-f]+\\) (\\d+) ms").match(run.err);
    // Comparing with `verbose` checks both ways: the line must be there when asked for and absent
    // when not.
    QVERIFY2(elapsed.hasMatch() == verbose, qPrintable(run.err));
    QVERIFY2(run.err.contains("[SolidPane]") == verbose, qPrintable(run.err));
    // --plugin is this program's option, not Qt's -plugin.
    QVERIFY2(!run.err.contains("No such plugin for spec"), qPrintable(run.err));
    if (verbose)
        QVERIFY(elapsed.captured(1).toInt() < 60000);

    const QImage shot(image);
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), QSize(480, 400));
    // The model is expected in the middle and the background over most of the picture, so at
    // 480x400 the pixel at (240, 200) must differ from the commonest colour. A blank picture
    // fails, as both are then the same.
    const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
    QVERIFY2(centre != screenpixels::dominantColour(shot), qPrintable(QColor(centre).name()));
}

void TestPreviewHost::refusalsWriteNoImage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString dir = m_dir.path();
    // A model the host can show, so the rows that use it are refused for their plugin or size
    // alone.
    const QString cube = fixtures::writeAsciiStlCube(dir + "/refused-cube.stl");
    QTest::newRow("extension not in the formats")
        << QStringList{fixtures::writeBytes(dir + "/notes.xyz", "1 2 3\n")} << 1
        << "the plugin \"solidpane\" does not preview .xyz files";
    QTest::newRow("no extension") << QStringList{fixtures::writeBytes(dir + "/README", "text\n")} << 1
                                  << "does not preview files without an extension";
    QTest::newRow("missing file") << QStringList{dir + "/missing.stl"} << 1 << "no such file: " + dir + "/missing.stl";
    QVERIFY(QDir(dir).mkpath("no-models"));
    fixtures::writeBytes(dir + "/no-models/notes.txt", "text\n");
    QTest::newRow("folder without models") << QStringList{dir + "/no-models"} << 1
                                           << "no file in " + dir + "/no-models that the plugin";
    QTest::newRow("empty file") << QStringList{fixtures::writeBytes(dir + "/empty.stl", QByteArray())} << 1
                                << "could not load " + dir + "/empty.stl";
    QTest::newRow("not a plugin file") << QStringList{cube, "--plugin", cube} << 1 << "is not a Qt plugin";
    QTest::newRow("no plugin file") << QStringList{cube, "--plugin", dir + "/none.so"} << 1 << "no plugin file at";
    // A value the command line cannot take ends with status 2, where the refusals above end with
    // 1.
    QTest::newRow("bad size") << QStringList{cube, "--size", "wide"} << 2 << "--size takes WIDTHxHEIGHT";
}

void TestPreviewHost::refusalsWriteNoImage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString image = m_dir.filePath("refused.png");
    // Removed first, so that a file found after the run can only come from this run.
    QFile::remove(image);
    // A later --plugin wins over the one runHost puts first.
    const Run run = runHost(arguments + QStringList{"--screenshot", image});
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains("solidpane-preview: ") && run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(image));
}

void TestPreviewHost::helpNamesEveryOption()
{
    const Run run = runHost({"--help"});
    QCOMPARE(run.status, 0);
    for (const char *option :
         {"--plugin", "--theme", "--dpr", "--arg", "--size", "--screenshot", "--timeout", "--verbose", "FOLDER"})
        QVERIFY2(run.out.contains(option), option);
}

void TestPreviewHost::previewWithTheSidebar_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void TestPreviewHost::previewWithTheSidebar()
{
    QFETCH(QString, theme);
    keepSidebarVisible(true);
    const QString image = QString(SCREENSHOT_DIR) + "/preview-" + theme + ".png";
    QFile::remove(image);
    const QString model = fixtures::writeGltfWithCameras(m_dir.filePath("assembly.gltf"));
    const Run run = runHost({model, "--size", "900x640", "--theme", theme, "--screenshot", image});
    // Put back before the first check: a failing QVERIFY returns from the function at once and
    // would leave the sidebar on for the tests that follow.
    keepSidebarVisible(false);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QImage shot(image);
    // An image that could not be read has size 0x0, so this catches a missing file as well.
    QCOMPARE(shot.size(), QSize(900, 640));
    // The view takes the left part, the sidebar the right: both carry more than one colour.
    const QImage view = shot.copy(0, 0, 300, 640), sidebar = shot.copy(700, 0, 200, 640);
    // (150, 320) is the centre of the 300x640 strip cut from the left.
    QVERIFY(screenpixels::dominantColour(view) != view.pixel(150, 320));
    QVERIFY(screenpixels::dominantColour(sidebar) != qRgb(0, 0, 0));
}

void TestPreviewHost::verboseShowsNoQtCategories()
{
    const QString cube = fixtures::writeAsciiStlCube(m_dir.filePath("verbose.stl"));
    const QString image = m_dir.filePath("verbose.png");
    const QStringList arguments{cube, "--size", "200x200", "--screenshot", image, "--verbose"};
    const Run plain = runHost(arguments);
    // Every debug category of Qt switched on adds no line.
    const Run rules = runHost(arguments, "qt.*.debug=true");
    QVERIFY2(plain.status == 0 && rules.status == 0, qPrintable(plain.err + rules.err));
    QVERIFY2(plain.err.contains("[SolidPane]"), qPrintable(plain.err));
    // Only the number of lines is compared: the text holds load times and object addresses that
    // differ from run to run.
    QCOMPARE(rules.err.count('\n'), plain.err.count('\n'));
}

void TestPreviewHost::eachRowTakesTheWallClock_data()
{
    QTest::addColumn<bool>("guard");
    QTest::newRow("guard off") << false;
    QTest::newRow("guard on") << true;
}

void TestPreviewHost::eachRowTakesTheWallClock()
{
    QFETCH(bool, guard);
    const QString ini = m_dir.filePath("plugin/solidpane.ini");
    QSettings(ini, QSettings::IniFormat).setValue("guard_enabled", guard);
    const auto restore = qScopeGuard([&ini] { QSettings(ini, QSettings::IniFormat).remove("guard_enabled"); });
    // A file of its own for each row: the guard remembers its verdicts.
    const QString tag = guard ? "on" : "off";
    const QString lead = fixtures::writeAsciiStlCube(m_dir.filePath("lead-" + tag + ".stl"));
    const QString big = fixtures::writeBinaryStlGrid(m_dir.filePath("big-" + tag + ".stl"), 300000);
    QVERIFY(!lead.isEmpty() && !big.isEmpty());

    // The rows arrive as each file is answered. The big file's row counts from
    // its viewer's creation, after the host started, to its first frame, before
    // the row was written: it lies within the wall clock from the start to the
    // row's arrival, whatever the machine's load (how close it comes to the time
    // between the rows depends on that load).
    QProcess process;
    QElapsedTimer clock;
    QList<qint64> arrivals;
    QStringList rows;
    connect(&process, &QProcess::readyReadStandardOutput, this, [&] {
        while (process.canReadLine()) {
            arrivals << clock.elapsed();
            rows << QString::fromUtf8(process.readLine()).chopped(1);
        }
    });
    clock.start();
    process.start(SOLIDPANE_PREVIEW, {"--plugin", m_plugin, "--size", "480x400", "--each", lead, big});
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(rows.size() == 3, qPrintable(rows.join('\n')));
    const QStringList fields = rows[1].split('\t');
    QVERIFY2(fields.size() == 4 && fields[1] == "shown", qPrintable(rows[1]));
    const qint64 rowMs = fields[2].toLongLong(), wallMs = arrivals[1];
    QVERIFY2(rowMs > 0 && rowMs <= wallMs,
             qPrintable(QString("row %1 ms, wall clock %2 ms").arg(rowMs).arg(wallMs)));
}

void TestPreviewHost::byteNamedFiles_data()
{
    QTest::addColumn<QByteArray>("path"); // below the test's folder; a cube but for "empty"
    QTest::addColumn<QByteArray>("given"); // what the command line names
    QTest::addColumn<QString>("message");  // of a refusal; empty: shown
    QTest::newRow("byte 0xFF") << QByteArray("bytes/cube\xff.stl") << QByteArray("bytes/cube\xff.stl") << "";
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and cannot continue it.
    QTest::newRow("an invalid sequence") << QByteArray("bytes/cube\xc3\x28.stl") << QByteArray("bytes/cube\xc3\x28.stl")
                                         << "";
    QTest::newRow("a folder named with 0xFF") << QByteArray("folder\xfe/cube.stl") << QByteArray("folder\xfe") << "";
    // The command line is plain here; the host meets the odd byte only when it lists the folder.
    QTest::newRow("listed in its folder") << QByteArray("listed-bytes/cube\xff.stl") << QByteArray("listed-bytes")
                                          << "";
    QTest::newRow("a refusal names it readably")
        << QByteArray("bytes/empty\xff.stl") << QByteArray("bytes/empty\xff.stl")
        << "could not load " + m_dir.path() + "/bytes/empty\uFFFD.stl";
}

void TestPreviewHost::byteNamedFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, given);
    QFETCH(QString, message);
    const QByteArray dir = QFile::encodeName(m_dir.path()) + '/';
    // The part before the last slash: "bytes/cube\xff.stl" gives "bytes".
    const QByteArray folder = dir + path.left(path.lastIndexOf('/'));
    QVERIFY(bytenamed::makeFolder(folder));
    const QString plain = m_dir.filePath("plain.stl");
    // Written under a plain name first, since the fixtures take a QString path, then renamed to
    // the bytes.
    QVERIFY(!(message.isEmpty() ? fixtures::writeAsciiStlCube(plain) : fixtures::writeBytes(plain, "")).isEmpty());
    QVERIFY(!bytenamed::renamedTo(plain, dir + path).isEmpty());

    const QString image = m_dir.filePath("bytes.png");
    QFile::remove(image);
    const Run run = runHost({"--size", "320x240", "--screenshot", image}, QString(), dir + given);
    if (!message.isEmpty()) {
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // So does its row of --each.
        const Run each = runHost({"--each"}, QString(), dir + given);
        QVERIFY2(each.out.startsWith(QFile::decodeName(dir + given) + "\trefused\t"), qPrintable(each.out));
    } else {
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QImage shot(image);
        QCOMPARE(shot.size(), QSize(320, 240));
        QVERIFY(shot.pixel(shot.width() / 2, shot.height() / 2) != screenpixels::dominantColour(shot));
    }
    // The links went with the host.
    QCOMPARE(QDir(m_dir.path()).entryList({"solidpane-preview-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestPreviewHost::folderArgumentIsListedOnce()
{
    const QString folder = m_dir.filePath("listed");
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"/a.stl", "/b.stl"})
        QVERIFY(!fixtures::writeAsciiStlCube(folder + name).isEmpty());
    // Set up once the models are written and before the host starts, so the host's first listing
    // falls within the count.
    FolderOpens opens(folder);
    QVERIFY(opens.isValid());

    // Without --screenshot the window stays open, so runHost, which waits for the end, does not
    // fit here.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", m_dir.path());
    process.setProcessEnvironment(environment);
    process.start(SOLIDPANE_PREVIEW, {"--plugin", m_plugin, "--size", "320x240", folder});
    // Declared after `process`, so it stops the host before that object is destroyed, also when a
    // check fails.
    const auto stop = qScopeGuard([&process] {
        process.kill();
        process.waitForFinished();
    });
    // Each read empties the buffer, so the pieces are joined: "showing" may arrive split over two
    // reads.
    QString out;
    QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromLocal8Bit(process.readAllStandardOutput())).contains("showing"),
                             60000);
    // The window shows the first file: what lists the folder has run.
    QTest::qWait(300);
    QCOMPARE(opens.count(), 1);
}

QTEST_MAIN(TestPreviewHost)
#include "tst_previewhost.moc"
