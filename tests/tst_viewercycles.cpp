// 100 viewers made from the plugin file, loaded and destroyed one after the
// other in one process, as the host does while the user moves from file to
// file: neither the process's open files, nor the alias folder, nor the host's
// tool layout grow, with the guard reading each file first (its process and
// pipes stay) and without.

#include "fixtures.h"
#include "guardclient.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"

#include <QBoxLayout>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

QStringList logLines;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines << message;
}

int openFileCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

struct Model
{
    QString path;
    bool shown; // false: the viewer reports a failure
};

} // namespace

class TestViewerCycles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openFilesAndAliasesDoNotGrow_data();
    void openFilesAndAliasesDoNotGrow();

private:
    // One viewer from creation to destruction; false with `why` when it did not
    // end as `model` should.
    bool cycle(PluginHost &host, const Model &model, QString *why);
    QStringList aliasFiles() const;

    QTemporaryDir m_dir;
};

void TestViewerCycles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The alias folder is $TMPDIR/Skimo/autodel: the test's own. Qt takes a
    // temporary folder that does not exist for none.
    QVERIFY(QDir().mkpath(m_dir.filePath("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("tmp")));
    qInstallMessageHandler(collect);
}

QStringList TestViewerCycles::aliasFiles() const
{
    return QDir(m_dir.filePath("tmp/Skimo/autodel")).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

bool TestViewerCycles::cycle(PluginHost &host, const Model &model, QString *why)
{
    HostedViewer hosted(host, model.path);
    if (!hosted.view()) {
        *why = "no 3D view";
        return false;
    }
    bool ended = false;
    if (model.shown) {
        FrameWatch frames(hosted.view());
        ended = hosted.loadState() == ViewerBase::LoadSucceeded && frames.waitForContent(30000);
    } else {
        // Refused by the early check, or accepted and then failing on the view's context.
        ended = hosted.loadState() == ViewerBase::LoadFailed
            || QTest::qWaitFor([&] { return hosted.messages().contains("Failed to load 3D model"); }, 30000);
    }
    if (!ended)
        *why = QString("load state %1, messages: %2").arg(hosted.loadState()).arg(hosted.messages().join("; "));
    return ended;
}

void TestViewerCycles::openFilesAndAliasesDoNotGrow_data()
{
    QTest::addColumn<bool>("guarded");
    // As installed, every file is read by the guard first; switched off, the
    // view falls back to an alias on its own context.
    QTest::newRow("through the guard") << true;
    QTest::newRow("guard switched off") << false;
}

void TestViewerCycles::openFilesAndAliasesDoNotGrow()
{
    QFETCH(bool, guarded);
    logLines.clear();
    // Qt's worker threads each hold an event descriptor while they live; idle
    // ones would otherwise linger for half a minute and count as open files.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    PluginHost host(SOLIDPANE_PLUGIN, m_dir.filePath("plugin"));
    QVERIFY2(host.factory(), qPrintable(host.error()));
    QSettings(host.iniPath(), QSettings::IniFormat).setValue(guardsettings::enabledKey, guarded);
    QVERIFY(host.show());
    const QDir dir(m_dir.path());
    // The last three have names the library may refuse: the viewer tries an ASCII alias.
    const QList<Model> models = {
        {fixtures::writeAsciiStlCube(dir.filePath("cube.stl")), true},
        {fixtures::writeAnimatedGltf(dir.filePath("moving.gltf")), true},
        {fixtures::writeAsciiStlCube(dir.filePath("Modèle.STL")), true},
        {fixtures::writeBytes(dir.filePath("Bruit.OBJ"), QByteArray(900, '\x9c')), false},
        {fixtures::writeBytes(dir.filePath("Pièce.STEP"), "ISO-10303-21;\nnot really\n"), false},
    };
    for (const Model &model : models)
        QVERIFY(!model.path.isEmpty());

    QString why;
    // Once each first: what a process opens only once (libraries, fonts, the
    // display's connection) is open by then.
    for (const Model &model : models)
        QVERIFY2(cycle(host, model, &why), qPrintable(model.path + ": " + why));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int openBefore = openFileCount();
    if (guarded) {
        // The guard and the view open every path by its bytes: no alias is made.
        QVERIFY(logLines.filter("Reading without the guard").isEmpty());
        QVERIFY(logLines.filter("Retry loading via alias:").isEmpty());
        QCOMPARE(logLines.filter("Guard refused the file:").size(), 2);
    } else {
        QVERIFY(QFileInfo(m_dir.filePath("tmp/Skimo/autodel")).isDir());
        // Both ways to an alias were taken: the early check's and the retry on the view's context.
        QVERIFY(!logLines.filter("[SolidPane] Retry loading via alias:").isEmpty());
    }

    for (int i = 0; i < 100; ++i) {
        const Model &model = models[i % models.size()];
        QVERIFY2(cycle(host, model, &why), qPrintable(QString("cycle %1, %2: %3").arg(i).arg(model.path, why)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(aliasFiles().isEmpty(), qPrintable(QString("cycle %1, %2 left: %3")
                                                        .arg(i)
                                                        .arg(model.path, aliasFiles().join(", "))));
    }
    QCOMPARE(openFileCount(), openBefore);
    // Each viewer that loaded put a stretch and its button there; both went with it.
    QCOMPARE(host.toolLayout()->count(), 0);
}

QTEST_MAIN(TestViewerCycles)
#include "tst_viewercycles.moc"
