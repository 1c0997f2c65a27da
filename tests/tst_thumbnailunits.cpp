// The thumbnailer's plain parts: its command line, its settings, the output
// file written in place, the sizes it renders and
// writes, and the Exec line of a desktop entry turned into arguments as a
// file manager does it (the helper the install test runs the entry with); the
// separate files a model names that cannot be read. Then the built program,
// without a display: point clouds of several readers and sizes show, and a
// surface whose counts look like points is drawn as a surface still.

#include "desktopentry.h"
#include "externalfiles.h"
#include "fixtures.h"
#include "outputfile.h"
#include "pointsprites.h"
#include "programrun.h"
#include "thumbnailargs.h"
#include "thumbnailsettings.h"
#include "thumbnailsize.h"

#include <sys/stat.h>

#include <cmath>

#include <QTemporaryDir>
#include <QtTest>

class TestThumbnailUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void settings_data();
    void settings();
    void outputWrittenInPlace();
    void outputMadeWhenMissing();
    void sizePlan_data();
    void sizePlan();
    void fitting_data();
    void fitting();
    void execLine_data();
    void execLine();
    void entryValues();
    void framing_data();
    void framing();
    void unreadableSeparateFiles_data();
    void unreadableSeparateFiles();
    void pointDiameter_data();
    void pointDiameter();
    void pointCloudsShow_data();
    void pointCloudsShow();
    void fewPointsShow();
    void denseColouredCloudShowsItsShape();
    void surfaceWithPointCountsStaysASurface();

private:
    // The thumbnailer's image of `file` at `size`, run as a file manager
    // runs it (no display); a null image, with the reason in `error`, when it
    // makes none.
    QImage thumbnail(const QString &file, int size, QString *error);

    QTemporaryDir m_dir;
    QString m_pluginFolder; // of default settings
};

void TestThumbnailUnits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pluginFolder = m_dir.filePath("plugin");
    QVERIFY(QDir().mkpath(m_pluginFolder));
    QVERIFY(!fixtures::writeBytes(m_pluginFolder + "/solidpane.ini", QByteArray()).isEmpty());
}

QImage TestThumbnailUnits::thumbnail(const QString &file, int size, QString *error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LIBGL_ALWAYS_SOFTWARE"})
        environment.remove(name);
    const QString output = m_dir.filePath(QFileInfo(file).fileName() + ".png");
    QFile::remove(output);
    const programrun::Run run =
        programrun::runProgram(SOLIDPANE_THUMBNAILER,
                               {"--plugin-folder", m_pluginFolder, "--size", QString::number(size), "--", file, output},
                               QString(), environment);
    *error = QString("exit %1: %2").arg(run.status).arg(run.err);
    return run.status == 0 ? QImage(output) : QImage();
}

void TestThumbnailUnits::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("folder");

    QTest::newRow("as the entry runs it") << QStringList{"--size", "256", "--", "/m/a.stl", "/t/a.png"} << "" << 256
                                          << "/m/a.stl" << "/t/a.png" << "";
    QTest::newRow("default size") << QStringList{"a.stl", "a.png"} << "" << 128 << "a.stl" << "a.png" << "";
    QTest::newRow("a name like an option after --")
        << QStringList{"-s", "64", "--plugin-folder", "/p", "--", "--odd.stl", "o.png"} << "" << 64 << "--odd.stl"
        << "o.png" << "/p";
    QTest::newRow("no output") << QStringList{"a.stl"} << "needs INPUT and OUTPUT, got 1" << 0 << "" << "" << "";
    QTest::newRow("three names") << QStringList{"a", "b", "c"} << "got 3" << 0 << "" << "" << "";
    QTest::newRow("size of zero") << QStringList{"-s", "0", "a", "b"} << "--size takes a whole number" << 0 << ""
                                  << "" << "";
    QTest::newRow("size not a number") << QStringList{"--size", "big", "a", "b"} << "not \"big\"" << 0 << "" << ""
                                       << "";
    QTest::newRow("unknown option") << QStringList{"--colour", "a", "b"} << "Unknown option 'colour'" << 0 << ""
                                    << "" << "";
}

void TestThumbnailUnits::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ThumbnailArgsResult result = parseThumbnailArgs(QStringList{"solidpane-thumbnailer"} + arguments);
    QVERIFY(!result.help);
    if (!error.isEmpty()) {
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        return;
    }
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QFETCH(int, size);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, folder);
    QCOMPARE(result.args.size, size);
    QCOMPARE(result.args.input, input);
    QCOMPARE(result.args.output, output);
    QCOMPARE(result.args.pluginFolder, folder);
}

