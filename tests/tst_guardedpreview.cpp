// The host survives files whose readers crash, never return or ask for all
// the memory there is: the preview host's --each previews them one after
// another in one process, through the plugin file and its guard, then a good
// mesh, and prints a row for each.

#include "fixtures.h"
#include "guardclient.h"
#include "malformed.h"
#include "pluginhost.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int timeLimitSeconds = 2;

struct Row
{
    QString path;
    QString outcome;
    qint64 ms = -1;
    QString message;
};

struct Run
{
    bool finished = false;
    int status = -1;
    QList<Row> rows;
    qint64 peakMiB = -1;
    QString err;
};

} // namespace

class TestGuardedPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostSurvivesReaderFaults();
    void zeroFilledFilesNeverReachTheHost();
    void withoutItsGuardThePluginRefusesUntilSwitchedOff();

private:
    Run runEach(const QString &plugin, const QStringList &files, const QStringList &extra = {});

    QTemporaryDir m_dir;
    QString m_files;
};

void TestGuardedPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_files = m_dir.filePath("files");
    QVERIFY(QDir().mkpath(m_files) && QDir().mkpath(m_dir.filePath("tmp")));
}

Run TestGuardedPreview::runEach(const QString &plugin, const QStringList &files, const QStringList &extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", m_dir.filePath("tmp"));
    process.setProcessEnvironment(environment);
    // --verbose: the plugin's log lines name the guard's reasons.
    process.start(SOLIDPANE_PREVIEW, QStringList{"--verbose", "--plugin", plugin, "--size", "320x240", "--timeout", "30",
                                                 "--each"}
                                         + extra + files);
    Run run;
    run.finished = process.waitForFinished(180000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    static const QRegularExpression peak(QStringLiteral("^peak resident: (\\d+) MiB$"));
    for (const QString &line : QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = peak.match(line);
        if (match.hasMatch()) {
            run.peakMiB = match.captured(1).toLongLong();
            continue;
        }
        const QStringList fields = line.split('\t');
        if (fields.size() == 4)
            run.rows << Row{fields[0], fields[1], fields[2].toLongLong(), fields[3]};
    }
    return run;
}

void TestGuardedPreview::hostSurvivesReaderFaults()
{
    const QString pluginFolder = m_dir.filePath("guarded");
    const QString plugin = copyPluginFolder(SOLIDPANE_PLUGIN, pluginFolder);
    QVERIFY(!plugin.isEmpty());
    QVERIFY(QFileInfo(guardsettings::programIn(pluginFolder)).isExecutable());
    QVERIFY(!fixtures::writeBytes(QDir(pluginFolder).filePath("solidpane.ini"),
                                  QStringLiteral("[General]\n%1=%2\n")
                                      .arg(QLatin1String(guardsettings::timeLimitKey))
                                      .arg(timeLimitSeconds)
                                      .toLatin1())
                 .isEmpty());

    const QStringList files{
        // Crashes the PLY reader (it reads past its points).
        malformed::writeOpeningNoise(QDir(m_files).filePath("faces.ply"), 11),
        // Sends the 3DS reader seeking for ever.
        malformed::writeOpeningNoise(QDir(m_files).filePath("chunks.3ds"), 12),
        // 10^11 vertices claimed in a few bytes.
        malformed::writeOverclaimingOff(QDir(m_files).filePath("claims.off"), 100000000000LL),
        fixtures::writeBinaryStlGrid(QDir(m_files).filePath("grid.stl"), 10000),
    };
    for (const QString &file : files)
        QVERIFY(!file.isEmpty());
    const QString shots = m_dir.filePath("shots");

    const Run run = runEach(plugin, files, {"--screenshot-dir", shots});
    QVERIFY2(run.finished, qPrintable(run.err.right(3000)));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.rows.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const Row &row = run.rows[i];
        QCOMPARE(row.path, files[i]);
        const bool good = i == files.size() - 1;
        QVERIFY2(row.outcome == (good ? "shown" : "refused"), qPrintable(row.path + ": " + row.outcome));
        QVERIFY(row.ms >= 0);
        if (!good) {
            QCOMPARE(row.message, QStringLiteral("Failed to load 3D model"));
            QVERIFY2(row.ms <= (timeLimitSeconds + 2) * 1000, qPrintable(QString::number(row.ms)));
        }
    }
    QVERIFY2(run.peakMiB > 0, qPrintable(run.err.right(2000)));
#ifndef SOLIDPANE_SANITIZED
    // (AddressSanitizer's shadow memory and quarantine add some hundreds of MiB.)
    QVERIFY2(run.peakMiB < 500, qPrintable(QString::number(run.peakMiB)));
#endif

    // One reason each in the log: what ended the guard or the reader. The
    // claimed vertices need about 14 GB at once, more than the memory limit (half
    // of the memory) below 28 GB installed; with more, filling them outlasts the
    // time limit.
    QStringList reasons;
    for (const QString &line : run.err.split('\n'))
        if (line.contains("Guard refused the file:"))
            reasons << line;
    QCOMPARE(reasons.size(), 3);
#ifdef SOLIDPANE_SANITIZED
    // AddressSanitizer ends the guard with its report instead of the signal.
    QVERIFY2(reasons[0].contains("\"ended with status 1\"") || reasons[0].contains("\"ended by signal "),
             qPrintable(reasons[0]));
#else
    QVERIFY2(reasons[0].contains("\"ended by signal "), qPrintable(reasons[0]));
#endif
    const QString timeLimit = QStringLiteral("\"time limit of %1 s exceeded\"").arg(timeLimitSeconds);
    QVERIFY2(reasons[1].contains(timeLimit), qPrintable(reasons[1]));
    QVERIFY2(reasons[2].contains(QRegularExpression("\"memory limit of \\d+ MiB exceeded\"")) || reasons[2].contains(timeLimit),
             qPrintable(reasons[2]));

    // Only the shown file has a frame, and it shows the mesh.
    QCOMPARE(QDir(shots).entryList(QDir::Files), QStringList{"004-grid.stl.png"});
    const QImage frame(QDir(shots).filePath("004-grid.stl.png"));
    QCOMPARE(frame.size(), QSize(320, 240));
}

