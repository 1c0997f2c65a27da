// The Debian package as the machine's own tools see it: CPack makes it from
// the build tree, dpkg-deb lists and unpacks it, lintian judges it, dpkg
// installs and purges it in a root of its own, and the unpacked usr/ tree,
// laid over the system's /usr, runs the thumbnailer the way GNOME's
// thumbnail factory does, under bubblewrap. Nothing is installed into the
// machine's /usr.

#include "desktopentry.h"
#include "fixtures.h"
#include "gnomesandbox.h"
#include "installlayout.h"
#include "malformed.h"
#include "programrun.h"
#include "tumblerqueue.h"

#include <QCryptographicHash>

#include <QDirIterator>

#include <unistd.h>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using programrun::coveredPixels;
using programrun::Run;
using programrun::runProgram;

namespace {

// The smallest rectangle that holds every pixel that is not fully transparent.
QRect drawnBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A desktop program's environment with `home` as its home: without the
// display, the session bus and the folders of the test's own session, which
// each test gives as it needs them.
QProcessEnvironment desktopEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LIBGL_ALWAYS_SOFTWARE",
                             "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "TMPDIR",
                             "QT_PLUGIN_PATH", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(name);
    environment.insert("HOME", home);
    environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    return environment;
}

// An OBJ file that reads: three vertices, but no face, line or point to draw.
QString writeVerticesOnlyObj(const QString &path)
{
    return fixtures::writeBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
}

} // namespace

class TestDebianPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void files_data();
    void files();
    void nothingButItsFolders();
    void librariesStrippedAndOnce();
    void depends_data();
    void depends();
    void cachesAreRefreshedByTriggers_data();
    void cachesAreRefreshedByTriggers();
    void mimeTypesReachTheEntries_data();
    void mimeTypesReachTheEntries();
    void lintianFindsNoErrorOrWarning();
    void maintainerSignsTheChangelog();
    void copyrightNamesEveryLicence();
    void purgeLeavesNothing();
    void thumbnailsInGnomeSandbox_data();
    void thumbnailsInGnomeSandbox();
    void emptyDrawingGetsNoThumbnail();
    void separateFilesAreNamed();
    void thumbnailsInThunar();
    void rootWritesNothingBelowUsr();
    void kdePackage();
    void thumbnailsInKde();

private:
    // The thumbnailer entry's Exec line run inside GNOME's sandbox on `file`;
    // `folder` is the sandbox's /tmp.
    Run thumbnailInSandbox(const QString &file, const QString &folder, int size);

    QTemporaryDir m_dir;
    QString m_package;
    QString m_kdePackage; // empty where the KDE plugin is not built
    QString m_root;           // the unpacked package
    QStringList m_listing;    // its paths, without the leading "./"
    QMap<QString, QString> m_thumbnailer;
    QStringList m_usr; // bwrap's arguments for the system's /usr with the package's laid over it
    // bwrap's arguments for the system with the packages installed: m_usr, /etc, /proc and /dev.
    QStringList installedSystem() const
    {
        return m_usr + gnomesandbox::topLevelFolders()
               + QStringList{"--ro-bind", "/etc", "/etc", "--proc", "/proc", "--dev", "/dev"};
    }
};

void TestDebianPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"dpkg-deb", "lintian", "bwrap"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(QString("%1 missing: scripts/setup.sh installs it").arg(tool)));
    const QString out = m_dir.filePath("package");
    const Run cpack = runProgram(CPACK_COMMAND, {"-G", "DEB", "-B", out}, BUILD_DIR);
    QVERIFY2(cpack.status == 0, qPrintable(cpack.out + cpack.err));
    m_package = QDir(out).filePath(QString("solidpane_%1_amd64.deb").arg(PROJECT_VERSION));
    QVERIFY2(QFileInfo(m_package).isFile(), qPrintable(cpack.out));

    const Run contents = runProgram("dpkg-deb", {"-c", m_package});
    QVERIFY2(contents.status == 0, qPrintable(contents.err));
    static const QRegularExpression pathColumn(R"(\s\./(\S*)(?: -> .*)?$)");
    for (const QString &line : contents.out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = pathColumn.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        if (!match.captured(1).isEmpty() && !match.captured(1).endsWith('/'))
            m_listing << match.captured(1);
    }
    m_root = m_dir.filePath("root");
    const Run unpack = runProgram("dpkg-deb", {"-x", m_package, m_root});
    QVERIFY2(unpack.status == 0, qPrintable(unpack.err));