void TestThumbnailUnits::settings_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<bool>("memoryLimited");
    QTest::addColumn<QString>("up");
    QTest::addColumn<int>("adjusted");
    QTest::newRow("empty file") << QVariantMap() << 10000 << true << "+Y" << 0;
    QTest::newRow("a time limit") << QVariantMap{{"thumbnail_time_limit_seconds", "3"}} << 3000 << true << "+Y" << 0;
    QTest::newRow("above the largest") << QVariantMap{{"thumbnail_time_limit_seconds", "99999"}} << 3600000 << true
                                       << "+Y" << 1;
    QTest::newRow("zero") << QVariantMap{{"thumbnail_time_limit_seconds", "0"}} << 10000 << true << "+Y" << 0;
    QTest::newRow("not a number") << QVariantMap{{"thumbnail_time_limit_seconds", "soon"}} << 10000 << true << "+Y"
                                  << 0;
    // Only the guard's memory limit goes with the guard; the time limit is the thumbnailer's own.
    QTest::newRow("guard switched off") << QVariantMap{{"guard_enabled", "false"}, {"thumbnail_time_limit_seconds", "4"}}
                                        << 4000 << false << "+Y" << 0;
    QTest::newRow("up axis") << QVariantMap{{"camera_up_direction", "+Z"}} << 10000 << true << "+Z" << 0;
    QTest::newRow("up axis unknown") << QVariantMap{{"camera_up_direction", "sideways"}} << 10000 << true << "+Y" << 0;
}

void TestThumbnailUnits::settings()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, timeLimitMs);
    QFETCH(bool, memoryLimited);
    QFETCH(QString, up);
    QFETCH(int, adjusted);
    QSettings file(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    file.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.setValue(it.key(), it.value());
    const thumbnailsettings::Settings read = thumbnailsettings::read(file);
    QCOMPARE(read.timeLimitMs, timeLimitMs);
    QCOMPARE(read.memoryLimitMiB > 0, memoryLimited);
    QCOMPARE(read.upDirection, up);
    QCOMPARE(read.adjusted.size(), adjusted);
}

void TestThumbnailUnits::outputWrittenInPlace()
{
    // As tumbler does: it makes the file, keeps it open, and reads the image
    // through that handle once the thumbnailer has ended.
    const QString path = fixtures::writeBytes(m_dir.filePath("held.png"), QByteArray());
    QVERIFY(!path.isEmpty());
    QFile held(path);
    QVERIFY(held.open(QIODevice::ReadOnly));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QString error;
    QVERIFY2(outputfile::writeInPlace(path, "first, longer bytes", &error), qPrintable(error));
    QVERIFY2(outputfile::writeInPlace(path, "second", &error), qPrintable(error));
    QCOMPARE(held.readAll(), QByteArray("second"));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TestThumbnailUnits::outputMadeWhenMissing()
{
    const QString path = m_dir.filePath("new.png");
    QString error;
    QVERIFY2(outputfile::writeInPlace(path, "image", &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("image"));
    QVERIFY(!outputfile::writeInPlace(m_dir.filePath("no-folder/new.png"), "image", &error));
    QVERIFY(!error.isEmpty());
}

void TestThumbnailUnits::sizePlan_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("rendered");
    QTest::addColumn<int>("written");
    QTest::newRow("normal") << 128 << 256 << 128;
    QTest::newRow("xx-large") << 1024 << 2048 << 1024;
    QTest::newRow("beyond the largest") << 5000 << 2048 << 1024;
    QTest::newRow("one pixel") << 1 << 2 << 1;
}

void TestThumbnailUnits::sizePlan()
{
    QFETCH(int, requested);
    QFETCH(int, rendered);
    QFETCH(int, written);
    const thumbnailsize::Plan plan = thumbnailsize::plan(requested);
    QCOMPARE(plan.renderSide, rendered);
    QCOMPARE(plan.outputSide, written);
}

void TestThumbnailUnits::fitting_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("side");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("square, halved") << QSize(256, 256) << 128 << QSize(128, 128);
    QTest::newRow("wide keeps its ratio") << QSize(256, 128) << 128 << QSize(128, 64);
    QTest::newRow("tall keeps its ratio") << QSize(100, 400) << 200 << QSize(50, 200);
    QTest::newRow("fits already") << QSize(100, 80) << 128 << QSize(100, 80);
}

