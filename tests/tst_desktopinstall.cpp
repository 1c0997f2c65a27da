// The install as a desktop uses it: `cmake --install` into a temporary
// prefix, which is then moved. Its layout, run paths that stay inside it, the
// desktop entry (valid, covering every format of the plugin that the library
// reads, and none it does not), the
// installed preview host finding the installed plugin, and the thumbnailer
// entry's Exec line run as a file manager runs it, without a display.

#include "desktopentry.h"
#include "fixtures.h"
#include "guardread.h"
#include "installlayout.h"
#include "malformed.h"
#include "pluginfile.h"
#include "programrun.h"

#include <f3d/engine.h>

#include <QDirIterator>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using programrun::coveredPixels;
using programrun::Run;
using programrun::runProgram;

namespace {

QSet<QString> mimeTypesOf(const QMap<QString, QString> &entry)
{
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    return QSet<QString>(types.begin(), types.end());
}

} // namespace

class TestDesktopInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout_data();
    void layout();
    void runPathsStayInsideThePrefix();
    void desktopEntryValidates();
    void entriesListTheFormatsTheLibraryReads();
    void installedPreviewHostFindsTheInstalledPlugin();
    void thumbnails_data();
    void thumbnails();
    void refusedFilesGetNoThumbnail_data();
    void refusedFilesGetNoThumbnail();
    void upAxisComesFromThePluginSettings();

private:
    QString installed(const QString &relative) const { return QDir(m_prefix).filePath(relative); }
    // The thumbnailer entry's Exec line with its fields, run without a display,
    // with `temporary` (when given) as its temporary folder.
    Run thumbnail(const QString &input, const QString &output, int size, const QString &temporary = QString());
    void writeSettings(const QVariantMap &values);

    QTemporaryDir m_dir;
    QString m_prefix;
    QString m_models;
    QMap<QString, QString> m_thumbnailer;
};

void TestDesktopInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString first = m_dir.filePath("first-prefix");
    const Run install = runProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", first});
    QVERIFY2(install.status == 0, qPrintable(install.out + install.err));
    // Everything below must work from where the prefix is moved to.
    m_prefix = m_dir.filePath("moved-prefix");
    QVERIFY(QDir().rename(first, m_prefix));

    m_models = m_dir.filePath("models");
    QVERIFY(QDir().mkpath(m_models));
    m_thumbnailer = desktopentry::read(installed("share/thumbnailers/solidpane.thumbnailer"), "Thumbnailer Entry");
    QVERIFY(m_thumbnailer.contains("Exec"));
}

void TestDesktopInstall::layout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    for (const installlayout::File &file : installlayout::files)
        QTest::newRow(file.what) << QString::fromLatin1(file.path) << file.executable;
    // A prefix install refreshes the prefix's own MIME cache.
    QTest::newRow("MIME cache") << "share/mime/mime.cache" << false;
}

void TestDesktopInstall::layout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    if (executable)
        QVERIFY(info.isExecutable());
}

void TestDesktopInstall::runPathsStayInsideThePrefix()
{
    const QString libraries = installed("lib/solidpane");
    static const QRegularExpression runPathLine("\\((?:RUNPATH|RPATH)\\)\\s+Library r\\w*path: \\[(.*)\\]");
    static const QRegularExpression resolved("^\\s*(\\S+) => (.*) \\(0x");
    int needingLibf3d = 0;
    for (const QString &folder : {QString("bin"), QString("lib/solidpane")}) {
        QDirIterator it(installed(folder), QDir::Files);
        while (it.hasNext()) {
            const QString binary = it.next();
            if (binary.endsWith(".ini"))
                continue;
            const Run elf = runProgram("readelf", {"-d", binary});
            QVERIFY2(elf.status == 0, qPrintable(binary + ": " + elf.err));
            QRegularExpressionMatchIterator paths = runPathLine.globalMatch(elf.out);
            while (paths.hasNext())
                for (const QString &entry : paths.next().captured(1).split(':', Qt::SkipEmptyParts))
                    QVERIFY2(entry.startsWith("$ORIGIN"), qPrintable(binary + " has the run path " + entry));

            const Run ldd = runProgram("ldd", {binary});
            QVERIFY2(ldd.status == 0, qPrintable(binary + ": " + ldd.err));
            QVERIFY2(!ldd.out.contains("not found"), qPrintable(binary + ":\n" + ldd.out));
            for (const QString &line : ldd.out.split('\n')) {
                const QRegularExpressionMatch match = resolved.match(line);
                if (!match.hasMatch())
                    continue;
                const QString found = QFileInfo(match.captured(2)).canonicalFilePath();
                for (const QString &outside : {QString(BUILD_DIR), QString(F3D_WHEEL_DIR)})
                    QVERIFY2(!found.startsWith(QFileInfo(outside).canonicalFilePath() + "/"),
                             qPrintable(binary + " loads " + found));
                // Libraries the system has too (libz) may come from either.
                if (match.captured(1) == "libf3d.so") {
                    QCOMPARE(found, QFileInfo(QDir(libraries).filePath("libf3d.so")).canonicalFilePath());
                    ++needingLibf3d;
                }
            }
        }
    }
    // The plugin file, the guard and the thumbnailer.
    QCOMPARE(needingLibf3d, 3);
}

