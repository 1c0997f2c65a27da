// A scale factor asked of Qt (QT_SCALE_FACTOR 1, 1.5 and 2) scales what the
// preview host shows once: the window opens within the screen, the sidebar is
// 240 pixels wide times the factor on screen, and its titles and its check
// boxes' texts grow by the same factor. Each factor runs in a child process of
// this program, which hosts the plugin's viewer as the preview host does and
// prints what it measured.

#include "fixtures.h"
#include "pluginfile.h"
#include "pluginhost.h"
#include "previewbrowser.h"
#include "previewwindow.h"
#include "screengrab.h"
#include "screenscale.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// The child: one viewer of `file` with its sidebar, in the window the preview
// host makes, measured once its model is on screen.
int measure(const QString &pluginFolder, const QString &file)
{
    screenscale::takeOverFromQt();
    int argc = 1;
    char name[] = "tst_previewscale";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QString pluginPath = copyPluginFolder(SOLIDPANE_PLUGIN, pluginFolder);
    QSettings(QDir(pluginFolder).filePath("solidpane.ini"), QSettings::IniFormat).setValue("sidebar_visible", true);
    PluginFile plugin(pluginPath);
    QString error;
    ViewerPluginInterface *factory = plugin.readMetadata(&error) ? plugin.factory(&error) : nullptr;
    if (!factory) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    PreviewWindow window;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    PreviewBrowser browser(window, *factory, plugin, PreviewBrowser::Start{}, outStream, errStream);
    QSignalSpy framed(&window, &PreviewWindow::viewerFramed);
    QSignalSpy opened(&browser, &PreviewBrowser::opened);
    browser.open(file);
    if (!(opened.size() || opened.wait(30000)) || !opened.first().first().toBool())
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !(framed.size() || framed.wait(30000)))
        return 1;
    QTest::qWait(500); // the sidebar is shown from the event loop once the model is in

    QWidget *sidebar = window.findChild<QWidget *>(QStringLiteral("SidebarWnd"));
    auto *title = window.findChild<QLabel *>(QStringLiteral("label_title_display"));
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("checkBox_display_grid"));
    if (!sidebar || !title || !box)
        return 1;
    // Everything in the screen's own pixels, whether Qt scales or not.
    const double device = window.devicePixelRatioF();
    const auto pixels = [device](int logical) { return qRound(logical * device); };
    const QRect available = window.screen()->availableGeometry();
    const QImage shot = screenpixels::onScreen(&window);
    const QJsonObject figures{
        {"windowWidth", pixels(window.width())},
        {"windowHeight", pixels(window.height())},
        {"shotWidth", shot.width()},
        {"shotHeight", shot.height()},
        {"availableWidth", pixels(available.width())},
        {"availableHeight", pixels(available.height())},
        {"sidebarWidth", sidebar->isVisible() ? pixels(sidebar->width()) : 0},
        {"titlePixels", pixels(QFontInfo(title->font()).pixelSize())},
        {"boxPixels", pixels(QFontInfo(box->font()).pixelSize())},
    };
    QTextStream(stdout) << QJsonDocument(figures).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

} // namespace

class TestPreviewScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaledOnce_data();
    void scaledOnce();

private:
    QJsonObject measured(const QString &factor);

    QTemporaryDir m_dir;
    QString m_cube;
    QJsonObject m_atOne;
};

void TestPreviewScale::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    m_atOne = measured("1");
    QVERIFY(!m_atOne.isEmpty());
}

QJsonObject TestPreviewScale::measured(const QString &factor)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", factor);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--measure", m_dir.filePath("plugin-" + factor), m_cube});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        child.kill();
        qWarning() << "the child measuring at" << factor << "failed:" << child.readAllStandardError().right(2000);
        return {};
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

void TestPreviewScale::scaledOnce_data()
{
    QTest::addColumn<QString>("factor");
    QTest::newRow("1") << "1";
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("2") << "2";
}

void TestPreviewScale::scaledOnce()
{
    QFETCH(QString, factor);
    const double scale = factor.toDouble();
    const QJsonObject at = factor == "1" ? m_atOne : measured(factor);
    QVERIFY(!at.isEmpty());
    const QString figures = QString::fromUtf8(QJsonDocument(at).toJson(QJsonDocument::Compact));
    const auto value = [&at](const char *key) { return at.value(key).toInt(); };

    // Within the screen, and on screen as large as the window says.
    QVERIFY2(value("windowWidth") <= value("availableWidth") && value("windowHeight") <= value("availableHeight"),
             qPrintable(figures));
    QVERIFY2(value("shotWidth") == value("windowWidth") && value("shotHeight") == value("windowHeight"),
             qPrintable(figures));
    // The sidebar's width, scaled once.
    QVERIFY2(std::abs(value("sidebarWidth") - qRound(240 * scale)) <= 1, qPrintable(figures));
    // Titles and the check boxes' texts grow alike: by the factor, each within a pixel.
    const auto grewBy = [&](const char *key) {
        return std::abs(value(key) - m_atOne.value(key).toInt() * scale) <= 1.0;
    };
    QVERIFY2(grewBy("titlePixels"), qPrintable(figures));
    QVERIFY2(grewBy("boxPixels"), qPrintable(figures));
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
        return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    TestPreviewScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewscale.moc"