void TestThumbnailUnits::fitting()
{
    QFETCH(QSize, image);
    QFETCH(int, side);
    QFETCH(QSize, fitted);
    // A model in the middle of a transparent frame.
    QImage rendered(image, QImage::Format_ARGB32);
    rendered.fill(Qt::transparent);
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            rendered.setPixel(x, y, qRgba(200, 40, 40, 255));
    const QImage result = thumbnailsize::fit(rendered, side);
    QCOMPARE(result.size(), fitted);
    QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    const QRgb centre = result.pixel(result.width() / 2, result.height() / 2);
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(qRed(centre), 200);
    QVERIFY(thumbnailsize::fit(QImage(), 128).isNull());
}

void TestThumbnailUnits::execLine_data()
{
    using Fields = QHash<QChar, QString>;
    QTest::addColumn<QString>("exec");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QStringList>("arguments");
    const Fields thumbnail{{'s', "128"}, {'i', "/m/a b/it's \"odd\".stl"}, {'o', "/t/out.png"}};
    QTest::newRow("the thumbnailer entry")
        << "solidpane-thumbnailer --size %s -- %i %o" << thumbnail
        << QStringList{"solidpane-thumbnailer", "--size", "128", "--", "/m/a b/it's \"odd\".stl", "/t/out.png"};
    QTest::newRow("a quoted program") << "\"/opt/my tools/thumb\"  %s" << thumbnail
                                      << QStringList{"/opt/my tools/thumb", "128"};
    QTest::newRow("escapes inside quotes") << "sh -c \"echo \\\"\\$HOME\\\" \\\\\"" << Fields()
                                           << QStringList{"sh", "-c", "echo \"$HOME\" \\"};
    QTest::newRow("a code inside an argument") << "thumb --size=%s %i" << Fields{{'s', "64"}, {'i', "/a"}}
                                               << QStringList{"thumb", "--size=64", "/a"};
    QTest::newRow("percent sign") << "thumb 100%% %o" << Fields{{'o', "/o"}} << QStringList{"thumb", "100%", "/o"};
    QTest::newRow("a file code without a file") << "solidpane-preview -- %f" << Fields()
                                                << QStringList{"solidpane-preview", "--"};
}

void TestThumbnailUnits::execLine()
{
    using Fields = QHash<QChar, QString>;
    QFETCH(QString, exec);
    QFETCH(Fields, fields);
    QFETCH(QStringList, arguments);
    QCOMPARE(desktopentry::substitute(exec, fields), arguments);
}

void TestThumbnailUnits::entryValues()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("x.thumbnailer"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# comment\n[Other]\nExec=wrong\n\n[Thumbnailer Entry]\nExec=thumb\\s--size %s\nMimeType=a/b;c/d;\n");
    file.close();
    const QMap<QString, QString> entry = desktopentry::read(file.fileName(), "Thumbnailer Entry");
    QCOMPARE(entry.value("Exec"), QString("thumb --size %s"));
    QCOMPARE(entry.value("MimeType"), QString("a/b;c/d;"));
    QVERIFY(desktopentry::read(file.fileName(), "Desktop Entry").isEmpty());
    QVERIFY(desktopentry::read(dir.filePath("missing"), "Desktop Entry").isEmpty());
}

void TestThumbnailUnits::framing_data()
{
    QTest::addColumn<QRect>("model");   // the drawn pixels in a 200 x 200 render
    QTest::addColumn<bool>("atEdge");
    QTest::addColumn<int>("side");       // of the framed square
    QTest::newRow("centred") << QRect(50, 60, 100, 80) << false << 114;
    QTest::newRow("on the bottom edge") << QRect(40, 100, 120, 100) << true << 136;
    QTest::newRow("off centre") << QRect(0, 0, 30, 30) << true << 34;
    QTest::newRow("one pixel") << QRect(120, 30, 1, 1) << false << 1;
    QTest::newRow("nothing") << QRect() << false << 200;
}

void TestThumbnailUnits::framing()
{
    QFETCH(QRect, model);
    QFETCH(bool, atEdge);
    QFETCH(int, side);
    QImage rendered(200, 200, QImage::Format_ARGB32);
    rendered.fill(Qt::transparent);
    for (int y = model.top(); y <= model.bottom(); ++y)
        for (int x = model.left(); x <= model.right(); ++x)
            rendered.setPixel(x, y, qRgba(10, 200, 10, y == model.top() ? 1 : 255));
    const QRect bounds = thumbnailsize::drawnBounds(rendered);
    QCOMPARE(bounds, model);
    QCOMPARE(thumbnailsize::touchesEdge(bounds, rendered.size()), atEdge);
    const QImage square = thumbnailsize::framed(rendered, bounds, 1);
    QCOMPARE(square.size(), QSize(side, side));
    if (model.isNull())
        return;
    // The model, whole, with the margin clear around it.
    const QRect inSquare = thumbnailsize::drawnBounds(square);
    QCOMPARE(inSquare.size(), model.size());
    const int clear = int(side * thumbnailsize::margin) - 1;
    QVERIFY2(inSquare.left() >= clear && inSquare.top() >= clear && side - 1 - inSquare.right() >= clear
                 && side - 1 - inSquare.bottom() >= clear,
             qPrintable(QString("model at %1,%2 %3x%4 in %5").arg(inSquare.x()).arg(inSquare.y())
                            .arg(inSquare.width()).arg(inSquare.height()).arg(side)));
    QCOMPARE(thumbnailsize::framed(rendered, bounds, 2 * side).size(), QSize(2 * side, 2 * side));
}