void TestDesktopInstall::desktopEntryValidates()
{
    const QString entry = installed("share/applications/solidpane-preview.desktop");
    const Run validate = runProgram("desktop-file-validate", {entry});
    QVERIFY2(validate.status == 0 && validate.out.isEmpty(), qPrintable(validate.out + validate.err));
    const QMap<QString, QString> keys = desktopentry::read(entry, "Desktop Entry");
    // Opened with a file, as a file manager's "open with" does.
    const QStringList opened = desktopentry::substitute(keys.value("Exec"), {{'f', "/m/a b.stl"}});
    QCOMPARE(opened.first(), QString("solidpane-preview"));
    QCOMPARE(opened.last(), QString("/m/a b.stl"));
    QVERIFY(QFileInfo(installed("bin/" + opened.first())).isExecutable());
    QVERIFY(QFileInfo(installed("share/icons/hicolor/scalable/apps/" + keys.value("Icon") + ".svg")).isFile());
}

void TestDesktopInstall::entriesListTheFormatsTheLibraryReads()
{
    // The prefix's MIME database before the system's, as a desktop that has
    // the prefix among its data folders sees it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("no-user-data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(installed("share")) + ":/usr/share");
    const QMimeDatabase mimeDatabase;

    const QSet<QString> desktop =
        mimeTypesOf(desktopentry::read(installed("share/applications/solidpane-preview.desktop"), "Desktop Entry"));
    QCOMPARE(mimeTypesOf(m_thumbnailer), desktop);

    PluginFile plugin(installed("lib/solidpane/libsolidpane.so"));
    QString error;
    QVERIFY2(plugin.readMetadata(&error), qPrintable(error));
    // The plugin declares every format of the host's library; this library
    // has readers for fewer.
    QCOMPARE(plugin.formats().size(), 43);
    guardread::loadPlugins();
    QSet<QString> readable;
    for (const f3d::engine::readerInformation &reader : f3d::engine::getReadersInfo())
        for (const std::string &extension : reader.Extensions)
            readable.insert(QString::fromStdString(extension).toLower());
    QStringList read;
    QStringList unread;
    for (const QString &format : plugin.formats()) {
        QSet<QString> types;
        for (const QMimeType &type : mimeDatabase.mimeTypesForFileName("model." + format))
            types.insert(type.name());
        const bool listed = types.intersects(desktop);
        (readable.contains(format) ? read : unread) << format;
        QVERIFY2(listed == readable.contains(format),
                 qPrintable(QString(".%1 is known as %2, which the entries %3")
                                .arg(format, types.isEmpty() ? QString("nothing") : QStringList(types.begin(), types.end()).join(", "),
                                     listed ? "list, but the library has no reader for it" : "leave out")));
    }
    QVERIFY2(read.size() > 30, qPrintable(read.join(", ")));
    QVERIFY(unread.contains("usdz") && unread.contains("vdb"));
}

void TestDesktopInstall::installedPreviewHostFindsTheInstalledPlugin()
{
    // Its refusal names the plugin: it found and read the installed plugin
    // file, which no path into the build tree could have given it.
    const QString notes = fixtures::writeBytes(m_dir.filePath("notes.xyz"), "1 2 3\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const Run run = runProgram(installed("bin/solidpane-preview"), {notes}, QString(), environment);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("the plugin \"solidpane\" does not preview .xyz files"), qPrintable(run.err));
}

