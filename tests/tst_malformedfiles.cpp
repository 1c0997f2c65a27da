// Malformed files under every format the plugin declares, each previewed by
// the preview host in a child process as a person runs it (--screenshot): the
// viewer shows the file or refuses it with a message, and leaves no alias file
// behind. The plugin reads each file in its guard first, as an install has it;
// a crash in the host's process would still end it, so each preview has a
// process of its own, and a crash is a finding.

#include "fixtures.h"
#include "guardclient.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "malformed.h"
#include "pluginhost.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int hostTimeoutSeconds = 20;
// Far above the slowest preview of a valid file; what is still running then hangs.
constexpr int childLimitMs = 30000;
const QSize shotSize(320, 240);

struct Outcome
{
    bool finished = false; // false: no answer within the limit, killed
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
    QStringList aliasFiles; // left behind in the run's alias folders
};

struct Case
{
    QString name;
    QString path;
    bool mustShow = false; // a valid model under an awkward name
    QString runDir;
    Outcome outcome;
};

// Files in the alias folders a run's plugin may use: below its temporary
// folder, or below its cache folder when the temporary one is not private.
QStringList aliasFilesBelow(const QString &runDir)
{
    QStringList found;
    for (const char *base : {"tmp", "cache"}) {
        QDirIterator it(QDir(runDir).filePath(QString(base) + "/Skimo/autodel"), QDir::Files | QDir::Hidden);
        while (it.hasNext())
            found << it.next();
    }
    return found;
}

bool hasSanitizerReport(const QString &text)
{
    return text.contains("ERROR: AddressSanitizer") || text.contains("ERROR: LeakSanitizer")
        || text.contains("runtime error:");
}

// Faults inside the rendering library's readers, each confirmed by a backtrace
// of a preview without the guard (and by AddressSanitizer's report in a
// sanitizer build): no code of the plugin runs while they happen. The guard
// meets them in a process of its own, and the host refuses the file. Where the
// fault depends on the memory after a buffer (`everyRun` false) a read the
// guard survived could still meet it in the host; a row named here that does
// not crash or hang on a run must still pass.
struct LibraryFault
{
    const char *row;
    const char *fault;
    bool everyRun;
};
const LibraryFault libraryFaults[] = {
    {"opening bytes, then random .3ds",
     "3DS: vtk3DSImporter::Read3DS seeks on without end when a chunk length points past the end of the file", true},
    {"opening bytes, then random .ply",
     "binary PLY: vtkPLYReader::RequestData takes face indices beyond the vertices as vertex numbers and reads "
     "past its points; vtkPLY::get_binary_item reads past its buffer before that",
     true},
    {"PLY with faces of missing vertices",
     "ASCII PLY: the same fault of vtkPLYReader::RequestData (crashes on some runs only, as the memory after the "
     "points varies)",
     false},
    {"glTF whose accessors outrun their buffer",
     "glTF: vtkGLTFDocumentLoader::ExtractPrimitiveAccessorData reads an accessor past the end of its buffer "
     "(crashes on some runs only, as the memory after the buffer varies)",
     false},
};

const LibraryFault *libraryFault(const QString &row)
{
    for (const LibraryFault &known : libraryFaults)
        if (row == QLatin1String(known.row))
            return &known;
    return nullptr;
}

// The host's own refusals: every one names its reason.
const QRegularExpression refusal(
    QStringLiteral("^solidpane-preview: (could not load |the viewer reported |no such file: |no file in )"),
    QRegularExpression::MultilineOption);

} // namespace

class TestMalformedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shownOrRefused_data();
    void shownOrRefused();
    void directoryIsRefusedByTheViewer();

private:
    void addCase(const QString &name, const QString &path, bool mustShow = false);
    void runAll();
    void start(Case &item, int *running, const std::function<void()> &done);

    QTemporaryDir m_dir;
    QString m_plugin;
    QList<Case> m_cases;
};

void TestMalformedFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString files = m_dir.filePath("files");
    QVERIFY(QDir().mkpath(files) && QDir().mkpath(m_dir.filePath("plugin")));
    // A copy of its own keeps the runs' settings file in the test's folder. A
    // reader that never returns is given up on well before the host's timeout.
    m_plugin = copyPluginFolder(SOLIDPANE_PLUGIN, m_dir.filePath("plugin"));
    QVERIFY(!m_plugin.isEmpty());
    QVERIFY(QFileInfo::exists(guardsettings::programIn(m_dir.filePath("plugin"))));
    QVERIFY(!fixtures::writeBytes(m_dir.filePath("plugin/solidpane.ini"),
                                  QByteArray("[General]\n") + guardsettings::timeLimitKey + "=5\n")
                 .isEmpty());

    QStringList formats;
    const QJsonObject metadata = QPluginLoader(m_plugin).metaData().value("MetaData").toObject();
    for (const QJsonValue &format : metadata.value("formats").toArray())
        formats << format.toString();
    QCOMPARE(formats.size(), 43);

    for (const malformed::Case &item : malformed::writeNoise(files, formats, 20261221))
        addCase(item.name, item.path);
    for (const malformed::Case &item : malformed::writeBroken(files))
        addCase(item.name, item.path);

    const QString folder = QDir(files).filePath("folder.stl");
    QVERIFY(QDir().mkpath(folder));
    addCase("a directory named like a model", folder);
    // Names the library may refuse, so that the viewer reaches for an ASCII alias.
    addCase("valid model, non-ASCII name, upper-case suffix",
            fixtures::writeAsciiStlCube(QDir(files).filePath("Modèle Ünïcode.STL")), true);
    addCase("random bytes, non-ASCII name, upper-case suffix",
            fixtures::writeBytes(QDir(files).filePath("Données.OBJ"), QByteArray(700, '\x9c')));
    addCase("broken STEP, non-ASCII name, upper-case suffix",
            fixtures::writeBytes(QDir(files).filePath("Pièce.STEP"), "ISO-10303-21;\nnot really\n"));
    addCase("cut glTF, non-ASCII name, upper-case suffix",
            fixtures::writeBytes(QDir(files).filePath("Maße.GLTF"), "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{"));

    for (const Case &item : qAsConst(m_cases))
        QVERIFY2(!item.path.isEmpty(), qPrintable("could not write the file for: " + item.name));
    runAll();

    int shown = 0, refused = 0;
    for (const Case &item : qAsConst(m_cases)) {
        const Outcome &outcome = item.outcome;
        if (!outcome.finished || outcome.crashed || hasSanitizerReport(outcome.err))
            continue;
        shown += outcome.exitCode == 0;
        refused += outcome.exitCode == 1;
    }
    qInfo("%d files previewed: %d shown, %d refused, %d otherwise (crashed, hung or reported by a sanitizer)",
          int(m_cases.size()), shown, refused, int(m_cases.size()) - shown - refused);
}

void TestMalformedFiles::addCase(const QString &name, const QString &path, bool mustShow)
{
    Case item;
    item.name = name;
    item.path = path;
    item.mustShow = mustShow;
    item.runDir = m_dir.filePath(QString("runs/%1").arg(m_cases.size(), 3, 10, QChar('0')));
    m_cases << item;
}

void TestMalformedFiles::runAll()
{
    // Each child runs a software renderer of its own: a few at a time keep a
    // small machine busy without starving them.
    const int parallel = qBound(2, QThread::idealThreadCount() / 2, 4);
    int next = 0;
    int running = 0;
    QEventLoop loop;
    std::function<void()> startMore = [&] {
        while (running < parallel && next < m_cases.size())
            start(m_cases[next++], &running, startMore);
        if (running == 0 && next == m_cases.size())
            loop.quit();
    };
    QTimer::singleShot(0, &loop, startMore);
    loop.exec();
}