#ifdef KDE_PREVIEW_PROBE
    // Both packages installed, as KDE's users have them.
    m_kdePackage = QDir(out).filePath(QString("solidpane-kde_%1_amd64.deb").arg(PROJECT_VERSION));
    const Run unpackKde = runProgram("dpkg-deb", {"-x", m_kdePackage, m_root});
    QVERIFY2(unpackKde.status == 0, qPrintable(unpackKde.err));
#endif
    m_thumbnailer =
        desktopentry::read(m_root + "/usr/share/thumbnailers/solidpane.thumbnailer", "Thumbnailer Entry");
    QVERIFY(m_thumbnailer.contains("Exec"));
    m_usr = gnomesandbox::mergedUsr(m_root + "/usr", m_dir.filePath("usr-tree"));
    QVERIFY(!m_usr.isEmpty());
}

void TestDebianPackage::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    for (const installlayout::File &file : installlayout::files)
        QTest::newRow(file.what) << QStringLiteral("usr/%1").arg(QLatin1String(file.path)) << file.executable;
    QTest::newRow("copyright") << "usr/share/doc/solidpane/copyright" << false;
    QTest::newRow("changelog") << "usr/share/doc/solidpane/changelog.gz" << false;
    QTest::newRow("manual page of the preview host") << "usr/share/man/man1/solidpane-preview.1.gz" << false;
    QTest::newRow("manual page of the thumbnailer") << "usr/share/man/man1/solidpane-thumbnailer.1.gz" << false;
}

void TestDebianPackage::files()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    QVERIFY2(m_listing.contains(path), qPrintable(m_listing.join('\n')));
    const QFileInfo info(m_root + "/" + path);
    QCOMPARE(info.isExecutable(), executable);
}

void TestDebianPackage::nothingButItsFolders()
{
    // The caches belong to the system, which rebuilds them from every
    // package's files; a package that shipped them would leave them stale.
    static const QStringList folders = {
        "usr/bin/",           "usr/lib/solidpane/",     "usr/share/applications/",
        "usr/share/thumbnailers/", "usr/share/mime/packages/", "usr/share/icons/hicolor/scalable/apps/",
        "usr/share/doc/solidpane/", "usr/share/lintian/overrides/", "usr/share/man/man1/"};
    for (const QString &path : std::as_const(m_listing)) {
        const bool inside = std::any_of(folders.begin(), folders.end(),
                                        [&](const QString &folder) { return path.startsWith(folder); });
        QVERIFY2(inside, qPrintable(path + " is outside the package's folders"));
        QVERIFY2(!path.endsWith(".ini"), qPrintable(path + ": the settings are the users'"));
    }
    QCOMPARE(m_listing.filter(QRegularExpression("^usr/bin/")).size(), 2);
}

