// The preview host's sequence mode without a window: its command line, the
// rows it prints, where its frames go, and the frame check it relies on.

#include "framecapture.h"
#include "previewargs.h"
#include "sequencerun.h"

#include <QImage>
#include <QtTest>

class TestSequenceRun : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void rowsAreOneLineOfFourFields_data();
    void rowsAreOneLineOfFourFields();
    void framesAndPeak();
    void frameCheckLooksAtColourOnly_data();
    void frameCheckLooksAtColourOnly();
};

void TestSequenceRun::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("screenshotDir");

    QTest::newRow("several files") << QStringList{"--each", "a.stl", "b.ply", "c.gltf"} << ""
                                   << QStringList{"a.stl", "b.ply", "c.gltf"} << "";
    QTest::newRow("one file") << QStringList{"--each", "a.stl"} << "" << QStringList{"a.stl"} << "";
    QTest::newRow("the same file twice") << QStringList{"a.stl", "--each", "a.stl"} << ""
                                         << QStringList{"a.stl", "a.stl"} << "";
    QTest::newRow("frames into a folder") << QStringList{"--each", "--screenshot-dir", "shots", "a.stl", "b.stl"} << ""
                                          << QStringList{"a.stl", "b.stl"} << "shots";
    QTest::newRow("several files without --each") << QStringList{"a.stl", "b.stl"} << "only one FILE"
                                                  << QStringList() << "";
    QTest::newRow("no file") << QStringList{"--each"} << "no FILE given" << QStringList() << "";
    QTest::newRow("one screenshot for many") << QStringList{"--each", "--screenshot", "x.png", "a.stl"}
                                             << "--each writes its frames with --screenshot-dir" << QStringList() << "";
    QTest::newRow("frame folder without --each") << QStringList{"--screenshot-dir", "shots", "a.stl"}
                                                 << "--screenshot-dir goes with --each" << QStringList() << "";
    QTest::newRow("empty frame folder") << QStringList{"--each", "--screenshot-dir=", "a.stl"}
                                        << "--screenshot-dir needs a folder" << QStringList() << "";
}

void TestSequenceRun::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const PreviewArgsResult result = parsePreviewArgs(QStringList{"solidpane-preview"} + arguments);
    if (!error.isEmpty()) {
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        return;
    }
    QFETCH(QStringList, files);
    QFETCH(QString, screenshotDir);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QVERIFY(result.args.each);
    QCOMPARE(result.args.files, files);
    QCOMPARE(result.args.file, files.first());
    QCOMPARE(result.args.screenshotDir, screenshotDir);
}

void TestSequenceRun::rowsAreOneLineOfFourFields_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("shown") << "/m/cube.stl" << true << qint64(412) << "" << "/m/cube.stl\tshown\t412\t";
    QTest::newRow("refused") << "/m/x.ply" << false << qint64(2031) << "Failed to load 3D model"
                             << "/m/x.ply\trefused\t2031\tFailed to load 3D model";
    QTest::newRow("tabs and line ends in the fields")
        << "/m/a\tb.stl" << false << qint64(-1) << "two\nlines\r" << "/m/a b.stl\trefused\t-1\ttwo lines ";
}

void TestSequenceRun::rowsAreOneLineOfFourFields()
{
    QFETCH(QString, path);
    QFETCH(bool, shown);
    QFETCH(qint64, ms);
    QFETCH(QString, message);
    QFETCH(QString, line);
    sequencerun::Row row;
    row.path = path;
    row.shown = shown;
    row.ms = ms;
    row.message = message;
    const QString text = sequencerun::formatRow(row);
    QCOMPARE(text, line);
    QCOMPARE(text.split('\t').size(), 4);
}

void TestSequenceRun::framesAndPeak()
{
    QCOMPARE(sequencerun::screenshotPath("/out", 1, "/m/cube.stl"), QString("/out/001-cube.stl.png"));
    QCOMPARE(sequencerun::screenshotPath("/out", 42, "rel/Modèle.STL"), QString("/out/042-Modèle.STL.png"));
    // The same file twice gets two frames.
    QVERIFY(sequencerun::screenshotPath("/out", 1, "a.stl") != sequencerun::screenshotPath("/out", 2, "a.stl"));
    QCOMPARE(sequencerun::formatPeak(0), QString("peak resident: 0 MiB"));
    QCOMPARE(sequencerun::formatPeak(quint64(300) << 20), QString("peak resident: 300 MiB"));
    QCOMPARE(sequencerun::formatPeak((quint64(300) << 20) + (quint64(1) << 19)), QString("peak resident: 301 MiB"));
}

void TestSequenceRun::frameCheckLooksAtColourOnly_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("content");

    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(qRgb(51, 51, 51));
    QTest::newRow("one colour") << plain << false;
    // A framebuffer read into an RGB32 image keeps whatever alpha bytes it had.
    QImage alphaBytes = plain;
    for (int y = 0; y < alphaBytes.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(alphaBytes.scanLine(y));
        for (int x = 0; x < alphaBytes.width(); ++x)
            line[x] = qRgba(51, 51, 51, x % 2 ? 0 : 255);
    }
    QTest::newRow("one colour, alpha bytes varying") << alphaBytes << false;
    QImage model = plain;
    model.setPixel(8, 8, qRgb(200, 10, 10));
    QTest::newRow("a pixel of the model") << model << true;
    QTest::newRow("no image") << QImage() << false;
}

void TestSequenceRun::frameCheckLooksAtColourOnly()
{
    QFETCH(QImage, image);
    QFETCH(bool, content);
    QCOMPARE(FrameCapture::hasContent(image), content);
}

QTEST_MAIN(TestSequenceRun)
#include "tst_sequencerun.moc"
