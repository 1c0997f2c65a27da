// When the preview host's frame capture says a viewer's first frame with
// content was shown: at the swap that showed it, without drawing the view
// again, or, for a view whose drawing brings the content, after the drawing
// that the capture asks for.

#include "framecapture.h"
#include "host/viewerbase.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Clears to grey; once it has its model, draws a red square in its middle.
class CountingView : public QOpenGLWidget
{
public:
    explicit CountingView(QWidget *parent) : QOpenGLWidget(parent)
    {
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
            swapNs = skimo::monotonicNanoseconds();
            paintsAtSwap = paints;
            // A view that reads its file as it draws has the model in its next drawing.
            hasModel = hasModel || readsAsItDraws;
        });
    }

    bool hasModel = false;
    bool readsAsItDraws = false;
    int paints = 0;
    // When the last frame was swapped, and how many drawings it had taken.
    qint64 swapNs = -1;
    int paintsAtSwap = 0;

protected:
    void paintGL() override
    {
        ++paints;
        QOpenGLFunctions *gl = context()->functions();
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glClearColor(0.5f, 0.5f, 0.5f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        if (hasModel) {
            const int side = width() / 4;
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(width() / 2 - side / 2, height() / 2 - side / 2, side, side);
            gl->glClearColor(1.f, 0.f, 0.f, 1.f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            gl->glDisable(GL_SCISSOR_TEST);
        }
    }
};

} // namespace

class TestFrameCapture : public QObject
{
    Q_OBJECT

private slots:
    void contentIsTakenWhereItShows_data();
    void contentIsTakenWhereItShows();
};

void TestFrameCapture::contentIsTakenWhereItShows_data()
{
    QTest::addColumn<bool>("contentFromStart");
    QTest::addColumn<bool>("grabbing");
    QTest::addColumn<int>("extraDrawings");

    // The swapped frame shows the model: nothing is drawn to look at it.
    QTest::newRow("in the frame shown") << true << false << 0;
    QTest::newRow("in the frame shown, kept for a picture") << true << true << 0;
    // The first frame is the background: the capture's own drawing brings the model.
    QTest::newRow("only once drawn again") << false << false << 1;
}

void TestFrameCapture::contentIsTakenWhereItShows()
{
    QFETCH(bool, contentFromStart);
    QFETCH(bool, grabbing);
    QFETCH(int, extraDrawings);

    QWidget window;
    window.resize(320, 240);
    auto *viewer = new QWidget(&window);
    viewer->resize(window.size());
    auto *view = new CountingView(viewer);
    view->resize(viewer->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100); // the frames of showing the window are done
    view->hasModel = contentFromStart;
    view->readsAsItDraws = !contentFromStart;

    FrameCapture capture(&window, viewer, 30000);
    capture.setGrabbing(grabbing);
    QSignalSpy shown(&capture, &FrameCapture::contentShown);
    // The view as it was when the capture answered: later frames move on.
    int drawnSinceSwap = -1;
    qint64 swapNs = -1;
    connect(&capture, &FrameCapture::contentShown, view, [&] {
        drawnSinceSwap = view->paints - view->paintsAtSwap;
        swapNs = view->swapNs;
    });
    QSignalSpy captured(&capture, &FrameCapture::captured);
    capture.start();
    view->update();

    QVERIFY(shown.wait(20000));
    QVERIFY(swapNs > 0);
    if (grabbing) {
        // The picture comes once the frames have settled, from the frame kept at the content.
        QVERIFY(captured.wait(20000));
        const QImage picture = captured.first().first().value<QImage>();
        QVERIFY(FrameCapture::hasContent(picture));
        QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
    }
    QCOMPARE(drawnSinceSwap, extraDrawings);
    QVERIFY(capture.contentNs() >= swapNs);
}

QTEST_MAIN(TestFrameCapture)
#include "tst_framecapture.moc"