void TestDebianPackage::librariesStrippedAndOnce()
{
    static const QRegularExpression hashed(R"(^(lib[^-]+)-[0-9a-f]{8}(\.so.*)$)");
    QSet<QString> stems;
    for (const QString &path : std::as_const(m_listing)) {
        const QString file = m_root + "/" + path;
        QFile elf(file);
        QVERIFY(elf.open(QIODevice::ReadOnly));
        if (elf.read(4) != "\x7f" "ELF")
            continue;
        const Run sections = runProgram("readelf", {"-S", "-W", file});
        QVERIFY2(sections.status == 0, qPrintable(sections.err));
        QVERIFY2(!sections.out.contains(" .symtab ") && !sections.out.contains(" .debug_"),
                 qPrintable(path + " is not stripped"));
        if (!path.startsWith("usr/lib/solidpane/lib"))
            continue;
        // libhdf5-<hash>.so.310 and libhdf5.so.310 would be two copies of one library in every process.
        QString stem = QFileInfo(path).fileName();
        const QRegularExpressionMatch match = hashed.match(stem);
        if (match.hasMatch())
            stem = match.captured(1) + match.captured(2);
        stem = stem.left(stem.indexOf(".so"));
        QVERIFY2(!stems.contains(stem), qPrintable(QString("%1 twice").arg(stem)));
        stems.insert(stem);
    }
    QVERIFY(stems.contains("libf3d"));
}

void TestDebianPackage::depends_data()
{
    QTest::addColumn<QString>("package");
    for (const char *name : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                             "libqt6openglwidgets6", "libqt6svg6", "libegl-mesa0", "qt6-qpa-plugins"})
        QTest::newRow(name) << name;
}

void TestDebianPackage::depends()
{
    QFETCH(QString, package);
    const Run field = runProgram("dpkg-deb", {"-f", m_package, "Depends"});
    QVERIFY2(field.status == 0, qPrintable(field.err));
    QStringList names;
    for (const QString &relation : field.out.split(',', Qt::SkipEmptyParts))
        names << relation.trimmed().section(' ', 0, 0);
    QVERIFY2(names.contains(package), qPrintable(field.out));
    // Computed from this machine's libraries: every package named is one of its own.
    const Run known = runProgram("dpkg-query", QStringList{"-W"} + names);
    QVERIFY2(known.status == 0, qPrintable(known.err));
}

void TestDebianPackage::cachesAreRefreshedByTriggers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("folder");
    QTest::newRow("MIME database") << "shared-mime-info" << "usr/share/mime/packages/";
    QTest::newRow("desktop entries") << "desktop-file-utils" << "usr/share/applications/";
}

void TestDebianPackage::cachesAreRefreshedByTriggers()
{
    // The packages that own the caches watch the folders the package
    // installs into; dpkg runs their refresh after the package's files land
    // and after they are gone.
    QFETCH(QString, trigger);
    QFETCH(QString, folder);
    QVERIFY(!m_listing.filter(QRegularExpression("^" + QRegularExpression::escape(folder))).isEmpty());
    QFile triggers("/var/lib/dpkg/info/" + trigger + ".triggers");
    QVERIFY2(triggers.open(QIODevice::ReadOnly), qPrintable(triggers.fileName()));
    const QString text = QString::fromUtf8(triggers.readAll());
    static const QRegularExpression interest(R"(^interest(?:-noawait)?\s+(\S+)\s*$)",
                                             QRegularExpression::MultilineOption);
    QStringList watched;
    for (auto it = interest.globalMatch(text); it.hasNext();)
        watched << it.next().captured(1);
    QVERIFY2(watched.contains("/" + folder.chopped(1)), qPrintable(text));
    // So the package needs no script of its own for them.
    const Run control = runProgram("dpkg-deb", {"-I", m_package, "postrm"});
    QVERIFY(!control.out.contains("update-mime-database") && !control.out.contains("update-desktop-database"));
}

void TestDebianPackage::mimeTypesReachTheEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    const QByteArray triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    QTest::newRow("OBJ") << "plain.obj" << triangle << "model/obj";
    // Bytes that do not look like text made shared-mime-info guess by the
    // other type that has *.obj, TGIF's drawings.
    QTest::newRow("OBJ, binary-looking comment") << "odd.obj" << QByteArray("#\x01\x02\x9c\x00\n") + triangle
                                                 << "model/obj";
    QTest::newRow("TGIF drawing, by its magic") << "drawing.obj" << QByteArray("%TGIF 4.2.5\nstate(0,37).\n")
                                                << "application/x-tgif";
    QTest::newRow("type of the package's own") << "grid.vtu"
                                               << QByteArray("<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\"/>\n")
                                               << "application/x-vtk-unstructured-grid";
}