Run TestDesktopInstall::thumbnail(const QString &input, const QString &output, int size, const QString &temporary)
{
    const QStringList arguments = desktopentry::substitute(
        m_thumbnailer.value("Exec"),
        {{'s', QString::number(size)}, {'i', input}, {'u', QUrl::fromLocalFile(input).toString()}, {'o', output}});
    // A file manager finds the program on its PATH, which holds the prefix's bin/.
    const QString program = QStandardPaths::findExecutable(arguments.first(), {installed("bin")});
    if (program.isEmpty())
        return Run{-1, QString(), "no " + arguments.first() + " in " + installed("bin")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LIBGL_ALWAYS_SOFTWARE"})
        environment.remove(name);
    environment.insert("PATH", installed("bin") + ":" + environment.value("PATH"));
    if (!temporary.isEmpty())
        environment.insert("TMPDIR", temporary);
    return runProgram(program, arguments.mid(1), QString(), environment);
}

void TestDesktopInstall::writeSettings(const QVariantMap &values)
{
    QSettings settings(installed("lib/solidpane/solidpane.ini"), QSettings::IniFormat);
    settings.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

void TestDesktopInstall::thumbnails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("mesh of 10 k triangles") << fixtures::writeBinaryStlGrid(m_models + "/grid.stl", 10000) << 128;
    QTest::newRow("textured glTF") << fixtures::writeTexturedGltf(m_models + "/square.gltf") << 128;
    QTest::newRow("volume") << fixtures::writeMetaImageVolume(m_models + "/ball.mha") << 128;
    QTest::newRow("STEP, large") << fixtures::writeStepBox(m_models + "/box.step") << 256;
    QTest::newRow("binary glTF") << fixtures::writeGlbCube(m_models + "/cube.glb") << 128;
    QTest::newRow("COLLADA") << fixtures::writeColladaCube(m_models + "/cube.dae") << 128;
    QTest::newRow("3MF") << fixtures::write3mfCube(m_models + "/cube.3mf") << 128;
}

void TestDesktopInstall::thumbnails()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QVERIFY(!file.isEmpty());
    writeSettings({});
    const QString output = m_dir.filePath(QFileInfo(file).fileName() + ".png");
    const Run run = thumbnail(file, output, size);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // A file manager passes whatever it prints on to the session's log.
    QVERIFY2(run.out.isEmpty() && run.err.isEmpty(), qPrintable(run.out + run.err));
    const QImage image(output);
    QVERIFY(!image.isNull());
    QVERIFY(image.hasAlphaChannel());
    QVERIFY2(image.width() <= size && image.height() <= size,
             qPrintable(QString("%1x%2").arg(image.width()).arg(image.height())));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QVERIFY2(coveredPixels(image) > image.width() * image.height() / 20, "hardly any model pixels");
}

void TestDesktopInstall::refusedFilesGetNoThumbnail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("reason");
    QTest::newRow("malformed") << fixtures::writeBytes(m_models + "/noise.stl", QByteArray(3000, '\x9c'))
                               << QVariantMap() << "no thumbnail: The 3D library could not read this file.";
    // A reader that believes the header asks for about 15 GB at once.
    QTest::newRow("over the guard's memory limit")
        << malformed::writeOverclaimingOff(m_models + "/huge.off", 100000000000LL)
        << QVariantMap{{"guard_memory_limit_mib", 1024}} << "needs more than 1024 MiB (guard_memory_limit_mib";
    // It reads past its points.
    QTest::newRow("crashes its reader") << malformed::writeOpeningNoise(m_models + "/crash.ply", 11) << QVariantMap()
                                        << "no thumbnail: The reader crashed on this file.";
    // A chunk length past the end sends the 3DS reader seeking for ever.
    QTest::newRow("never ends") << malformed::writeOpeningNoise(m_models + "/hang.3ds", 7)
                                << QVariantMap{{"thumbnail_time_limit_seconds", 2}}
                                << "no thumbnail: Drawing it took longer than 2 s (thumbnail_time_limit_seconds";
    QTest::newRow("missing") << m_models + "/missing.stl" << QVariantMap() << "no such file";
}

void TestDesktopInstall::refusedFilesGetNoThumbnail()
{
    QFETCH(QString, file);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, reason);
    QVERIFY(!file.isEmpty());
    writeSettings(settings);
    const QString output = m_dir.filePath("refused.png");
    QTemporaryDir temporary(m_dir.filePath("tmp-XXXXXX"));
    QVERIFY(temporary.isValid());
    const Run run = thumbnail(file, output, 128, temporary.path());
    writeSettings({});
    QCOMPARE(run.status, 1);
    // One line: the reason.
    QVERIFY2(run.err.startsWith("solidpane-thumbnailer: ") && run.err.contains(reason) && run.err.count('\n') == 1,
             qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    QVERIFY(!QFileInfo::exists(output));
    // Nothing of the reading is left, also where its process was ended.
    const QStringList left = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
}

void TestDesktopInstall::upAxisComesFromThePluginSettings()
{
    // A square in the z = 0 plane: facing the camera with +Y up, lying flat
    // with +Z up.
    const QString square = fixtures::writeTexturedGltf(m_models + "/up.gltf");
    int covered[2] = {};
    const char *const ups[2] = {"+Y", "+Z"};
    for (int i = 0; i < 2; ++i) {
        writeSettings({{"camera_up_direction", ups[i]}});
        const QString output = m_dir.filePath(QString("up%1.png").arg(i));
        const Run run = thumbnail(square, output, 128);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        covered[i] = coveredPixels(QImage(output));
    }
    writeSettings({});
    QVERIFY2(covered[1] * 2 < covered[0], qPrintable(QString("+Y %1 pixels, +Z %2").arg(covered[0]).arg(covered[1])));
}

QTEST_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
