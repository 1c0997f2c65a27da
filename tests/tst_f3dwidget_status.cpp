// What the 3D view shows in place of a model, checked on screen in a light and
// a dark theme: the background colour from the first frame (never black, never
// the engine's own grey), the Loading text while the guard reads with the
// seconds of a long wait, and after a refusal the file's name and the reason,
// readable and inside the view at any size.

#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "loadrefusal.h"
#include "previewtheme.h"
#include "screengrab.h"
#include "statuspanel.h"
#include "themerows.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using previewtheme::Theme;
using screenpixels::onScreen;

// A shown window holding one view, placed away from the window's edges so
// that what the view draws can be told from what lies around it.
struct Shown
{
    static constexpr int border = 10;
    std::shared_ptr<TestReader> reads = std::make_shared<TestReader>();
    QWidget frame;
    F3DWidget *view;
    std::unique_ptr<QSignalSpy> loaded;
    std::unique_ptr<QSignalSpy> failed;

    explicit Shown(QSize size) : view(new F3DWidget(&frame, &guardfixture::client(), reads))
    {
        frame.resize(size + QSize(2 * border, 2 * border));
        view->setGeometry(QRect(QPoint(border, border), size));
        loaded = std::make_unique<QSignalSpy>(view, &F3DWidget::sigLoaded);
        failed = std::make_unique<QSignalSpy>(view, &F3DWidget::sigLoadFailed);
    }
    bool show()
    {
        frame.show();
        return QTest::qWaitForWindowExposed(&frame);
    }
    StatusPanel *panel() const { return view->findChild<StatusPanel *>(); }
};

using screenpixels::distance;

// The pixels that differ from `colour` by more than rounding does.
int pixelsOtherThan(const QImage &image, const QColor &colour)
{
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            other += distance(image.pixel(x, y), colour.rgb()) > 2;
    return other;
}

// The box around the pixels that stand out from the background as text does.
QRect textPixels(const QImage &image, const QColor &background, int *count)
{
    QRect box;
    *count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixel(x, y), background.rgb()) > 60) {
                box = box.united(QRect(x, y, 1, 1));
                ++*count;
            }
    return box;
}

QColor windowColour(Theme theme)
{
    return previewtheme::palette(theme).color(QPalette::Window);
}

} // namespace

class TestF3DWidgetStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstFrameIsTheBackground_data();
    void firstFrameIsTheBackground();
    void engineStartsOnTheBackground_data();
    void engineStartsOnTheBackground();
    void loadingTextCountsTheSeconds_data();
    void loadingTextCountsTheSeconds();
    void refusalShowsNameAndReason_data();
    void refusalShowsNameAndReason();
    void loadsOwnChecksSayWhy_data();
    void loadsOwnChecksSayWhy();
    void nextFileHidesTheRefusal();
    void retriedLoadHidesTheRefusal();

private:
    QTemporaryDir m_dir;
    guardfixture::Files m_files;
    QString m_empty;
    QString m_garbage;
};

void TestF3DWidgetStatus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    m_files = guardfixture::write(m_dir.path());
    QVERIFY(m_files.written());
    m_empty = fixtures::writeBytes(m_dir.filePath("empty.stl"), QByteArray());
    m_garbage = fixtures::writeBytes(m_dir.filePath("garbage.stl"), "no mesh here");
    QVERIFY(!m_empty.isEmpty() && !m_garbage.isEmpty());
}

void TestF3DWidgetStatus::init()
{
    guardfixture::client().configure(guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), 10));
    GuardClientTestAccess::forgetVerdicts();
}

void TestF3DWidgetStatus::cleanupTestCase()
{
    QApplication::setPalette(previewtheme::palette(Theme::Light));
}

void TestF3DWidgetStatus::firstFrameIsTheBackground_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("withFile");
    for (const bool withFile : {false, true})
        for (const Theme theme : {Theme::Light, Theme::Dark})
            QTest::addRow("%s, %s", withFile ? "a file the guard reads" : "no file",
                          theme == Theme::Light ? "light" : "dark")
                << int(theme) << withFile;
}

void TestF3DWidgetStatus::firstFrameIsTheBackground()
{
    QFETCH(int, theme);
    QFETCH(bool, withFile);
    QApplication::setPalette(previewtheme::palette(Theme(theme)));

    Shown shown(QSize(200, 150));
    // The guard reads the file for longer than the test looks: the engine may
    // be made meanwhile, but there is no scene to draw.
    if (withFile)
        QVERIFY(shown.view->load(m_files.hang, {}));
    // The first frame, read from the screen as soon as it is there.
    QImage first;
    bool engineAtFirstFrame = false;
    connect(shown.view, &QOpenGLWidget::frameSwapped, this, [&] {
        if (!first.isNull())
            return;
        engineAtFirstFrame = F3DWidgetTestAccess::hasEngine(*shown.view);
        first = onScreen(shown.view);
    });
    QVERIFY(shown.show());
    QTRY_VERIFY_WITH_TIMEOUT(!first.isNull(), 5000);
    if (!withFile)
        QVERIFY(!engineAtFirstFrame);
    QCOMPARE(first.size(), shown.view->size());
    QCOMPARE(pixelsOtherThan(first, windowColour(Theme(theme))), 0);
    QVERIFY(shown.loaded->isEmpty() && shown.failed->isEmpty());
}

