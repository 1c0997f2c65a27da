// The 3D view's plain arithmetic: camera presets and moves, animation time,
// the node-visibility reset decision, and the stepped blur amount.

#include "animationmath.h"
#include "cameramath.h"
#include "interactionmath.h"
#include "visibilityreset.h"

#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(std::vector<double>)

namespace {
bool fuzzyEqual(const QVector3D &a, const QVector3D &b)
{
    return (a - b).length() < 1e-4f;
}
using Changes = QList<QPair<int, bool>>;
using Visibility = QHash<int, bool>;
} // namespace

class TestViewMath : public QObject
{
    Q_OBJECT

private slots:
    void presetEndPositions_data();
    void presetEndPositions();
    void interpolationIsAStraightLine();
    void defaultElevation();

    void tick_data();
    void tick();
    void keyFrameTarget_data();
    void keyFrameTarget();
    void clampTime_data();
    void clampTime();

    void visibilityReset_data();
    void visibilityReset();

    void blurSteps_data();
    void blurSteps();
};

void TestViewMath::presetEndPositions_data()
{
    QTest::addColumn<QString>("up");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<QVector3D>("viewUp");
    // Focal point at the origin, camera 10 away.
    QTest::newRow("+Y front") << "+Y" << int(Qt::Key_1) << QVector3D(0, 0, 10) << QVector3D(0, 1, 0);
    QTest::newRow("+Y back") << "+Y" << int(Qt::Key_2) << QVector3D(0, 0, -10) << QVector3D(0, 1, 0);
    QTest::newRow("+Y left") << "+Y" << int(Qt::Key_3) << QVector3D(-10, 0, 0) << QVector3D(0, 1, 0);
    QTest::newRow("+Y right") << "+Y" << int(Qt::Key_4) << QVector3D(10, 0, 0) << QVector3D(0, 1, 0);
    QTest::newRow("+Y top") << "+Y" << int(Qt::Key_5) << QVector3D(0, 10, 0) << QVector3D(0, 0, -1);
    QTest::newRow("+Y bottom") << "+Y" << int(Qt::Key_6) << QVector3D(0, -10, 0) << QVector3D(0, 0, 1);
    QTest::newRow("+Z front") << "+Z" << int(Qt::Key_1) << QVector3D(0, 10, 0) << QVector3D(0, 0, 1);
    QTest::newRow("+X right") << "+X" << int(Qt::Key_4) << QVector3D(0, -10, 0) << QVector3D(1, 0, 0);
    QTest::newRow("+Z top") << "+Z" << int(Qt::Key_5) << QVector3D(0, 0, 10) << QVector3D(0, -1, 0);
    QTest::newRow("-Y top") << "-Y" << int(Qt::Key_5) << QVector3D(0, -10, 0) << QVector3D(0, 0, 1);
    QTest::newRow("other key is front") << "+Y" << int(Qt::Key_9) << QVector3D(0, 0, 10) << QVector3D(0, 1, 0);
}

void TestViewMath::presetEndPositions()
{
    QFETCH(QString, up);
    QFETCH(int, preset);
    QFETCH(QVector3D, position);
    QFETCH(QVector3D, viewUp);
    const viewmode::AxisBasis basis = viewmode::axisBasisFor(up);
    const QVector3D end = cameramath::endPosition(QVector3D(0, 0, 0), 10.0, cameramath::presetDirection(basis, preset));
    QVERIFY2(fuzzyEqual(end, position), qPrintable(QString("%1 %2 %3").arg(end.x()).arg(end.y()).arg(end.z())));
    QVERIFY(fuzzyEqual(cameramath::presetViewUp(basis, preset), viewUp));
    // The focal point stays where it is: only the side changes.
    const QVector3D focal(1, 2, 3);
    const QVector3D moved = cameramath::endPosition(focal, 10.0, cameramath::presetDirection(basis, preset));
    QVERIFY(std::abs((moved - focal).length() - 10.f) < 1e-4f);
}

void TestViewMath::interpolationIsAStraightLine()
{
    const QVector3D start(0, 0, 10), end(0, 10, 0);
    QVERIFY(fuzzyEqual(cameramath::interpolate(start, end, 0.0), start));
    QVERIFY(fuzzyEqual(cameramath::interpolate(start, end, 1.0), end));
    QVERIFY(fuzzyEqual(cameramath::interpolate(start, end, 0.5), QVector3D(0, 5, 5)));
}

