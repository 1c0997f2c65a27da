// The guard's line protocol: what goes in comes out, whatever bytes a path
// holds, and a line that is not a request or an answer is refused.

#include "guardprotocol.h"
#include "guardread.h"

#include <QtTest>

using guardprotocol::Answer;
using guardprotocol::Request;
using guardprotocol::Way;

Q_DECLARE_METATYPE(std::vector<Way>)

class TestGuardProtocol : public QObject
{
    Q_OBJECT

private slots:
    void requestsSurviveTheLine_data();
    void requestsSurviveTheLine();
    void answersSurviveTheLine_data();
    void answersSurviveTheLine();
    void malformedLinesAreRefused_data();
    void malformedLinesAreRefused();
    void malformedRequestsGetAnError_data();
    void malformedRequestsGetAnError();
    void linesAreCutAtTheBound_data();
    void linesAreCutAtTheBound();
    void waysAreTriedInOrder_data();
    void waysAreTriedInOrder();
};

void TestGuardProtocol::requestsSurviveTheLine_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("alias");
    QTest::addColumn<QByteArray>("forceReader"); // "-" for none
    QTest::addColumn<QByteArray>("skipContentCheck");
    QTest::addColumn<bool>("stepRetry");

    QTest::newRow("plain") << QByteArray("/m/cube.stl") << QByteArray() << QByteArray("-") << QByteArray("-") << false;
    QTest::newRow("every field") << QByteArray("/m/part.STEP") << QByteArray("/tmp/skimo_f3d_00.step")
                                 << QByteArray("STEP") << QByteArray("true") << true;
    QTest::newRow("tab, line ends and percent in the name")
        << QByteArray("/m/a\tb\nc\rd%41%.stl") << QByteArray("/x/%%") << QByteArray("-") << QByteArray("-") << false;
    QTest::newRow("bytes that are no UTF-8") << QByteArray("/m/\xff\xfe\x80.ply") << QByteArray() << QByteArray("-")
                                             << QByteArray("-") << false;
    QTest::newRow("UTF-8 and an empty forced reader") << QByteArray("/m/Mod\xc3\xa8le.obj") << QByteArray()
                                                      << QByteArray("") << QByteArray("-") << false;
    QTest::newRow("equals signs and control bytes") << QByteArray("/m/a=b\x01\x7f=.stl") << QByteArray()
                                                    << QByteArray("x=y") << QByteArray("=") << false;
}

void TestGuardProtocol::requestsSurviveTheLine()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, alias);
    QFETCH(QByteArray, forceReader);
    QFETCH(QByteArray, skipContentCheck);
    QFETCH(bool, stepRetry);

    Request request;
    request.id = 18446744073709551615ull;
    request.path = path.toStdString();
    request.alias = alias.toStdString();
    if (forceReader != "-")
        request.forceReader = forceReader.toStdString();
    if (skipContentCheck != "-")
        request.skipContentCheck = skipContentCheck.toStdString();
    request.stepRetry = stepRetry;
    request.check = !stepRetry;
    request.timeLimitMs = stepRetry ? 20000 : 0;

    const std::string line = guardprotocol::encode(request);
    QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
    QCOMPARE(line.back(), '\n');
    const std::optional<Request> back = guardprotocol::decodeRequest(line);
    QVERIFY(back);
    QCOMPARE(back->id, request.id);
    QCOMPARE(back->path, request.path);
    QCOMPARE(back->alias, request.alias);
    QCOMPARE(back->forceReader, request.forceReader);
    QCOMPARE(back->skipContentCheck, request.skipContentCheck);
    QCOMPARE(back->stepRetry, request.stepRetry);
    QCOMPARE(back->check, request.check);
    QCOMPARE(back->timeLimitMs, request.timeLimitMs);
    // No answer decoder takes a request.
    QVERIFY(!guardprotocol::decodeAnswer(line));
}

void TestGuardProtocol::answersSurviveTheLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QByteArray>("reason");
    const int read = int(Answer::Kind::Read);
    const int refused = int(Answer::Kind::Refused);
    const int library = int(Answer::Cause::Library);
    for (const Way way : {Way::Direct, Way::ForcedStep, Way::Alias, Way::AliasForcedStep})
        QTest::addRow("read %s", guardprotocol::wayName(way)) << read << int(way) << 0 << QByteArray();
    QTest::newRow("taken") << int(Answer::Kind::Taken) << 0 << 0 << QByteArray();
    QTest::newRow("checked, the alias passed") << int(Answer::Kind::Checked) << int(Way::Alias) << 0 << QByteArray();
    QTest::newRow("refused") << refused << 0 << library << QByteArray("/m/x.stl contains unsupported content");
    QTest::newRow("refused on two lines") << refused << 0 << library << QByteArray("first\nsecond\ttabbed 100%");
    QTest::newRow("refused without a reason") << refused << 0 << library << QByteArray();
    QTest::newRow("no reader for the extension")
        << refused << 0 << int(Answer::Cause::UnsupportedExtension) << QByteArray("none");
    QTest::newRow("no reader for the content")
        << refused << 0 << int(Answer::Cause::UnsupportedContent) << QByteArray("none");
    QTest::newRow("error") << int(Answer::Kind::Error) << 0 << 0 << QByteArray("no path\there");
    QTest::newRow("drawing needs more memory")
        << refused << 0 << int(Answer::Cause::DrawingMemory) << QByteArray("at least 600 MiB");
    QTest::newRow("drawing took longer") << refused << 0 << int(Answer::Cause::DrawingTime) << QByteArray();
}