void TestF3DWidgetStatus::engineStartsOnTheBackground_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("setColour"); // given through setOption before the engine exists, or empty
    QTest::addColumn<QColor>("colour");
    QTest::newRow("light") << int(Theme::Light) << QString() << windowColour(Theme::Light);
    QTest::newRow("dark") << int(Theme::Dark) << QString() << windowColour(Theme::Dark);
    QTest::newRow("set before the engine") << int(Theme::Light) << "0.2,0.4,0.6" << QColor::fromRgbF(0.2f, 0.4f, 0.6f);
}

void TestF3DWidgetStatus::engineStartsOnTheBackground()
{
    QFETCH(int, theme);
    QFETCH(QString, setColour);
    QFETCH(QColor, colour);
    QApplication::setPalette(previewtheme::palette(Theme(theme)));

    Shown shown(QSize(240, 180));
    if (!setColour.isEmpty())
        shown.view->setOption("render.background.color", setColour);
    QVERIFY(shown.view->load(m_files.cube, {}));
    QVERIFY(shown.show());
    QTRY_COMPARE_WITH_TIMEOUT(shown.loaded->count(), 1, 30000);

    const std::vector<double> rgb = shown.view->getOption("render.background.color").value<std::vector<double>>();
    QCOMPARE(rgb.size(), size_t(3));
    QVERIFY(qAbs(rgb[0] - colour.redF()) < 1e-3 && qAbs(rgb[1] - colour.greenF()) < 1e-3
            && qAbs(rgb[2] - colour.blueF()) < 1e-3);
    // The model sits in the middle, the grid and the axes below it: the top
    // corners show the background.
    const QImage frame = shown.view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    for (const QPoint corner : {QPoint(1, 1), QPoint(frame.width() - 2, 1)})
        QVERIFY2(distance(frame.pixel(corner), colour.rgb()) <= 3,
                 qPrintable(QColor(frame.pixel(corner)).name() + " instead of " + colour.name()));
}

void TestF3DWidgetStatus::loadingTextCountsTheSeconds_data()
{
    themerows::addRows();
}

void TestF3DWidgetStatus::loadingTextCountsTheSeconds()
{
    const QColor background = windowColour(themerows::applyRow());

    Shown shown(QSize(320, 240));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(shown.view->load(m_files.hang, {}));
    // The text waits for a timer: nothing shows it before the event loop runs.
    QVERIFY(!shown.panel() || !shown.panel()->isVisible());
    QVERIFY(shown.show());
    // A short wait shows the background and nothing else, or, where the load
    // and the show took the delay already (a busy machine), the text it was due.
    QTest::qWait(100);
    if (!shown.panel() || !shown.panel()->isVisible())
        QCOMPARE(pixelsOtherThan(onScreen(shown.view), background), 0);
    else
        QVERIFY(waited.elapsed() >= 380);

    QTRY_VERIFY_WITH_TIMEOUT(shown.panel() && shown.panel()->isVisible(), 3000);
    QVERIFY(waited.elapsed() >= 380); // the delay's timer is a coarse one: within 5 %
    StatusPanel *panel = shown.panel();
    QCOMPARE(panel->title(), QStringLiteral("Loading hang.3ds"));
    QCOMPARE(panel->message(), QString());
    QCOMPARE(panel->geometry(), shown.view->rect());
    QCOMPARE(panel->background(), background);
    QVERIFY2(StatusPanel::contrastRatio(panel->textColour(), background) >= 4.5,
             qPrintable(panel->textColour().name() + " on " + background.name()));
    QTest::qWait(50);
    int count = 0;
    const QRect text = textPixels(onScreen(shown.view), background, &count);
    QVERIFY2(count > 30, "the text is drawn");
    QVERIFY(QRect(QPoint(1, 1), shown.view->size() - QSize(2, 2)).contains(text));

    // Past 3 s the whole seconds of the wait, counted on.
    QTRY_COMPARE_WITH_TIMEOUT(panel->message(), QStringLiteral("3 s"), 4000);
    QVERIFY(waited.elapsed() >= 3000);
    QTRY_COMPARE_WITH_TIMEOUT(panel->message(), QStringLiteral("4 s"), 2000);
    QVERIFY(waited.elapsed() >= 4000);
    QCOMPARE(panel->title(), QStringLiteral("Loading hang.3ds"));
    QVERIFY(shown.loaded->isEmpty() && shown.failed->isEmpty());
}

void TestF3DWidgetStatus::refusalShowsNameAndReason_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("reason"); // exact, or empty: any reason the guard gives

    for (const QSize size : {QSize(120, 90), QSize(640, 480)}) {
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const QByteArray suffix = QByteArray(theme == Theme::Light ? "light" : "dark") + ", "
                + QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            LoadRefusal empty;
            empty.cause = LoadRefusal::Cause::Empty;
            QTest::newRow("an empty file, " + suffix)
                << int(theme) << m_empty << QStringList() << size << empty.userText();
            // Past the content check, the guard's reader refuses it.
            QTest::newRow("a garbage file read by the guard, " + suffix)
                << int(theme) << m_garbage << QStringList{"--scene.skip_content_check=1"} << size << QString();
        }
    }
}

