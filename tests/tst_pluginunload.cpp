// The host may unload the plugin file: everything of the plugin's, its guard
// client and the guard processes it started, ends with it. The file is
// previewed through the plugin file, the viewer deleted, the plugin unloaded,
// and the event loop run on; the test then exits, which it could not if an
// object whose code was in the unloaded file were still in the event loop.

#include "fixtures.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "host/viewoptions.h"

#include <QBoxLayout>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QOpenGLWidget>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The process ids of the guard programs this process started and that still run.
QList<qint64> runningGuards()
{
    QList<qint64> guards;
    QDirIterator processes("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        QFile stat(folder + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ..."; the name may hold spaces, so read past its last ')'.
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        const int open = line.indexOf('(');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        const bool zombie = !rest.isEmpty() && rest.at(0) == "Z";
        if (rest.size() > 1 && rest.at(1).toLongLong() == ::getpid() && !zombie
            && line.mid(open + 1, close - open - 1).startsWith("solidpane-guar"))
            guards << line.left(open).trimmed().toLongLong();
    }
    return guards;
}

} // namespace

class TestPluginUnload : public QObject
{
    Q_OBJECT

private slots:
    void unloadEndsTheGuard();
};

void TestPluginUnload::unloadEndsTheGuard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("plugin"));
    const QString pluginFile = dir.filePath("plugin/" + QFileInfo(SOLIDPANE_PLUGIN).fileName());
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, pluginFile));
    QVERIFY(QFile::copy(QFileInfo(SOLIDPANE_PLUGIN).dir().filePath("solidpane-guard"),
                        dir.filePath("plugin/solidpane-guard")));
    const QString cube = fixtures::writeAsciiStlCube(dir.filePath("cube.stl"));

    QPluginLoader loader(pluginFile);
    auto *plugin = qobject_cast<ViewerPluginInterface *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *toolBar = new QWidget(&window);
        auto *toolLayout = new QHBoxLayout(toolBar);
        layout->addWidget(toolBar);
        ViewOptions options;
        options.record()->path = cube;
        options.record()->dpr = 1.0;
        ViewerBase *viewer = plugin->createViewer(&window);
        QVERIFY(viewer);
        layout->addWidget(viewer, 1);
        window.resize(480, 400);
        QSignalSpy commands(viewer, &ViewerBase::sigCommand);
        ViewerBasePrivate *record = skimo::ViewerAccess::record(viewer);
        record->options = &options;
        record->loadStart = skimo::monotonicNanoseconds();
        skimo::ViewerAccess::load(viewer, record->layout, toolLayout);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QOpenGLWidget *view = viewer->findChild<QOpenGLWidget *>();
        QVERIFY(view);
        QSignalSpy frames(view, &QOpenGLWidget::frameSwapped);
        QVERIFY(frames.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!runningGuards().isEmpty(), 10000);
        delete static_cast<QWidget *>(viewer);
    }
    QVERIFY(!runningGuards().isEmpty()); // the plugin's, shared by its viewers, lives on with it
    QVERIFY2(loader.unload(), qPrintable(loader.errorString()));
    QTest::qWait(500);
    QCOMPARE(runningGuards(), QList<qint64>());
}

QTEST_MAIN(TestPluginUnload)
#include "tst_pluginunload.moc"