void TestThumbnailUnits::unreadableSeparateFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("remove"); // a file to take away after writing
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("glTF, buffer beside it") << "a.gltf" << "" << QStringList();
    QTest::newRow("glTF, buffer gone") << "b.gltf" << "b 1.bin" << QStringList{"b%201.bin"};
    QTest::newRow("glTF, embedded") << "embedded.gltf" << "" << QStringList();
    QTest::newRow("OBJ, material library gone") << "m.obj" << "" << QStringList{"m.mtl"};
    QTest::newRow("STL") << "c.stl" << "" << QStringList();
}

void TestThumbnailUnits::unreadableSeparateFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, remove);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);
    if (file == "embedded.gltf")
        QVERIFY(!fixtures::writeTexturedGltf(path).isEmpty());
    else if (file.endsWith(".gltf"))
        QVERIFY(!fixtures::writeGltfWithSeparateBuffer(path, QFileInfo(file).completeBaseName() + " 1.bin").isEmpty());
    else if (file.endsWith(".obj"))
        QVERIFY(!fixtures::writeBytes(path, "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n").isEmpty());
    else
        QVERIFY(!fixtures::writeAsciiStlCube(path).isEmpty());
    if (!remove.isEmpty())
        QVERIFY(QFile::remove(dir.filePath(remove)));
    QCOMPARE(externalfiles::unreadable(path), expected);
}

void TestThumbnailUnits::pointDiameter_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("points");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<double>("diameter");
    // 1000 points over a square: their spacing in the framed thumbnail.
    QTest::newRow("square") << 256 << 1000 << QRect(0, 0, 400, 400) << 256 * 0.88 / std::sqrt(1000.0);
    // The same points along a thin band are far closer together on screen.
    QTest::newRow("thin band") << 256 << 1000 << QRect(0, 0, 400, 40) << 256 * 0.88 / std::sqrt(10000.0);
    QTest::newRow("no bounds") << 256 << 10000 << QRect() << 2.56;
    QTest::newRow("many, at least 1.5") << 256 << 1000000 << QRect(0, 0, 400, 400) << 1.5;
    QTest::newRow("a few, at most side / 12") << 256 << 5 << QRect(0, 0, 400, 400) << 256 / 12.0;
}

void TestThumbnailUnits::pointDiameter()
{
    QFETCH(int, side);
    QFETCH(int, points);
    QFETCH(QRect, bounds);
    QFETCH(double, diameter);
    QVERIFY2(qAbs(pointsprites::diameter(side, points, bounds) - diameter) < 0.01,
             qPrintable(QString::number(pointsprites::diameter(side, points, bounds))));
}

void TestThumbnailUnits::pointCloudsShow_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("size");
    using F = fixtures::PointCloud;
    const struct
    {
        const char *name;
        F format;
    } formats[] = {{"ASCII PLY", F::AsciiPly}, {"binary PLY", F::BinaryPly}, {"PTS", F::Pts},
                   {"VTP", F::Vtp},            {"glTF points", F::GltfPoints}, {"OBJ points", F::ObjPoints}};
    for (const auto &format : formats)
        for (const int points : {1000, 10000, 100000})
            QTest::addRow("%s, %d points", format.name, points) << int(format.format) << points << 256;
    // The largest thumbnails, where a point the library draws a few pixels
    // across is lost among the gaps.
    QTest::newRow("ASCII PLY, 1000 points, xx-large") << int(F::AsciiPly) << 1000 << 1024;
    QTest::newRow("glTF points, 10000 points, xx-large") << int(F::GltfPoints) << 10000 << 1024;
}

