// Every read of a file's bytes in the view goes through the guard, on the real
// guard program and library: a reload of a file that changed since its
// verdict, the files a model names (a glTF's buffer and texture, an OBJ's
// materials) swapped after the verdict for a larger file or for a FIFO, and a
// link pointed elsewhere while the view adds the file. Before this, each of
// them crashed, froze or exhausted the process that shows the file.

#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "malformed.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

using testlog::linesWith;

// The guard's memory limit here: a texture that decodes to 300 MB is past it.
constexpr qint64 memoryLimitMiB = 256;

// Puts `bytes` in the place of `path` the way `how` says: a new file renamed
// over it, or the same file written over in place with its times kept.
bool replace(const QString &path, const QByteArray &bytes, const QString &how)
{
    if (how == QLatin1String("in place"))
        return guardfixture::overwriteKeepingTimes(path, bytes);
    const QString fresh = path + ".new";
    return !fixtures::writeBytes(fresh, bytes).isEmpty()
        && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

bool replaceByFifo(const QString &path)
{
    return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whether the view ended its load: shown, or refused.
bool ended(const QSignalSpy &loaded, const QSignalSpy &failed)
{
    QDeadlineTimer deadline(60000);
    while (loaded.isEmpty() && failed.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    return !loaded.isEmpty() || !failed.isEmpty();
}

} // namespace

class TestGuardedLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void reloadOfAChangedFileIsJudgedFirst_data();
    void reloadOfAChangedFileIsJudgedFirst();
    void namedFileChangedAfterTheVerdict_data();
    void namedFileChangedAfterTheVerdict();
    void namedEntryThatIsNoFileIsRefused();
    void linkIsFollowedOnce();

private:
    QTemporaryDir m_dir;
    guardfixture::SameSizePly m_ply;
};

void TestGuardedLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    m_ply = guardfixture::sameSizePly(m_dir.path());
    QVERIFY(!m_ply.good.isEmpty());
}

void TestGuardedLoad::init()
{
    testlog::lines.clear();
    guardfixture::client().configure(
        guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), 30, memoryLimitMiB));
    GuardClientTestAccess::forgetVerdicts();
}

void TestGuardedLoad::reloadOfAChangedFileIsJudgedFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("renamed over it") << "renamed";
    QTest::newRow("overwritten in place") << "in place";
}

void TestGuardedLoad::reloadOfAChangedFileIsJudgedFirst()
{
    // A model shown, its file then replaced by one that crashes its reader (an
    // exporter or a download finishing), then a change of the up axis.
    QFETCH(QString, how);
    const QString file = fixtures::writeBytes(m_dir.filePath("reloaded-" + how + ".ply"), m_ply.good);
    LoadedView loaded;
    QVERIFY(loaded.open(file));
    F3DWidget &view = *loaded.view;
    QVERIFY(replace(file, m_ply.crash, how));

    QSignalSpy reloaded(&view, &F3DWidget::sigLoaded);
    QSignalSpy failed(&view, &F3DWidget::sigLoadFailed);
    TestReader &reads = loaded.countAdds();
    QVERIFY(!view.setUpDirection("+Z"));
    QVERIFY(ended(reloaded, failed));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(reads.adds, 0);
    QVERIFY2(linesWith("Guard refused the file:").filter("ended by signal 11 (SIGSEGV)").size() == 1,
             qPrintable(testlog::lines.join('\n')));
    QCOMPARE(linesWith("File changed since the guard read it, reading it again:").size(), 1);
}

void TestGuardedLoad::namedFileChangedAfterTheVerdict_data()
{
    QTest::addColumn<QString>("model");   // gltf: the .gltf of writeGltfWithFiles; obj: of writeObjWithMaterials
    QTest::addColumn<QString>("named");   // the suffix of the file it names that changes
    QTest::addColumn<QString>("change");  // larger: a larger file in its place; fifo: a FIFO
    QTest::addColumn<QString>("again");   // how the model is shown again: "reload" or "another view"
    QTest::addColumn<QString>("outcome"); // "shown", or the log's reason of the refusal

    const QString memory = QStringLiteral("memory limit of %1 MiB exceeded").arg(memoryLimitMiB);
    const QString fifo = QStringLiteral("which is not a regular file");
    for (const QString &again : {QStringLiteral("reload"), QStringLiteral("another view")}) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, qPrintable(again));
        };
        row("texture larger") << "gltf" << "png" << "larger" << again << memory;
        row("texture fifo") << "gltf" << "png" << "fifo" << again << fifo;
        row("buffer larger") << "gltf" << "bin" << "larger" << again << "shown";
        row("buffer fifo") << "gltf" << "bin" << "fifo" << again << fifo;
        row("materials larger") << "obj" << "mtl" << "larger" << again << "shown";
        row("materials fifo") << "obj" << "mtl" << "fifo" << again << fifo;
    }
}