void TestViewMath::defaultElevation()
{
    QCOMPARE(cameramath::defaultElevation("+Y"), 30.0);
    QCOMPARE(cameramath::defaultElevation("-Y"), 30.0);
    QCOMPARE(cameramath::defaultElevation("+Z"), 15.0);
    QCOMPARE(cameramath::defaultElevation("-X"), 15.0);
}

void TestViewMath::tick_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("stopped");
    // Duration 2 s throughout.
    QTest::newRow("forward") << 0.5 << 0.04 << true << false << 0.54 << false;
    QTest::newRow("forward wraps") << 1.98 << 0.04 << true << false << 0.02 << false;
    QTest::newRow("forward stops at the end") << 1.98 << 0.04 << false << false << 2.0 << true;
    QTest::newRow("reverse wraps") << 0.01 << 0.04 << true << true << 1.97 << false;
    QTest::newRow("reverse stops at 0") << 0.01 << 0.04 << false << true << 0.0 << true;
    QTest::newRow("half speed") << 1.0 << 0.5 * 0.04 << true << false << 1.02 << false;
    QTest::newRow("speed 0 keeps still") << 1.0 << 0.0 << false << false << 1.0 << false;
    QTest::newRow("step longer than a loop") << 1.5 << 5.0 << true << false << 0.5 << false;
}

void TestViewMath::tick()
{
    QFETCH(double, time);
    QFETCH(double, step);
    QFETCH(bool, loop);
    QFETCH(bool, reverse);
    QFETCH(double, expected);
    QFETCH(bool, stopped);
    const animationmath::TickResult result = animationmath::advance(time, step, 2.0, loop, reverse);
    QVERIFY2(std::abs(result.time - expected) < 1e-9, qPrintable(QString::number(result.time, 'g', 17)));
    QCOMPARE(result.stopped, stopped);
}

void TestViewMath::keyFrameTarget_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<std::vector<double>>("keys");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<double>("expected");
    const std::vector<double> keys{0, 1, 1, 2};
    QTest::newRow("next") << keys << 1.0 << 2.0 << 1 << false << 2.0;
    QTest::newRow("previous") << keys << 1.0 << 2.0 << -1 << false << 0.0;
    QTest::newRow("next at the end stays") << keys << 2.0 << 2.0 << 1 << false << 2.0;
    QTest::newRow("next at the end loops") << keys << 2.0 << 2.0 << 1 << true << 0.0;
    QTest::newRow("previous at the start loops") << keys << 0.0 << 2.0 << -1 << true << 2.0;
    QTest::newRow("previous at the start stays") << keys << 0.0 << 2.0 << -1 << false << 0.0;
    QTest::newRow("within tolerance counts as on the key") << keys << 1.0 - 1e-6 << 2.0 << 1 << false << 2.0;
    QTest::newRow("unsorted keys") << std::vector<double>{2, 0.5, 1.5} << 0.6 << 2.0 << 1 << false << 1.5;
    QTest::newRow("key below 0 counts as 0") << std::vector<double>{-1, 1.5} << 1.0 << 2.0 << -1 << false << 0.0;
    QTest::newRow("key past the end clamped") << std::vector<double>{0.5, 9} << 1.0 << 2.0 << 1 << false << 2.0;
    QTest::newRow("non-finite keys dropped") << std::vector<double>{nan, inf, 1.5} << 1.0 << 2.0 << 1 << false << 1.5;
    QTest::newRow("no keys: a twentieth") << std::vector<double>{} << 3.0 << 10.0 << 1 << false << 3.5;
    QTest::newRow("no keys: at least 0.05") << std::vector<double>{} << 0.2 << 0.5 << 1 << false << 0.25;
    QTest::newRow("no keys: clamped") << std::vector<double>{} << 9.8 << 10.0 << 1 << false << 10.0;
    QTest::newRow("no keys: loop at the end") << std::vector<double>{} << 10.0 << 10.0 << 1 << true << 0.0;
    QTest::newRow("no keys: loop at the start") << std::vector<double>{} << 0.0 << 10.0 << -1 << true << 10.0;
    QTest::newRow("only non-finite keys") << std::vector<double>{nan} << 3.0 << 10.0 << -1 << false << 2.5;
}

