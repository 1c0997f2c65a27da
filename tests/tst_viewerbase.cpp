// The host's interface classes: viewer base layout, the load-time log line,
// the option record, and the module-folder lookup seen through Qt.

#include "host/dllpath.h"
#include "host/viewerbase.h"
#include "host/viewoptions.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QtTest>

namespace {

class MinimalViewer : public ViewerBase
{
public:
    QString name() const override { return "minimal"; }
    QSize getContentSize() const override { return QSize(1, 1); }
    using ViewerBase::options;

protected:
    void loadImpl(QBoxLayout *, QHBoxLayout *) override {}
};

QStringList capturedLines;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines << message;
}

} // namespace

class TestViewerBase : public QObject
{
    Q_OBJECT

private slots:
    void layoutHasNoSpacingOrMargins();
    void elapsedLineOnlyForLoadSuccess_data();
    void elapsedLineOnlyForLoadSuccess();
    void elapsedLineMeasuresFromLoadStart();
    void optionRecordAccessors();
    void propertyFallsBackToDefault_data();
    void propertyFallsBackToDefault();
    void dllPathIsTheExecutableFolder();
    void dllPathFromInsideAModule();
};

void TestViewerBase::layoutHasNoSpacingOrMargins()
{
    MinimalViewer viewer;
    auto *layout = qobject_cast<QVBoxLayout *>(viewer.layout());
    QVERIFY(layout);
    QCOMPARE(layout, skimo::ViewerAccess::record(&viewer)->layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(viewer.options(), nullptr);
    QCOMPARE(skimo::ViewerAccess::record(&viewer)->loadStart, 0);
}

void TestViewerBase::elapsedLineOnlyForLoadSuccess_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<int>("lines");
    QTest::newRow("load succeeded") << 0 << QVariant(1) << 1;
    QTest::newRow("load succeeded as text") << 0 << QVariant("1") << 1;
    QTest::newRow("load failed") << 0 << QVariant(2) << 0;
    QTest::newRow("message") << 7 << QVariant("hello") << 0;
    QTest::newRow("message with 1") << 7 << QVariant(1) << 0;
    QTest::newRow("no data") << 0 << QVariant() << 0;
}

void TestViewerBase::elapsedLineOnlyForLoadSuccess()
{
    QFETCH(int, type);
    QFETCH(QVariant, data);
    QFETCH(int, lines);
    MinimalViewer viewer;
    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    emit viewer.sigCommand(type, data);
    qInstallMessageHandler(previous);
    QCOMPARE(capturedLines.filter("[wnd] [timer] elapsed:").size(), lines);
}

void TestViewerBase::elapsedLineMeasuresFromLoadStart()
{
    MinimalViewer viewer;
    const qint64 start = skimo::monotonicNanoseconds() - 1500 * 1000000LL;
    skimo::ViewerAccess::record(&viewer)->loadStart = start;
    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    // The time it reports lies between what the clock says before and after.
    const qint64 earliestMs = (skimo::monotonicNanoseconds() - start) / 1000000;
    emit viewer.sigCommand(ViewerBase::LoadState, ViewerBase::LoadSucceeded);
    const qint64 latestMs = (skimo::monotonicNanoseconds() - start) / 1000000;
    qInstallMessageHandler(previous);
    QCOMPARE(capturedLines.size(), 1);
    // "[wnd] [timer] elapsed: MinimalViewer(0x...) 1500 ms": four items.
    const QStringList items = capturedLines.first().split(' ');
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.mid(0, 3).join(' '), QString("[wnd] [timer] elapsed:"));
    QVERIFY2(items[3].contains("(0x"), qPrintable(items[3]));
    const int ms = items[4].toInt();
    QVERIFY2(ms >= earliestMs && ms <= latestMs, qPrintable(capturedLines.first()));
    QCOMPARE(items[5], QString("ms"));
}

void TestViewerBase::optionRecordAccessors()
{
    ViewOptions options;
    options.record()->path = "/tmp/model.stl";
    options.record()->theme = 2;
    options.record()->dpr = 1.5;
    options.record()->properties.insert("plugin_cmd", QStringList{"--ui.fps"});
    QCOMPARE(options.path(), QString("/tmp/model.stl"));
    QCOMPARE(options.theme(), 2);
    QCOMPARE(options.dpr(), 1.5);
    QCOMPARE(options.property("plugin_cmd").toStringList(), QStringList{"--ui.fps"});

    MinimalViewer viewer;
    skimo::ViewerAccess::record(&viewer)->options = &options;
    QCOMPARE(viewer.options(), &options);
}

void TestViewerBase::propertyFallsBackToDefault_data()
{
    QTest::addColumn<bool>("emptyMap");
    QTest::newRow("empty map") << true;
    QTest::newRow("other keys") << false;
}

void TestViewerBase::propertyFallsBackToDefault()
{
    QFETCH(bool, emptyMap);
    ViewOptions options;
    if (!emptyMap)
        options.record()->properties.insert("other", 1);
    QCOMPARE(options.property("plugin_cmd", QVariant(42)), QVariant(42));
    QVERIFY(!options.property("plugin_cmd").isValid());
}

void TestViewerBase::dllPathIsTheExecutableFolder()
{
    QCOMPARE(skimo::getDLLPath(), QCoreApplication::applicationDirPath());
}

void TestViewerBase::dllPathFromInsideAModule()
{
    QLibrary module(QStringLiteral(DLLPATH_PROBE));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    using Probe = void (*)(QString *);
    const auto probe = reinterpret_cast<Probe>(module.resolve("dllpath_probe"));
    QVERIFY(probe);
    QString folder;
    probe(&folder);
    QCOMPARE(folder, QFileInfo(QStringLiteral(DLLPATH_PROBE)).absolutePath());
    QVERIFY(folder != QCoreApplication::applicationDirPath());
}

QTEST_MAIN(TestViewerBase)
#include "tst_viewerbase.moc"
