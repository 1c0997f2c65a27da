// The reasons a file is not shown, in a user's words: one text per cause, with
// the detail or the limit it names, and every text goes through the translator.

#include "loadrefusal.h"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <QtTest>

namespace {

using Cause = LoadRefusal::Cause;

LoadRefusal refusal(Cause cause, const QString &detail = {}, qint64 limit = 0)
{
    LoadRefusal r;
    r.cause = cause;
    r.detail = detail;
    r.limit = limit;
    return r;
}

// Answers every text of the context "LoadRefusal" with a marked copy.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "LoadRefusal") != 0)
            return QString();
        return QStringLiteral("[T] ") + QString::fromUtf8(sourceText);
    }
};

} // namespace

Q_DECLARE_METATYPE(LoadRefusal)

class TestLoadRefusal : public QObject
{
    Q_OBJECT

private slots:
    void userText_data();
    void userText();
    void everyCauseHasItsOwnText();
    void libraryTextGoesToTheLog();
    void textsAreTranslated();
};

void TestLoadRefusal::userText_data()
{
    QTest::addColumn<LoadRefusal>("refusal");
    QTest::addColumn<QString>("text");

    QTest::newRow("missing") << refusal(Cause::Missing) << "There is no such file.";
    QTest::newRow("not a file") << refusal(Cause::NotAFile) << "This is not a file.";
    QTest::newRow("unreadable") << refusal(Cause::Unreadable) << "You have no permission to read this file.";
    QTest::newRow("empty") << refusal(Cause::Empty) << "The file is empty.";
    QTest::newRow("extension") << refusal(Cause::UnsupportedExtension, "usdz")
                               << "This build of the 3D library has no reader for .usdz files.";
    QTest::newRow("no extension") << refusal(Cause::UnsupportedExtension)
                                  << "This build of the 3D library has no reader for files without an extension.";
    QTest::newRow("content") << refusal(Cause::UnsupportedContent)
                             << "The content is not a format the 3D library reads.";
    // The library's text, with its advice to its own users, goes to the log alone.
    QTest::newRow("library's text")
        << refusal(Cause::LibraryError, "x.stl contains unsupported content and no reader have been selected, use "
                                        "skip content check to skip content validation or force reader to force a "
                                        "specific reader")
        << "The 3D library could not read this file. It may be damaged, or made in a way the library does not read.";
    QTest::newRow("library without a text")
        << refusal(Cause::LibraryError)
        << "The 3D library could not read this file. It may be damaged, or made in a way the library does not read.";
    // How the reader ended is for the log; the user learns what it means.
    QTest::newRow("crash") << refusal(Cause::ReaderCrashed, "ended by signal 11 (SIGSEGV)")
                           << "The reader crashed on this file. It may be damaged, or use a variant the reader "
                              "does not handle.";
    QTest::newRow("memory") << refusal(Cause::MemoryLimit, {}, 1024)
                            << "Reading this file needs more than 1024 MiB (guard_memory_limit_mib in solidpane.ini).";
    QTest::newRow("time, whole seconds")
        << refusal(Cause::TimeLimit, {}, 20000)
        << "Reading this file took longer than 20 s (guard_time_limit_seconds in solidpane.ini).";
    QTest::newRow("time, a fraction")
        << refusal(Cause::TimeLimit, {}, 2500)
        << "Reading this file took longer than 2.5 s (guard_time_limit_seconds in solidpane.ini).";
    QTest::newRow("drawing, memory") << refusal(Cause::DrawingMemoryLimit, {}, 512)
                                     << "Drawing it needs more than 512 MiB (guard_memory_limit_mib)";
    QTest::newRow("drawing, time") << refusal(Cause::DrawingTimeLimit, {}, 2000)
                                   << "Drawing it took longer than 2 s (guard_time_limit_seconds)";
    QTest::newRow("kept changing") << refusal(Cause::KeptChanging) << "The file kept changing while it was read.";
    QTest::newRow("guard") << refusal(Cause::GuardUnavailable, "the guard program did not become ready")
                           << "The file guard could not judge this file (the guard program did not become ready). "
                              "With guard_enabled=false in solidpane.ini, files are read without it.";
    QTest::newRow("guard without a reason")
        << refusal(Cause::GuardUnavailable)
        << "The file guard could not judge this file. With guard_enabled=false in solidpane.ini, files are read "
           "without it.";
    QTest::newRow("engine") << refusal(Cause::EngineFailed) << "The 3D engine could not start.";
    QTest::newRow("not refused") << refusal(Cause::None) << QString();
}

void TestLoadRefusal::userText()
{
    QFETCH(LoadRefusal, refusal);
    QFETCH(QString, text);
    QCOMPARE(refusal.userText(), text);
}

void TestLoadRefusal::everyCauseHasItsOwnText()
{
    // EngineFailed is the last cause.
    QSet<QString> texts;
    for (int c = int(Cause::Missing); c <= int(Cause::EngineFailed); ++c) {
        const QString text = refusal(Cause(c), "detail", 1000).userText();
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(c)));
        QVERIFY2(!texts.contains(text), qPrintable(text));
        texts.insert(text);
    }
}

void TestLoadRefusal::libraryTextGoesToTheLog()
{
    // The user's text leaves it out (userText's rows); the log keeps it whole.
    const QString advice = "use skip content check to skip content validation or force reader to force a specific reader";
    QCOMPARE(refusal(Cause::LibraryError, advice).logText(), "the library could not read it: " + advice);
}

void TestLoadRefusal::textsAreTranslated()
{
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString empty = refusal(Cause::Empty).userText();
    const QString memory = refusal(Cause::MemoryLimit, {}, 512).userText();
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(empty, QStringLiteral("[T] The file is empty."));
    QVERIFY2(memory.startsWith("[T] ") && memory.contains("512 MiB"), qPrintable(memory));
}

QTEST_GUILESS_MAIN(TestLoadRefusal)
#include "tst_loadrefusal.moc"