void TestViewMath::keyFrameTarget()
{
    QFETCH(std::vector<double>, keys);
    QFETCH(double, time);
    QFETCH(double, duration);
    QFETCH(int, direction);
    QFETCH(bool, loop);
    QFETCH(double, expected);
    QCOMPARE(animationmath::keyFrameTarget(keys, time, duration, direction, loop), expected);
}

void TestViewMath::clampTime_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << 1.5 << 1.5;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("huge") << 1e9 << 2.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestViewMath::clampTime()
{
    QFETCH(double, time);
    QFETCH(double, expected);
    QCOMPARE(animationmath::clampTime(time, 2.0), expected);
}

void TestViewMath::visibilityReset_data()
{
    QTest::addColumn<QList<visibilityreset::Node>>("now");
    QTest::addColumn<Visibility>("firstLoad");
    QTest::addColumn<Changes>("expected");
    // Tree: 0 -> {1 -> {2, 3}, 4}
    const QHash<int, bool> allVisible{{0, true}, {1, true}, {2, true}, {3, true}, {4, true}};
    QTest::newRow("nothing changed")
        << QList<visibilityreset::Node>{{0, -1, true}, {1, 0, true}, {2, 1, true}, {3, 1, true}, {4, 0, true}}
        << allVisible << Changes{};
    QTest::newRow("hidden parent: only the parent is set back")
        << QList<visibilityreset::Node>{{0, -1, true}, {1, 0, false}, {2, 1, false}, {3, 1, false}, {4, 0, true}}
        << allVisible << Changes{{1, true}};
    QTest::newRow("child hidden at load stays hidden")
        << QList<visibilityreset::Node>{{0, -1, true}, {1, 0, false}, {2, 1, false}, {3, 1, false}, {4, 0, true}}
        << QHash<int, bool>{{0, true}, {1, true}, {2, false}, {3, true}, {4, true}} << Changes{{1, true}, {2, false}};
    QTest::newRow("unknown node is made visible")
        << QList<visibilityreset::Node>{{0, -1, true}, {7, 0, false}} << QHash<int, bool>{{0, true}} << Changes{{7, true}};
    QTest::newRow("root hidden again")
        << QList<visibilityreset::Node>{{0, -1, true}, {1, 0, true}} << QHash<int, bool>{{0, false}, {1, false}}
        << Changes{{0, false}};
}

void TestViewMath::visibilityReset()
{
    QFETCH(QList<visibilityreset::Node>, now);
    QFETCH(Visibility, firstLoad);
    QFETCH(Changes, expected);
    Changes changes;
    for (const visibilityreset::Change &change : visibilityreset::changesToRestore(now, firstLoad))
        changes.append({change.id, change.visible});
    QCOMPARE(changes, expected);
}

void TestViewMath::blurSteps_data()
{
    QTest::addColumn<double>("current"); // NaN: no readable value
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("amount");
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("unknown counts as 20") << unknown << -5 << 15;
    QTest::newRow("rounded half away from zero") << 47.5 << 5 << 53;
    QTest::newRow("up to 100 at most") << 98.0 << 5 << 100;
    QTest::newRow("down to 0 at least") << 2.0 << -5 << 0;
    QTest::newRow("far above the range") << 1e12 << -5 << 100;
    QTest::newRow("far below the range") << -1e300 << 5 << 0;
    QTest::newRow("infinite counts as 20") << infinity << 5 << 25;
    QTest::newRow("minus infinite counts as 20") << -infinity << -5 << 15;
}

void TestViewMath::blurSteps()
{
    QFETCH(double, current);
    QFETCH(int, step);
    QFETCH(int, amount);
    // NaN stands for both: no value at all, and a value that is not a number.
    QCOMPARE(interactionmath::nextBlurAmount(current, step), amount);
    if (std::isnan(current))
        QCOMPARE(interactionmath::nextBlurAmount(std::nullopt, step), amount);
}

QTEST_MAIN(TestViewMath)
#include "tst_viewmath.moc"