void TestDebianPackage::mimeTypesReachTheEntries()
{
    // The database the MIME trigger builds: the package's description with
    // the system's, as a desktop session reads them.
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    const QString share = m_dir.filePath("mime-share");
    if (!QFileInfo::exists(share + "/mime/mime.cache")) {
        QVERIFY(QDir().mkpath(share + "/mime/packages"));
        QVERIFY(QFile::copy(m_root + "/usr/share/mime/packages/solidpane.xml", share + "/mime/packages/solidpane.xml"));
        const Run update = runProgram("update-mime-database", {share + "/mime"});
        QVERIFY2(update.status == 0, qPrintable(update.err));
    }
    const QString file = fixtures::writeBytes(m_dir.filePath(name), bytes);
    QVERIFY(!file.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_DIRS", share + ":/usr/share");
    environment.insert("XDG_DATA_HOME", m_dir.filePath("no-user-data"));
    environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    const Run query = runProgram("xdg-mime", {"query", "filetype", file}, QString(), environment);
    QVERIFY2(query.status == 0, qPrintable(query.err));
    QCOMPARE(query.out.trimmed(), type);
    const QStringList listed = m_thumbnailer.value("MimeType").split(';', Qt::SkipEmptyParts);
    QCOMPARE(listed.contains(type), type != "application/x-tgif");
}

void TestDebianPackage::lintianFindsNoErrorOrWarning()
{
    // The overrides the package ships say why each one it keeps is right.
    QStringList packages = {m_package};
    if (!m_kdePackage.isEmpty())
        packages << m_kdePackage;
    const Run lintian = runProgram("lintian", QStringList{"--fail-on", "error,warning"} + packages);
    QStringList findings;
    for (const QString &line : lintian.out.split('\n'))
        if (line.startsWith("E: ") || line.startsWith("W: "))
            findings << line;
    QVERIFY2(lintian.status == 0 && findings.isEmpty(), qPrintable(lintian.out + lintian.err));
}

void TestDebianPackage::maintainerSignsTheChangelog()
{
    const Run field = runProgram("dpkg-deb", {"-f", m_package, "Maintainer"});
    QVERIFY2(field.status == 0, qPrintable(field.err));
    const QString maintainer = field.out.trimmed();
    QVERIFY2(QRegularExpression(R"(^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$)").match(maintainer).hasMatch(), qPrintable(maintainer));
    const Run changelog = runProgram("zcat", {m_root + "/usr/share/doc/solidpane/changelog.gz"});
    QVERIFY2(changelog.status == 0, qPrintable(changelog.err));
    QVERIFY2(changelog.out.contains("\n -- " + maintainer + "  "), qPrintable(changelog.out));
    QVERIFY(changelog.out.startsWith(QString("solidpane (%1) ").arg(PROJECT_VERSION)));
}

void TestDebianPackage::copyrightNamesEveryLicence()
{
    QFile file(m_root + "/usr/share/doc/solidpane/copyright");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The project's own licence in full, as the source tree's LICENSE has it.
    QFile license(SOURCE_DIR "/LICENSE");
    QVERIFY(license.open(QIODevice::ReadOnly));
    QVERIFY(text.contains(QString::fromUtf8(license.readAll()).trimmed()));
    // Each library beside libf3d by name.
    for (const QString &path : std::as_const(m_listing)) {
        static const QRegularExpression library(R"(^usr/lib/solidpane/lib([a-z0-9_]+?)(?:-[0-9a-f]{8})?\.so)");
        const QRegularExpressionMatch match = library.match(path);
        if (!match.hasMatch() || match.captured(1) == "solidpane")
            continue;
        QVERIFY2(text.contains("(lib" + match.captured(1)) || text.contains(" lib" + match.captured(1) + ")")
                     || text.contains(", lib" + match.captured(1) + ")"),
                 qPrintable(path + " is not named"));
    }
    for (const char *licence : {"BSD-3-Clause", "LGPL-2.1", "Apache-2.0", "MPL-2.0"})
        QVERIFY2(text.contains(licence), licence);
}

void TestDebianPackage::purgeLeavesNothing()
{
    // dpkg in a root of its own, running the package's scripts against it.
    const QString root = m_dir.filePath("dpkg-root");
    for (const char *folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
        QVERIFY(QDir().mkpath(root + "/" + folder));
    for (const char *file : {"var/lib/dpkg/status", "var/lib/dpkg/available"})
        QVERIFY(fixtures::writeBytes(root + "/" + file, QByteArray()) != QString());
    const QStringList dpkg = {"--root=" + root, "--force-script-chrootless", "--force-depends"};
    const Run install = runProgram("dpkg", dpkg + QStringList{"-i", m_package});
    QVERIFY2(install.status == 0, qPrintable(install.out + install.err));
    QVERIFY(QFileInfo(root + "/usr/bin/solidpane-thumbnailer").isFile());
    // What a run as root leaves: its choices beside the plugin.
    QVERIFY(!fixtures::writeBytes(root + "/usr/lib/solidpane/solidpane.ini", "sidebar_visible=false\n").isEmpty());

    const Run purge = runProgram("dpkg", dpkg + QStringList{"--purge", "solidpane"});
    QVERIFY2(purge.status == 0, qPrintable(purge.out + purge.err));
    QStringList left;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        if (!path.startsWith("var"))
            left << path;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
}

Run TestDebianPackage::thumbnailInSandbox(const QString &file, const QString &folder, int size)
{
    const QString input = gnomesandbox::sandboxInput(QFileInfo(file).suffix());
    const QStringList command = desktopentry::substitute(
        m_thumbnailer.value("Exec"), {{'s', QString::number(size)},
                                      {'i', input},
                                      {'u', QUrl::fromLocalFile(input).toString()},
                                      {'o', gnomesandbox::sandboxOutput()}});
    // The file manager's own environment, without a display; its home is a
    // folder that inside the sandbox falls in the private /tmp, where
    // anything the thumbnailer wrote there would be seen.
    const QProcessEnvironment environment = desktopEnvironment("/tmp/home");
    const Run run = runProgram("bwrap", gnomesandbox::arguments(m_usr, folder, file) + command, QString(), environment);
    QFile::remove(gnomesandbox::inputMountPoint(folder, file));
    return run;
}

void TestDebianPackage::thumbnailsInGnomeSandbox_data()
{
    const QString models = m_dir.filePath("models");
    QVERIFY(QDir().mkpath(models));
    QTest::addColumn<QString>("file");
    QTest::newRow("mesh") << fixtures::writeBinaryStlGrid(models + "/grid.stl", 10000);
    QTest::newRow("glTF") << fixtures::writeTexturedGltf(models + "/square.gltf");
    QTest::newRow("volume") << fixtures::writeMetaImageVolume(models + "/ball.mha");
    QTest::newRow("point cloud") << fixtures::writePlyPointCloud(models + "/sphere.ply");
    QTest::newRow("STEP") << fixtures::writeStepBox(models + "/box.step");
}

void TestDebianPackage::thumbnailsInGnomeSandbox()
{
    QFETCH(QString, file);
    QVERIFY(!file.isEmpty());
    QTemporaryDir folder(m_dir.filePath("sandbox-XXXXXX"));
    QVERIFY(folder.isValid());
    const Run run = thumbnailInSandbox(file, folder.path(), 256);
    QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
    const QImage image(folder.filePath("gnome-desktop-thumbnailer.png"));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() <= 256 && image.height() <= 256);
    const int covered = coveredPixels(image);
    QVERIFY2(covered > image.width() * image.height() / 50, qPrintable(QString("%1 model pixels").arg(covered)));
    // Whole, with a margin on every side: nothing cut, nothing touching the edge.
    const QRect bounds = drawnBounds(image);
    const int clear = image.width() / 25;
    QVERIFY2(bounds.left() >= clear && bounds.top() >= clear && image.width() - 1 - bounds.right() >= clear
                 && image.height() - 1 - bounds.bottom() >= clear,
             qPrintable(QString("model at %1,%2 %3x%4 in %5x%6").arg(bounds.x()).arg(bounds.y()).arg(bounds.width())
                            .arg(bounds.height()).arg(image.width()).arg(image.height())));
    // GNOME refuses a thumbnailer that leaves anything else behind (the
    // input's mount point it removes itself).
    const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(left, QStringList{"gnome-desktop-thumbnailer.png"});
}

void TestDebianPackage::emptyDrawingGetsNoThumbnail()
{
    const QString file = writeVerticesOnlyObj(m_dir.filePath("vertices.obj"));
    QVERIFY(!file.isEmpty());
    QTemporaryDir folder(m_dir.filePath("sandbox-XXXXXX"));
    QVERIFY(folder.isValid());
    const Run run = thumbnailInSandbox(file, folder.path(), 128);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("nothing to draw"), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(folder.filePath("gnome-desktop-thumbnailer.png")));
}

