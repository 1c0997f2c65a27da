// The 3D view on a screen scaled by 2: the picture fills the whole view.

#include "fixtures.h"
#include "guardfixture.h"
#include "loadedview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestF3DWidgetScaled : public QObject
{
    Q_OBJECT

private slots:
    void pictureFillsTheFramebuffer();
};

void TestF3DWidgetScaled::pictureFillsTheFramebuffer()
{
    guardfixture::switchOff();
    QTemporaryDir dir;
    LoadedView loaded(QSize(320, 240));
    QVERIFY(loaded.open(fixtures::writeAsciiStlCube(dir.filePath("cube.stl"))));
    QCOMPARE(loaded.view->devicePixelRatioF(), 2.0);
    loaded.settle();
    const QImage frame = loaded.view->grabFramebuffer();
    QCOMPARE(frame.size(), QSize(640, 480));
    // Drawn only into its lower-left quarter, the rest of the framebuffer would stay black.
    for (const QPoint corner : {QPoint(2, 2), QPoint(637, 2), QPoint(637, 477), QPoint(2, 477)})
        QVERIFY2(frame.pixel(corner) != qRgb(0, 0, 0), qPrintable(QString("%1,%2").arg(corner.x()).arg(corner.y())));
    QVERIFY(frame.pixel(320, 240) != frame.pixel(2, 2)); // the cube in the middle
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestF3DWidgetScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_f3dwidget_scaled.moc"