void TestF3DWidgetStatus::refusalShowsNameAndReason()
{
    QFETCH(int, theme);
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(QSize, size);
    QFETCH(QString, reason);
    QApplication::setPalette(previewtheme::palette(Theme(theme)));
    const QColor background = windowColour(Theme(theme));

    Shown shown(size);
    const bool accepted = shown.view->load(file, args);
    QVERIFY(shown.show());
    if (accepted)
        QTRY_COMPARE_WITH_TIMEOUT(shown.failed->count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.panel() && shown.panel()->isVisible(), 5000);
    StatusPanel *panel = shown.panel();
    QCOMPARE(panel->title(), QFileInfo(file).fileName());
    if (!reason.isEmpty())
        QCOMPARE(panel->message(), reason);
    QVERIFY(!panel->message().isEmpty());
    QVERIFY(!panel->message().startsWith("Loading"));
    QCOMPARE(panel->geometry(), shown.view->rect());
    QCOMPARE(panel->background(), background);
    QVERIFY(StatusPanel::contrastRatio(panel->textColour(), background) >= 4.5);

    QTest::qWait(100);
    const QImage pixels = onScreen(shown.view);
    int count = 0;
    const QRect text = textPixels(pixels, background, &count);
    QVERIFY2(count > 30, "the text is drawn");
    // Nothing runs into the view's edges, as clipped text would.
    QVERIFY2(QRect(QPoint(1, 1), size - QSize(2, 2)).contains(text),
             qPrintable(QStringLiteral("text at %1,%2 %3x%4").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())));
    // Around the text, the theme's background: neither black nor the engine's grey.
    QCOMPARE(pixels.pixel(0, 0) & RGB_MASK, background.rgb() & RGB_MASK);
}

void TestF3DWidgetStatus::loadsOwnChecksSayWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cause");
    QTest::newRow("no such file") << m_dir.filePath("gone.stl") << "gone.stl" << int(LoadRefusal::Cause::Missing);
    QTest::newRow("a folder") << m_dir.path() << QFileInfo(m_dir.path()).fileName()
                              << int(LoadRefusal::Cause::NotAFile);
    QTest::newRow("an empty file") << m_empty << "empty.stl" << int(LoadRefusal::Cause::Empty);
}

void TestF3DWidgetStatus::loadsOwnChecksSayWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(int, cause);
    LoadRefusal refusal;
    refusal.cause = LoadRefusal::Cause(cause);

    testlog::lines.clear();
    Shown shown(QSize(320, 240));
    QVERIFY(!shown.view->load(path, {}));
    // Answered by the return value alone, as before: no signal, no log line.
    QVERIFY(shown.failed->isEmpty());
    QVERIFY(testlog::linesWith("[SolidPane]").filter(path).isEmpty());
    QVERIFY(shown.panel());
    QCOMPARE(shown.panel()->title(), name);
    QCOMPARE(shown.panel()->message(), refusal.userText());
    QVERIFY(shown.show());
    QVERIFY(shown.panel()->isVisible());
}

void TestF3DWidgetStatus::nextFileHidesTheRefusal()
{
    Shown shown(QSize(320, 240));
    QVERIFY(!shown.view->load(m_empty, {}));
    QVERIFY(shown.show());
    QVERIFY(shown.panel() && shown.panel()->isVisible());
    QVERIFY(shown.view->load(m_files.cube, {}));
    QVERIFY(!shown.panel()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(shown.loaded->count(), 1, 30000);
    QVERIFY(!shown.panel()->isVisible());
}

void TestF3DWidgetStatus::retriedLoadHidesTheRefusal()
{
    // With the guard switched off the view adds the file itself; the first add fails.
    guardfixture::switchOff();
    auto shown = std::make_unique<Shown>(QSize(320, 240));
    shown->reads->failures = 1;
    QVERIFY(shown->view->load(m_files.cube, {}));
    QVERIFY(shown->show());
    QTRY_COMPARE_WITH_TIMEOUT(shown->failed->count(), 1, 30000);
    QVERIFY(shown->panel() && shown->panel()->isVisible());

    // A new context tries the same file again, and this time it shows.
    QWidget elsewhere;
    elsewhere.resize(320, 240);
    F3DWidget *view = shown->view;
    const std::shared_ptr<TestReader> reads = shown->reads;
    QSignalSpy loaded(view, &F3DWidget::sigLoaded);
    view->setParent(&elsewhere);
    view->setGeometry(0, 0, 320, 240);
    shown.reset();
    view->show();
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
    QCOMPARE(reads->adds, 2);
    QVERIFY(!view->findChild<StatusPanel *>()->isVisible());
}

QTEST_MAIN(TestF3DWidgetStatus)
#include "tst_f3dwidget_status.moc"