void TestDebianPackage::separateFilesAreNamed()
{
    // Beside the file on the disk, but not in the sandbox.
    const QString file = fixtures::writeGltfWithSeparateBuffer(m_dir.filePath("triangle.gltf"), "triangle.bin");
    QVERIFY(!file.isEmpty());
    QTemporaryDir folder(m_dir.filePath("sandbox-XXXXXX"));
    QVERIFY(folder.isValid());
    const Run run = thumbnailInSandbox(file, folder.path(), 128);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("cannot be read here: triangle.bin"), qPrintable(run.err));
}

void TestDebianPackage::thumbnailsInThunar()
{
    // tumblerd with the package laid over /usr, as if installed; the models,
    // the bus and the thumbnail cache bound where it finds them, and a /tmp
    // of its own, to see what is left there.
    const QString daemon = tumblerqueue::daemonProgram();
    QVERIFY2(!daemon.isEmpty(), "tumblerd missing: scripts/setup.sh installs the Debian package tumbler");
    const QString base = m_dir.filePath("tumbler");
    for (const char *folder : {"models", "bus", "cache", "tmp"})
        QVERIFY(QDir().mkpath(base + "/" + folder));
    struct Model
    {
        const char *name;
        QString file;
        const char *type;
        bool drawn;
    };
    const QString models = base + "/models";
    const Model table[] = {
        {"mesh", fixtures::writeBinaryStlGrid(models + "/grid.stl", 10000), "model/stl", true},
        {"glTF", fixtures::writeTexturedGltf(models + "/square.gltf"), "model/gltf+json", true},
        {"point cloud", fixtures::writePlyPointCloud(models + "/sphere.ply"), "model/x-ply", true},
        {"STEP", fixtures::writeStepBox(models + "/box.step"), "model/step", true},
        {"volume", fixtures::writeMetaImageVolume(models + "/ball.mha"), "application/x-metaimage", true},
        // It reads past its points.
        {"crashes its reader", malformed::writeOpeningNoise(models + "/crash.ply", 11), "model/x-ply", false},
    };
    QStringList uris;
    QStringList types;
    for (const Model &model : table) {
        QVERIFY2(!model.file.isEmpty(), model.name);
        uris << QUrl::fromLocalFile("/run/models/" + QFileInfo(model.file).fileName()).toString();
        types << model.type;
    }
    QStringList launcher = QStringList{"bwrap"} + installedSystem();
    launcher << "--bind" << base + "/tmp" << "/tmp" << "--ro-bind" << models << "/run/models"
             << "--bind" << base + "/bus" << "/run/bus" << "--bind" << base + "/cache" << "/run/cache"
             << "--unshare-pid" << "--die-with-parent";
    QProcessEnvironment environment = desktopEnvironment("/run/cache");
    environment.insert("XDG_CACHE_HOME", "/run/cache");
    // Tumbler's own account of each thumbnailer run, for a failure's message.
    environment.insert("G_MESSAGES_DEBUG", "all");
    tumblerqueue::Session tumbler(base + "/bus", "/run/bus/bus", launcher, environment);
    QVERIFY2(tumbler.started().isEmpty(), qPrintable(tumbler.started()));
    const tumblerqueue::Outcome outcome = tumbler.thumbnail(uris, types, 120000);
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
    const QString log = tumbler.log();
    if (!outcome.finished)
        qWarning().noquote() << log.right(6000);
    QVERIFY2(outcome.finished, "tumbler did not finish the request (its log above)");

    for (int i = 0; i < int(std::size(table)); ++i) {
        const QString uri = uris[i];
        const QString name = QString::fromLatin1(table[i].name);
        QVERIFY2(outcome.ready.contains(uri) == table[i].drawn && outcome.errors.contains(uri) == !table[i].drawn,
                 qPrintable(name + ": " + outcome.errors.value(uri, "ready") + "\n" + log.right(3000)));
        // Where the freedesktop cache keeps it: the MD5 of the URI.
        const QString hash = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
        const QImage image(base + "/cache/thumbnails/normal/" + hash + ".png");
        if (!table[i].drawn)
            continue;
        QVERIFY2(!image.isNull(), qPrintable(name + ": " + outcome.errors.value(uri)));
        QVERIFY2(image.width() <= 128 && image.height() <= 128, qPrintable(name));
        QVERIFY2(coveredPixels(image) > image.width() * image.height() / 50, qPrintable(name));
    }
    const QStringList left = QDir(base + "/tmp").entryList({"solidpane*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
}

void TestDebianPackage::rootWritesNothingBelowUsr()
{
    // The package's folder writable, as it is for root on an installed
    // system; the viewer run as root, with its home in a folder of the
    // test's, on an X server of its own (xvfb-run), until its screenshot.
    const QString home = m_dir.filePath("root-home");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(m_dir.filePath("viewed")));
    const QString model = fixtures::writeBinaryStlGrid(m_dir.filePath("viewed/grid.stl"), 1000);
    QVERIFY(!model.isEmpty());
    const QString beside = m_root + "/usr/lib/solidpane/solidpane.ini";
    QFile::remove(beside);
    QStringList arguments = {"-a", "-s", "-screen 0 1280x1024x24", "bwrap"};
    arguments << installedSystem() << "--bind" << m_root + "/usr/lib/solidpane" << "/usr/lib/solidpane"
              << "--bind" << "/tmp" << "/tmp"
              << "--bind" << home << "/run/home" << "--die-with-parent"
              << "/usr/bin/solidpane-preview" << "--screenshot" << m_dir.filePath("viewed.png") << model;
    QProcessEnvironment environment = desktopEnvironment("/run/home");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QCOMPARE(getuid(), uid_t(0));
    const Run run = runProgram("xvfb-run", arguments, QString(), environment);
    QVERIFY2(run.status == 0, qPrintable(QString::number(run.status) + run.out + run.err));
    // It closed the viewer, which writes the sidebar's state.
    QVERIFY2(!QFileInfo::exists(beside), qPrintable(beside + " was written"));
    QFile user(home + "/.config/solidpane/solidpane.ini");
    QVERIFY2(user.open(QIODevice::ReadOnly), "root's own settings file was not written");
    QVERIFY(user.readAll().contains("sidebar_visible"));
}

void TestDebianPackage::kdePackage()
{
    if (m_kdePackage.isEmpty())
        QSKIP("the KDE thumbnail plugin is not built here (libkf5kio-dev missing)");
    // The plugin alone, where KIO looks for thumbnail plugins, with KDE's
    // libraries among its dependencies and not among solidpane's.
    const Run contents = runProgram("dpkg-deb", {"-c", m_kdePackage});
    QVERIFY2(contents.out.contains("./usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/thumbcreator/solidpanethumbnail.so"),
             qPrintable(contents.out));
    const Run depends = runProgram("dpkg-deb", {"-f", m_kdePackage, "Depends"});
    QVERIFY2(depends.out.contains(QString("solidpane (= %1)").arg(PROJECT_VERSION)) && depends.out.contains("libkf5kiogui5"),
             qPrintable(depends.out));
    const Run main = runProgram("dpkg-deb", {"-f", m_package, "Depends"});
    QVERIFY2(!main.out.contains("kf5") && !main.out.contains("qt5"), qPrintable(main.out));
}

void TestDebianPackage::thumbnailsInKde()
{
#ifndef KDE_PREVIEW_PROBE
    QSKIP("the KDE thumbnail plugin is not built here (libkf5kio-dev missing)");
#else
    // KIO::PreviewJob, the call Dolphin makes, with the plugins KIO enables by
    // default, in the package's /usr with an X server (xvfb-run) and a session
    // bus (dbus-run-session) of its own. The MIME database as the package's
    // trigger leaves it.
    const QString base = m_dir.filePath("kde");
    for (const char *folder : {"models", "home", "share/mime/packages"})
        QVERIFY(QDir().mkpath(base + "/" + folder));
    QVERIFY(QFile::copy(m_root + "/usr/share/mime/packages/solidpane.xml", base + "/share/mime/packages/solidpane.xml"));
    const Run update = runProgram("update-mime-database", {base + "/share/mime"});
    QVERIFY2(update.status == 0, qPrintable(update.err));
    const QString models = base + "/models";
    const QStringList files = {
        fixtures::writeBinaryStlGrid(models + "/grid.stl", 10000),
        fixtures::writeTexturedGltf(models + "/square.gltf"),
        fixtures::writePlyPointCloud(models + "/sphere.ply"),
        fixtures::writeObjCube(models + "/cube.obj"),
        fixtures::writeStepBox(models + "/box.step"),
        fixtures::writeGlbCube(models + "/cube.glb"),
        fixtures::writeColladaCube(models + "/cube.dae"),
        fixtures::write3mfCube(models + "/cube.3mf"),
    };
    QVERIFY(!files.contains(QString()));
    QStringList arguments = {"-a", "-s", "-screen 0 1280x1024x24", "bwrap"};
    arguments << installedSystem() << "--bind" << "/tmp" << "/tmp" << "--bind" << base + "/home" << "/run/home"
              << "--ro-bind" << KDE_PREVIEW_PROBE << "/run/kdepreviewprobe" << "--die-with-parent"
              << "dbus-run-session" << "--" << "/run/kdepreviewprobe";
    arguments << files;
    QProcessEnvironment environment = desktopEnvironment("/run/home");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_DATA_DIRS", base + "/share:/usr/share");
    const Run run = runProgram("xvfb-run", arguments, QString(), environment);
    QVERIFY2(run.status == 0, qPrintable(QString::number(run.status) + run.out + run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.first().startsWith("plugins\t") && lines.first().contains("solidpanethumbnail"),
             qPrintable(run.out));
    for (const QString &file : files) {
        const QStringList found = lines.filter(QRegularExpression("^" + QRegularExpression::escape(file) + "\t"));
        QVERIFY2(found.size() == 1, qPrintable(file + "\n" + run.out + run.err));
        const QStringList fields = found.first().split('\t');
        QVERIFY2(fields.value(1) == "ok", qPrintable(found.first() + "\n" + run.err.right(3000)));
        const QStringList size = fields.value(2).split('x');
        const int area = size.value(0).toInt() * size.value(1).toInt();
        QVERIFY2(area > 0 && fields.value(3).toInt() > area / 50, qPrintable(found.first()));
    }
#endif
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debianpackage.moc"