void TestGuardProtocol::answersSurviveTheLine()
{
    QFETCH(int, kind);
    QFETCH(int, way);
    QFETCH(int, cause);
    QFETCH(QByteArray, reason);

    Answer answer;
    answer.id = 42;
    answer.kind = Answer::Kind(kind);
    answer.way = Way(way);
    answer.cause = Answer::Cause(cause);
    answer.reason = reason.toStdString();
    const std::string line = guardprotocol::encode(answer);
    QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
    const std::optional<Answer> back = guardprotocol::decodeAnswer(line);
    QVERIFY(back);
    QCOMPARE(back->id, answer.id);
    QCOMPARE(int(back->kind), kind);
    if (answer.kind == Answer::Kind::Read || answer.kind == Answer::Kind::Checked)
        QCOMPARE(int(back->way), way);
    if (answer.kind == Answer::Kind::Refused) {
        QCOMPARE(back->reason, answer.reason);
        QCOMPARE(int(back->cause), cause);
    }
    if (answer.kind == Answer::Kind::Error)
        QCOMPARE(back->reason, answer.reason);
}

void TestGuardProtocol::malformedLinesAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isRequest"); // which decoder must refuse it
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("kind alone") << QByteArray("read") << true;
    QTest::newRow("no path") << QByteArray("read\t1") << true;
    QTest::newRow("empty path") << QByteArray("read\t1\tpath=") << true;
    QTest::newRow("id not a number") << QByteArray("read\tx\tpath=/a") << true;
    QTest::newRow("negative id") << QByteArray("read\t-1\tpath=/a") << true;
    QTest::newRow("id out of range") << QByteArray("read\t18446744073709551616\tpath=/a") << true;
    QTest::newRow("escape cut short") << QByteArray("read\t1\tpath=/a%4") << true;
    QTest::newRow("escape of no hex") << QByteArray("read\t1\tpath=/a%zz") << true;
    QTest::newRow("field without equals") << QByteArray("read\t1\tpath") << true;
    QTest::newRow("field without key") << QByteArray("read\t1\t=x") << true;
    QTest::newRow("other kind") << QByteArray("hello\t1\tpath=/a") << true;
    QTest::newRow("answer: unknown way") << QByteArray("read\t1\tway=sideways") << false;
    QTest::newRow("answer: read without way") << QByteArray("read\t1") << false;
    QTest::newRow("answer: no id") << QByteArray("refused") << false;
    QTest::newRow("answer: ready line") << QByteArray("ready") << false;
    QTest::newRow("answer: unknown cause") << QByteArray("refused\t1\tcause=sideways") << false;
    QTest::newRow("answer: checked without way") << QByteArray("checked\t1") << false;
}

void TestGuardProtocol::malformedLinesAreRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isRequest);
    const std::string_view text(line.constData(), std::size_t(line.size()));
    if (isRequest)
        QVERIFY(!guardprotocol::decodeRequest(text));
    else
        QVERIFY(!guardprotocol::decodeAnswer(text));
}

void TestGuardProtocol::malformedRequestsGetAnError_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<quint64>("id"); // 0: the line has none
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("empty") << QByteArray() << false << quint64(0) << QByteArray("not a read request");
    QTest::newRow("other kind") << QByteArray("hello\t3\tpath=/a") << false << quint64(0)
                                << QByteArray("not a read request");
    QTest::newRow("id not a number") << QByteArray("read\tx\tpath=/a") << false << quint64(0)
                                     << QByteArray("no request id");
    QTest::newRow("kind alone") << QByteArray("read") << false << quint64(0) << QByteArray("no request id");
    QTest::newRow("no path") << QByteArray("read\t9") << false << quint64(9) << QByteArray("no path");
    QTest::newRow("escape of no hex") << QByteArray("read\t4\tpath=/a%zz") << false << quint64(4)
                                      << QByteArray("a field is not key=value with its value escaped");
    QTest::newRow("cut at the bound") << QByteArray("read\t5\tpath=/aaaa") << true << quint64(5)
                                      << QByteArray("the request is longer than 1048576 bytes");
}