void TestGuardedLoad::namedFileChangedAfterTheVerdict()
{
    QFETCH(QString, model);
    QFETCH(QString, named);
    QFETCH(QString, change);
    QFETCH(QString, again);
    QFETCH(QString, outcome);
    const QString folder = m_dir.filePath(QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = model == "gltf" ? fixtures::writeGltfWithFiles(folder + "/model.gltf")
                                         : fixtures::writeObjWithMaterials(folder + "/model.obj");
    QVERIFY(!file.isEmpty());
    const QString namedFile = folder + "/model." + named;

    auto first = std::make_unique<LoadedView>();
    QVERIFY(first->open(file));
    const int reads = GuardClientTestAccess::readCount();

    if (change == "fifo") {
        QVERIFY(replaceByFifo(namedFile));
    } else if (named == "png") {
        QVERIFY(!fixtures::writeLargePng(namedFile + ".new", 10000).isEmpty());
        QVERIFY(::rename(QFile::encodeName(namedFile + ".new").constData(), QFile::encodeName(namedFile).constData()) == 0);
    } else {
        QFile grown(namedFile);
        QVERIFY(grown.open(QIODevice::Append));
        QVERIFY(grown.write(QByteArray(1 << 20, named == "mtl" ? '\n' : '\0')) == 1 << 20);
    }

    std::unique_ptr<LoadedView> second;
    F3DWidget *view = first->view;
    if (again == "another view") {
        first.reset();
        second = std::make_unique<LoadedView>();
        view = second->view;
    }
    QSignalSpy loaded(view, &F3DWidget::sigLoaded);
    QSignalSpy failed(view, &F3DWidget::sigLoadFailed);
    bool refusedAtOnce = false;
    if (again == "reload") {
        QVERIFY(!view->setUpDirection("+Z"));
    } else {
        // A verdict that comes within the load's short wait ends the load there.
        refusedAtOnce = !view->load(file, {});
        second->frame.show();
    }
    QVERIFY(refusedAtOnce || ended(loaded, failed));
    // The bytes the view now adds were judged: the guard read the model again.
    QCOMPARE(GuardClientTestAccess::readCount(), reads + 1);
    if (outcome == "shown") {
        QCOMPARE(loaded.count(), 1);
    } else {
        QCOMPARE(failed.count() + int(refusedAtOnce), 1);
        QVERIFY2(linesWith("Guard refused the file:").filter(outcome).size() == 1,
                 qPrintable(testlog::lines.join('\n')));
    }
}

void TestGuardedLoad::namedEntryThatIsNoFileIsRefused()
{
    // Named from the start: a buffer that is a FIFO, a texture that is a device.
    const QString folder = m_dir.filePath("entries");
    QVERIFY(QDir().mkpath(folder));
    const QString file = fixtures::writeGltfWithFiles(folder + "/model.gltf");
    QVERIFY(replaceByFifo(folder + "/model.bin"));
    LoadedView fifo;
    QSignalSpy failed(fifo.view, &F3DWidget::sigLoadFailed);
    if (fifo.view->load(file, {})) {
        fifo.frame.show();
        QVERIFY(failed.wait(60000));
    }
    QCOMPARE(linesWith(QStringLiteral("names %1/model.bin, which is not a regular file").arg(folder)).size(), 1);

    QVERIFY(QFile::remove(folder + "/model.bin") && QFile::remove(folder + "/model.png"));
    QVERIFY(!fixtures::writeGltfWithFiles(folder + "/model.gltf").isEmpty());
    QVERIFY(QFile::remove(folder + "/model.png") && QFile::link("/dev/zero", folder + "/model.png"));
    testlog::lines.clear();
    LoadedView device;
    QSignalSpy refused(device.view, &F3DWidget::sigLoadFailed);
    if (device.view->load(file, {})) {
        device.frame.show();
        QVERIFY(refused.wait(60000));
    }
    QCOMPARE(linesWith(QStringLiteral("names %1/model.png, which is not a regular file").arg(folder)).size(), 1);
}

void TestGuardedLoad::linkIsFollowedOnce()
{
    // A link to a good file, judged; pointed at a file that crashes its reader
    // at the last moment before the library opens it.
    const QString good = fixtures::writeBytes(m_dir.filePath("linked-good.ply"), m_ply.good);
    const QString crash = fixtures::writeBytes(m_dir.filePath("linked-crash.ply"), m_ply.crash);
    const QString link = m_dir.filePath("L.ply");
    QVERIFY(QFile::link(good, link));

    LoadedView loaded;
    QStringList added;
    loaded.reads->duringAdd = [&](const QString &loadPath, const std::optional<std::string> &) {
        added << loadPath;
        QFile::remove(link);
        QFile::link(crash, link);
    };
    QVERIFY(loaded.open(link));
    QCOMPARE(added, QStringList{QFileInfo(good).canonicalFilePath()});
}

QTEST_MAIN(TestGuardedLoad)
#include "tst_guardedload.moc"