void TestMalformedFiles::start(Case &item, int *running, const std::function<void()> &done)
{
    QVERIFY(QDir().mkpath(item.runDir + "/tmp") && QDir().mkpath(item.runDir + "/cache"));
    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The alias folder is $TMPDIR/Skimo/autodel: the run's own.
    environment.insert("TMPDIR", item.runDir + "/tmp");
    environment.insert("XDG_CACHE_HOME", item.runDir + "/cache");
    // Under AddressSanitizer: readers ask for whatever size a file claims and
    // refuse the file when the allocation fails, as they do without it.
    const QString sanitizer = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (sanitizer.isEmpty() ? "" : sanitizer + ":") + "allocator_may_return_null=1");
    process->setProcessEnvironment(environment);
    const auto killed = std::make_shared<bool>(false);
    QTimer::singleShot(childLimitMs, process, [process, killed] {
        *killed = true;
        process->kill();
    });
    Case *target = &item;
    const auto finish = [=] {
        Outcome &outcome = target->outcome;
        outcome.finished = !*killed;
        outcome.crashed = !*killed && process->exitStatus() == QProcess::CrashExit;
        outcome.exitCode = process->exitCode();
        outcome.out = QString::fromLocal8Bit(process->readAllStandardOutput());
        outcome.err += QString::fromLocal8Bit(process->readAllStandardError());
        outcome.aliasFiles = aliasFilesBelow(target->runDir);
        process->deleteLater();
        --*running;
        done();
    };
    connect(process, &QProcess::finished, this, finish);
    connect(process, &QProcess::errorOccurred, this, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        target->outcome.err = "could not start " SOLIDPANE_PREVIEW ": " + process->errorString();
        finish();
    });
    ++*running;
    process->start(SOLIDPANE_PREVIEW,
                   {"--verbose", "--plugin", m_plugin, "--size", QString("%1x%2").arg(shotSize.width()).arg(shotSize.height()),
                    "--timeout", QString::number(hostTimeoutSeconds), "--screenshot", item.runDir + "/shot.png",
                    item.path});
}

void TestMalformedFiles::shownOrRefused_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_cases.size(); ++i)
        QTest::newRow(qPrintable(m_cases[i].name)) << i;
}

void TestMalformedFiles::shownOrRefused()
{
    QFETCH(int, index);
    const Case &item = m_cases[index];
    const Outcome &outcome = item.outcome;
    const QString shot = item.runDir + "/shot.png";
    const QString report = item.path + "\n" + outcome.err.right(3000);

    const LibraryFault *known = libraryFault(QTest::currentDataTag());
    const char *fault = known && !known->everyRun ? known->fault : nullptr;
    if (fault && !outcome.finished)
        QEXPECT_FAIL("", fault, Abort);
    QVERIFY2(outcome.finished, qPrintable("no answer within the limit, killed: " + report));
    if (fault && outcome.crashed)
        QEXPECT_FAIL("", fault, Abort);
    QVERIFY2(!outcome.crashed, qPrintable("the preview crashed: " + report));
    // Under AddressSanitizer the same faults end in its report instead of a signal.
    if (fault && hasSanitizerReport(outcome.err))
        QEXPECT_FAIL("", fault, Abort);
    QVERIFY2(!hasSanitizerReport(outcome.err), qPrintable(report));
    if (known && known->everyRun) {
        QVERIFY2(outcome.exitCode == 1, qPrintable("a reader fault was not refused: " + report));
        QVERIFY2(outcome.err.contains("Guard refused the file:"), qPrintable(report));
    }
    if (outcome.exitCode == 0) {
        QVERIFY2(outcome.out.contains("wrote " + shot), qPrintable(outcome.out));
        const QImage image(shot);
        QCOMPARE(image.size(), shotSize);
    } else {
        QVERIFY2(!item.mustShow, qPrintable("a valid model was refused: " + report));
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(refusal.match(outcome.err).hasMatch(), qPrintable(report));
        QVERIFY(!QFileInfo::exists(shot));
    }
    QVERIFY2(outcome.aliasFiles.isEmpty(), qPrintable("left behind: " + outcome.aliasFiles.join(", ")));
}

void TestMalformedFiles::directoryIsRefusedByTheViewer()
{
    // The preview host refuses a directory itself; the viewer must as well.
    const QString folder = m_dir.filePath("viewer/model.gltf");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(m_dir.filePath("viewer/tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("viewer/tmp")));
    PluginHost host(SOLIDPANE_PLUGIN, m_dir.filePath("viewer/plugin"));
    QVERIFY2(host.factory(), qPrintable(host.error()));
    QVERIFY(host.show());
    HostedViewer hosted(host, folder);
    QCOMPARE(hosted.loadState(), int(ViewerBase::LoadFailed));
    // Nothing is scheduled for a refused file: no message comes later either.
    QTest::qWait(200);
    QVERIFY(hosted.messages().isEmpty());
    QVERIFY(aliasFilesBelow(m_dir.filePath("viewer")).isEmpty());
    qunsetenv("TMPDIR");
}

QTEST_MAIN(TestMalformedFiles)
#include "tst_malformedfiles.moc"