void TestGuardProtocol::malformedRequestsGetAnError()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, cut);
    QFETCH(quint64, id);
    QFETCH(QByteArray, reason);
    const std::string_view text(line.constData(), std::size_t(line.size()));
    const Answer error = guardprotocol::errorFor(text, cut);
    QCOMPARE(error.kind, Answer::Kind::Error);
    QCOMPARE(error.id, std::uint64_t(id));
    QCOMPARE(QByteArray::fromStdString(error.reason), reason);
    // What the guard sends is one line the client reads back.
    const std::optional<Answer> back = guardprotocol::decodeAnswer(guardprotocol::encode(error));
    QVERIFY(back);
    QCOMPARE(back->kind, Answer::Kind::Error);
    QCOMPARE(back->id, error.id);
    QCOMPARE(back->reason, error.reason);
}

void TestGuardProtocol::linesAreCutAtTheBound_data()
{
    using Lines = QList<QByteArray>;
    QTest::addColumn<Lines>("pieces");   // fed one after another
    QTest::addColumn<Lines>("lines");    // what comes out, in order
    QTest::addColumn<QList<bool>>("cut"); // for each line
    const std::size_t bound = guardprotocol::maxLineBytes;
    const QByteArray longest(int(bound - 1), 'a');
    const QByteArray tooLong(int(bound), 'b');
    QTest::newRow("a line split across pieces") << Lines{"read\t1\tpa", "th=/a", "\n"} << Lines{"read\t1\tpath=/a"}
                                                << QList<bool>{false};
    QTest::newRow("two lines in one piece") << Lines{"one\ntwo\nthr"} << Lines{"one", "two"}
                                            << QList<bool>{false, false};
    QTest::newRow("an empty line") << Lines{"\n"} << Lines{""} << QList<bool>{false};
    QTest::newRow("the longest line") << Lines{longest, "\n"} << Lines{longest} << QList<bool>{false};
    // Out as soon as it passes the bound, not when (or whether) it ends.
    QTest::newRow("a line past the bound") << Lines{tooLong} << Lines{tooLong.left(int(bound - 1))}
                                           << QList<bool>{true};
    QTest::newRow("a line past the bound, then one that fits")
        << Lines{longest, "cc", QByteArray(5000, 'd'), "\nnext\n"} << Lines{longest, "next"} << QList<bool>{true, false};
}

void TestGuardProtocol::linesAreCutAtTheBound()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<bool>, cut);
    guardprotocol::LineCutter cutter;
    QList<QByteArray> out;
    QList<bool> outCut;
    for (const QByteArray &piece : pieces)
        for (const guardprotocol::LineCutter::Line &line :
             cutter.feed(std::string_view(piece.constData(), std::size_t(piece.size())))) {
            out << QByteArray::fromStdString(line.text);
            outCut << line.cut;
        }
    QCOMPARE(out.size(), lines.size());
    QCOMPARE(out, lines);
    QCOMPARE(outCut, cut);
}

void TestGuardProtocol::waysAreTriedInOrder_data()
{
    QTest::addColumn<bool>("alias");
    QTest::addColumn<bool>("stepRetry");
    QTest::addColumn<std::vector<Way>>("ways");
    QTest::newRow("as given") << false << false << std::vector<Way>{Way::Direct};
    QTest::newRow("STEP file") << false << true << std::vector<Way>{Way::Direct, Way::ForcedStep};
    QTest::newRow("with an alias") << true << false << std::vector<Way>{Way::Direct, Way::Alias};
    QTest::newRow("STEP file with an alias")
        << true << true << std::vector<Way>{Way::Direct, Way::ForcedStep, Way::Alias, Way::AliasForcedStep};
}

void TestGuardProtocol::waysAreTriedInOrder()
{
    QFETCH(bool, alias);
    QFETCH(bool, stepRetry);
    QFETCH(std::vector<Way>, ways);
    Request request;
    request.path = "/m/x";
    request.alias = alias ? "/tmp/a" : "";
    request.stepRetry = stepRetry;
    QVERIFY(guardread::waysOf(request) == ways);
    for (const Way way : ways) {
        QCOMPARE(guardprotocol::wayFromName(guardprotocol::wayName(way)), std::optional<Way>(way));
        QCOMPARE(guardprotocol::usesAlias(way), way == Way::Alias || way == Way::AliasForcedStep);
        QCOMPARE(guardprotocol::forcesStep(way), way == Way::ForcedStep || way == Way::AliasForcedStep);
    }
}

QTEST_GUILESS_MAIN(TestGuardProtocol)
#include "tst_guardprotocol.moc"