void TestGuardedPreview::zeroFilledFilesNeverReachTheHost()
{
    // Preallocated downloads: only zeros so far, which a reader's check of the
    // content reads whole. Only the guard reads them.
    const QString plugin = copyPluginFolder(SOLIDPANE_PLUGIN, m_dir.filePath("zeros"));
    QVERIFY(!plugin.isEmpty());
    QStringList files;
    for (const char *suffix : {"stl", "dae", "3mf"}) {
        QFile zeros(QDir(m_files).filePath(QStringLiteral("download.%1").arg(suffix)));
        QVERIFY(zeros.open(QIODevice::WriteOnly) && zeros.resize(qint64(256) << 20));
        files << zeros.fileName();
    }
    files << fixtures::writeBinaryStlGrid(QDir(m_files).filePath("good.stl"), 10000);

    const Run run = runEach(plugin, files);
    QVERIFY2(run.finished, qPrintable(run.err.right(3000)));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.rows.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const bool good = i == files.size() - 1;
        QVERIFY2(run.rows[i].outcome == (good ? "shown" : "refused"), qPrintable(run.rows[i].path));
        QVERIFY2(run.rows[i].ms <= guardsettings::defaultTimeLimitSeconds * 1000, qPrintable(run.rows[i].path));
    }
    QCOMPARE(run.err.count("Guard refused the file: \"no reader recognises the content\""), 3);
#ifndef SOLIDPANE_SANITIZED
    // The host never held a file: one read of them would need more than this.
    QVERIFY2(run.peakMiB > 0 && run.peakMiB < 500, qPrintable(QString::number(run.peakMiB)));
#endif
}

void TestGuardedPreview::withoutItsGuardThePluginRefusesUntilSwitchedOff()
{
    // The plugin alone in its folder: no guard beside it.
    const QString folder = m_dir.filePath("alone");
    QVERIFY(QDir().mkpath(folder));
    const QString plugin = QDir(folder).filePath(QFileInfo(SOLIDPANE_PLUGIN).fileName());
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, plugin));
    const QString cube = fixtures::writeAsciiStlCube(QDir(m_files).filePath("cube.stl"));
    const QString points = fixtures::writePlyPointCloud(QDir(m_files).filePath("points.ply"), 300);

    // Nothing is read without the guard unless the settings say so.
    const Run refused = runEach(plugin, {cube, points});
    QVERIFY(refused.finished);
    QCOMPARE(refused.rows.size(), 2);
    for (const Row &row : refused.rows)
        QCOMPARE(row.outcome, QStringLiteral("refused"));
    QCOMPARE(refused.err.count(QStringLiteral("no guard program at %1").arg(guardsettings::programIn(folder))), 2);
    QCOMPARE(refused.err.count("(guard_enabled=false reads without it)"), 2);
    QVERIFY(!refused.err.contains("Reading without the guard"));

    QSettings(QDir(folder).filePath("solidpane.ini"), QSettings::IniFormat).setValue(guardsettings::enabledKey, false);
    const Run run = runEach(plugin, {cube, points});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.rows.size(), 2);
    QCOMPARE(run.rows[0].outcome, QStringLiteral("shown"));
    QCOMPARE(run.rows[1].outcome, QStringLiteral("shown"));
    QCOMPARE(run.err.count("Reading without the guard:"), 1);
    QVERIFY(run.err.contains("Reading without the guard: \"switched off in the settings (guard_enabled)\""));
}

QTEST_GUILESS_MAIN(TestGuardedPreview)
#include "tst_guardedpreview.moc"
