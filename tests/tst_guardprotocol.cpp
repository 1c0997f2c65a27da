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
    // No answer decoder takes a request.
    QVERIFY(!guardprotocol::decodeAnswer(line));
}

void TestGuardProtocol::answersSurviveTheLine_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("way");
    QTest::addColumn<QByteArray>("reason");
    for (const Way way : {Way::Direct, Way::ForcedStep, Way::Alias, Way::AliasForcedStep})
        QTest::addRow("read %s", guardprotocol::wayName(way)) << true << int(way) << QByteArray();
    QTest::newRow("refused") << false << 0 << QByteArray("/m/x.stl contains unsupported content");
    QTest::newRow("refused on two lines") << false << 0 << QByteArray("first\nsecond\ttabbed 100%");
    QTest::newRow("refused without a reason") << false << 0 << QByteArray();
}

void TestGuardProtocol::answersSurviveTheLine()
{
    QFETCH(bool, read);
    QFETCH(int, way);
    QFETCH(QByteArray, reason);

    Answer answer;
    answer.id = 42;
    answer.read = read;
    answer.way = Way(way);
    answer.reason = reason.toStdString();
    const std::string line = guardprotocol::encode(answer);
    QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
    const std::optional<Answer> back = guardprotocol::decodeAnswer(line);
    QVERIFY(back);
    QCOMPARE(back->id, answer.id);
    QCOMPARE(back->read, read);
    if (read)
        QCOMPARE(int(back->way), way);
    else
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