void TestThumbnailUnits::pointCloudsShow()
{
    QFETCH(int, format);
    QFETCH(int, points);
    QFETCH(int, size);
    static const char *const suffixes[] = {"ply", "ply", "pts", "vtp", "gltf", "obj"};
    const QString file = fixtures::writePointCloud(
        m_dir.filePath(QString("cloud%1-%2.%3").arg(format).arg(points).arg(suffixes[format])),
        fixtures::PointCloud(format), points);
    QVERIFY(!file.isEmpty());
    QString error;
    const QImage image = thumbnail(file, size, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), QSize(size, size));
    // The sphere's outline, framed with the margin, is a disc covering 61%
    // of the square; points that close most of it cover more than half of
    // that. Points a pixel across cover under a tenth of the square.
    const int covered = programrun::coveredPixels(image);
    QVERIFY2(covered > 0.3 * size * size,
             qPrintable(QString("%1 of %2 pixels drawn").arg(covered).arg(size * size)));
}

void TestThumbnailUnits::fewPointsShow()
{
    // Five vertices and one point element naming them: the library draws each
    // a few pixels across, which the thumbnail scales down to almost nothing.
    const QString file = fixtures::writeBytes(m_dir.filePath("few.obj"),
                                              "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.3\nv 0.5 0.5 1\np 1 2 3 4 5\n");
    QVERIFY(!file.isEmpty());
    QString error;
    const QImage image = thumbnail(file, 256, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // Five points of at least side / 16 across.
    const int covered = programrun::coveredPixels(image);
    QVERIFY2(covered > 5 * 16 * 16, qPrintable(QString("%1 pixels drawn").arg(covered)));
}

void TestThumbnailUnits::denseColouredCloudShowsItsShape()
{
    // 13 k points with a colour each, a gently curved square patch as a scan
    // gives it: its shape whole, with the margin of a mesh's thumbnail.
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 12996\nproperty float x\n"
                       "property float y\nproperty float z\nproperty uchar red\nproperty uchar green\n"
                       "property uchar blue\nend_header\n";
    for (int i = 0; i < 114; ++i)
        for (int j = 0; j < 114; ++j) {
            const float point[3] = {i / 114.0f, j / 114.0f, float(0.05 * std::sin(6.0 * i / 114) * std::cos(5.0 * j / 114))};
            bytes.append(reinterpret_cast<const char *>(point), sizeof point);
            bytes.append(char(80 + i)).append(char(60 + j)).append(char(90));
        }
    const QString file = fixtures::writeBytes(m_dir.filePath("scan.ply"), bytes);
    QVERIFY(!file.isEmpty());
    QString error;
    const QImage image = thumbnail(file, 256, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    const QRect bounds = thumbnailsize::drawnBounds(image);
    const int clear = image.width() / 25;
    QVERIFY2(bounds.left() >= clear && bounds.top() >= clear && image.width() - 1 - bounds.right() >= clear
                 && image.height() - 1 - bounds.bottom() >= clear,
             qPrintable(QString("cloud at %1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width())
                            .arg(bounds.height())));
    // Closed, as the patch is, and as light as a mesh's surface.
    const int covered = programrun::coveredPixels(image);
    QVERIFY2(covered > 0.6 * bounds.width() * bounds.height() * 0.5, qPrintable(QString("%1 pixels drawn").arg(covered)));
    qint64 lightness = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                lightness += qGray(image.pixel(x, y));
    QVERIFY2(lightness / qMax(1, covered) > 100, qPrintable(QString("mean grey %1").arg(lightness / qMax(1, covered))));
}

void TestThumbnailUnits::surfaceWithPointCountsStaysASurface()
{
    // A torus of quads has as many faces as vertices, the counts of a cloud
    // of vertex cells; drawn as points it would be a ring of dots. Its
    // thumbnail is that of the same surface made of triangles, whose counts
    // are a surface's.
    QString error;
    const QImage quads = thumbnail(fixtures::writeTorusObj(m_dir.filePath("quads.obj"), false), 128, &error);
    QVERIFY2(!quads.isNull(), qPrintable(error));
    const QImage triangles = thumbnail(fixtures::writeTorusObj(m_dir.filePath("triangles.obj"), true), 128, &error);
    QVERIFY2(!triangles.isNull(), qPrintable(error));
    QCOMPARE(quads.size(), triangles.size());
    int differing = 0;
    for (int y = 0; y < quads.height(); ++y)
        for (int x = 0; x < quads.width(); ++x)
            differing += (qAlpha(quads.pixel(x, y)) > 128) != (qAlpha(triangles.pixel(x, y)) > 128);
    QVERIFY2(differing < quads.width() * quads.height() / 100, qPrintable(QString("%1 pixels differ").arg(differing)));
    QVERIFY(programrun::coveredPixels(quads) > quads.width() * quads.height() / 10);
}

QTEST_MAIN(TestThumbnailUnits)
#include "tst_thumbnailunits.moc"
