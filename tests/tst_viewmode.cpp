// Option value tables and axis helpers: every row in its order, every
// lookup fallback, the axis tie rules and the unusable vectors.

#include "viewmode.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The three lookups on a table chosen by name, so that one data table can drive
// every table length through the same templates the callers use.
struct Lookup
{
    int size = -1;
    int (*indexOf)(const QString &) = nullptr;
    QString (*valueAt)(int) = nullptr;
    QString (*sanitize)(const QString &) = nullptr;
    const viewmode::Entry *rows = nullptr;
};

#define VIEWMODE_LOOKUP(table)                                                                     \
    Lookup                                                                                         \
    {                                                                                              \
        int(std::size(viewmode::table)),                                                           \
            [](const QString &v) { return viewmode::indexOf(viewmode::table, v); },                \
            [](int i) { return viewmode::valueAt(viewmode::table, i); },                           \
            [](const QString &v) { return viewmode::sanitize(viewmode::table, v); }, viewmode::table \
    }

Lookup lookup(const QByteArray &name)
{
    if (name == "antiAliasingModes")
        return VIEWMODE_LOOKUP(antiAliasingModes);
    if (name == "blendingModes")
        return VIEWMODE_LOOKUP(blendingModes);
    if (name == "pointSpriteTypes")
        return VIEWMODE_LOOKUP(pointSpriteTypes);
    if (name == "skyboxModes")
        return VIEWMODE_LOOKUP(skyboxModes);
    if (name == "coloringModes")
        return VIEWMODE_LOOKUP(coloringModes);
    if (name == "backfaceTypes")
        return VIEWMODE_LOOKUP(backfaceTypes);
    if (name == "upDirections")
        return VIEWMODE_LOOKUP(upDirections);
    return Lookup{};
}

struct ExpectedTable
{
    const char *name;
    QStringList labels;
    QStringList values;
};

// Written out here rather than taken from the code under test.
const QList<ExpectedTable> &expectedTables()
{
    static const QList<ExpectedTable> tables = {
        {"antiAliasingModes", {"Off", "FXAA", "SSAA", "TAA"}, {"none", "fxaa", "ssaa", "taa"}},
        {"blendingModes",
         {"Off", "DDP", "Sort", "Sort (CPU)", "Stochastic"},
         {"none", "ddp", "sort", "sort_cpu", "stochastic"}},
        {"pointSpriteTypes",
         {"Off", "Sphere", "Gaussian", "Circle", "Stddev", "Bound", "Cross"},
         {"none", "sphere", "gaussian", "circle", "stddev", "bound", "cross"}},
        {"skyboxModes", {"Disabled", "Enabled", "Blurred"}, {"disabled", "enabled", "blurred"}},
        {"coloringModes", {"Material", "SciVis", "Direct"}, {"material", "scivis", "direct"}},
        {"backfaceTypes", {"Visible", "Hidden"}, {"visible", "hidden"}},
        {"upDirections", {"+Y", "+Z", "-Y", "-Z", "+X", "-X"}, {"+Y", "+Z", "-Y", "-Z", "+X", "-X"}},
    };
    return tables;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestViewMode : public QObject
{
    Q_OBJECT

private slots:
    void tablesHoldTheirRowsInOrder_data();
    void tablesHoldTheirRowsInOrder();
    void indexOf_data();
    void indexOf();
    void valueAt_data();
    void valueAt();
    void sanitize_data();
    void sanitize();
    void lookupsAreUsableAsConstantExpressionsOfTheTableType();
    void axisBasisFor_data();
    void axisBasisFor();
    void axisLetter_data();
    void axisLetter();
    void directionToString_data();
    void directionToString();
    void directionToStringAlwaysGivesAnUpDirectionOrNothing();
};

void TestViewMode::tablesHoldTheirRowsInOrder_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");
    for (const ExpectedTable &t : expectedTables())
        QTest::newRow(t.name) << QByteArray(t.name) << t.labels << t.values;
}

void TestViewMode::tablesHoldTheirRowsInOrder()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);
    const Lookup l = lookup(table);
    QCOMPARE(l.size, int(labels.size()));
    QStringList gotLabels, gotValues;
    for (int i = 0; i < l.size; ++i) {
        gotLabels << QString::fromLatin1(l.rows[i].label);
        gotValues << QString::fromLatin1(l.rows[i].value);
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotValues, values);
    // Every value is unique, so indexOf finds each row at its own number.
    for (int i = 0; i < l.size; ++i)
        QCOMPARE(l.indexOf(values[i]), i);
}

void TestViewMode::indexOf_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("blending sort_cpu") << QByteArray("blendingModes") << "sort_cpu" << 3;
    QTest::newRow("blending SORT (case)") << QByteArray("blendingModes") << "SORT" << 0;
    QTest::newRow("blending none") << QByteArray("blendingModes") << "none" << 0;
    QTest::newRow("blending label, not value") << QByteArray("blendingModes") << "Sort (CPU)" << 0;
    QTest::newRow("blending prefix") << QByteArray("blendingModes") << "sort_" << 0;
    QTest::newRow("blending longer") << QByteArray("blendingModes") << "sort_cpux" << 0;
    QTest::newRow("blending padded") << QByteArray("blendingModes") << " sort" << 0;
    QTest::newRow("blending trailing space") << QByteArray("blendingModes") << "ddp " << 0;
    QTest::newRow("blending empty") << QByteArray("blendingModes") << "" << 0;
    QTest::newRow("blending null") << QByteArray("blendingModes") << QString() << 0;
    QTest::newRow("blending stochastic") << QByteArray("blendingModes") << "stochastic" << 4;
    QTest::newRow("antialiasing taa") << QByteArray("antiAliasingModes") << "taa" << 3;
    QTest::newRow("antialiasing TAA") << QByteArray("antiAliasingModes") << "TAA" << 0;
    QTest::newRow("sprites cross") << QByteArray("pointSpriteTypes") << "cross" << 6;
    QTest::newRow("sprites unknown") << QByteArray("pointSpriteTypes") << "square" << 0;
    QTest::newRow("skybox blurred") << QByteArray("skyboxModes") << "blurred" << 2;
    QTest::newRow("coloring SciVis label") << QByteArray("coloringModes") << "SciVis" << 0;
    QTest::newRow("coloring scivis") << QByteArray("coloringModes") << "scivis" << 1;
    QTest::newRow("backface hidden") << QByteArray("backfaceTypes") << "hidden" << 1;
    QTest::newRow("up -X") << QByteArray("upDirections") << "-X" << 5;
    QTest::newRow("up +Z") << QByteArray("upDirections") << "+Z" << 1;
    QTest::newRow("up lower case") << QByteArray("upDirections") << "-x" << 0;
    QTest::newRow("up without sign") << QByteArray("upDirections") << "X" << 0;
    QTest::newRow("up non-ASCII look-alike") << QByteArray("upDirections") << QString::fromUtf8("\u2212X") << 0;
    QTest::newRow("up with NUL") << QByteArray("upDirections") << QString::fromUtf8("+X\0", 3) << 0;
}

void TestViewMode::indexOf()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, value);
    QFETCH(int, expected);
    QCOMPARE(lookup(table).indexOf(value), expected);
}

void TestViewMode::valueAt_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sprites -1") << QByteArray("pointSpriteTypes") << -1 << "none";
    QTest::newRow("sprites 7 (= N)") << QByteArray("pointSpriteTypes") << 7 << "none";
    QTest::newRow("sprites 6") << QByteArray("pointSpriteTypes") << 6 << "cross";
    QTest::newRow("sprites INT_MIN") << QByteArray("pointSpriteTypes") << INT_MIN << "none";
    QTest::newRow("sprites INT_MAX") << QByteArray("pointSpriteTypes") << INT_MAX << "none";
    QTest::newRow("backface 1") << QByteArray("backfaceTypes") << 1 << "hidden";
    QTest::newRow("backface 2") << QByteArray("backfaceTypes") << 2 << "visible";
    QTest::newRow("blending 3") << QByteArray("blendingModes") << 3 << "sort_cpu";
    QTest::newRow("blending 5") << QByteArray("blendingModes") << 5 << "none";
    QTest::newRow("antialiasing 0") << QByteArray("antiAliasingModes") << 0 << "none";
    QTest::newRow("antialiasing 4") << QByteArray("antiAliasingModes") << 4 << "none";
    QTest::newRow("skybox 3") << QByteArray("skyboxModes") << 3 << "disabled";
    QTest::newRow("coloring 2") << QByteArray("coloringModes") << 2 << "direct";
    QTest::newRow("coloring -2") << QByteArray("coloringModes") << -2 << "material";
    QTest::newRow("up 4") << QByteArray("upDirections") << 4 << "+X";
    QTest::newRow("up 6") << QByteArray("upDirections") << 6 << "+Y";
}

void TestViewMode::valueAt()
{
    QFETCH(QByteArray, table);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(lookup(table).valueAt(index), expected);
}

void TestViewMode::sanitize_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("up +Z") << QByteArray("upDirections") << "+Z" << "+Z";
    QTest::newRow("up z") << QByteArray("upDirections") << "z" << "+Y";
    QTest::newRow("up empty") << QByteArray("upDirections") << "" << "+Y";
    QTest::newRow("up null") << QByteArray("upDirections") << QString() << "+Y";
    QTest::newRow("up -X") << QByteArray("upDirections") << "-X" << "-X";
    QTest::newRow("up +y") << QByteArray("upDirections") << "+y" << "+Y";
    QTest::newRow("up padded") << QByteArray("upDirections") << " -Z" << "+Y";
    QTest::newRow("blending sort") << QByteArray("blendingModes") << "sort" << "sort";
    QTest::newRow("blending Sort") << QByteArray("blendingModes") << "Sort" << "none";
    QTest::newRow("skybox enabled") << QByteArray("skyboxModes") << "enabled" << "enabled";
    QTest::newRow("skybox on") << QByteArray("skyboxModes") << "on" << "disabled";
    QTest::newRow("coloring Material") << QByteArray("coloringModes") << "Material" << "material";
    QTest::newRow("backface hidden") << QByteArray("backfaceTypes") << "hidden" << "hidden";
    QTest::newRow("sprites gaussian") << QByteArray("pointSpriteTypes") << "gaussian" << "gaussian";
    QTest::newRow("antialiasing fxaa") << QByteArray("antiAliasingModes") << "fxaa" << "fxaa";
    QTest::newRow("antialiasing msaa") << QByteArray("antiAliasingModes") << "msaa" << "none";
}

void TestViewMode::sanitize()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(lookup(table).sanitize(value), expected);
}

void TestViewMode::lookupsAreUsableAsConstantExpressionsOfTheTableType()
{
    // The tables are fixed-size arrays: their length is part of the type.
    static_assert(std::size(viewmode::antiAliasingModes) == 4);
    static_assert(std::size(viewmode::blendingModes) == 5);
    static_assert(std::size(viewmode::pointSpriteTypes) == 7);
    static_assert(std::size(viewmode::skyboxModes) == 3);
    static_assert(std::size(viewmode::coloringModes) == 3);
    static_assert(std::size(viewmode::backfaceTypes) == 2);
    static_assert(std::size(viewmode::upDirections) == 6);
    // The call forms the sidebar and the shell use, with a plain string literal.
    QCOMPARE(viewmode::valueAt(viewmode::blendingModes, 3), QStringLiteral("sort_cpu"));
    QCOMPARE(viewmode::indexOf(viewmode::blendingModes, QStringLiteral("sort_cpu")), 3);
    QCOMPARE(viewmode::sanitize(viewmode::upDirections, "-Z"), QStringLiteral("-Z"));
}

void TestViewMode::axisBasisFor_data()
{
    QTest::addColumn<QString>("up");
    QTest::addColumn<QVector3D>("front");
    QTest::addColumn<QVector3D>("right");
    QTest::addColumn<QVector3D>("upAxis");

    const QVector3D f_pY(0, 0, -1), r_pY(1, 0, 0), u_pY(0, 1, 0);
    QTest::newRow("+Y") << "+Y" << f_pY << r_pY << u_pY;
    QTest::newRow("-Y") << "-Y" << QVector3D(0, 0, 1) << QVector3D(1, 0, 0) << QVector3D(0, -1, 0);
    QTest::newRow("+Z") << "+Z" << QVector3D(0, -1, 0) << QVector3D(1, 0, 0) << QVector3D(0, 0, 1);
    QTest::newRow("-Z") << "-Z" << QVector3D(0, 1, 0) << QVector3D(1, 0, 0) << QVector3D(0, 0, -1);
    QTest::newRow("+X") << "+X" << QVector3D(0, 0, -1) << QVector3D(0, -1, 0) << QVector3D(1, 0, 0);
    QTest::newRow("-X") << "-X" << QVector3D(0, 0, -1) << QVector3D(0, 1, 0) << QVector3D(-1, 0, 0);
    QTest::newRow("empty") << "" << f_pY << r_pY << u_pY;
    QTest::newRow("null") << QString() << f_pY << r_pY << u_pY;
    QTest::newRow("+y") << "+y" << f_pY << r_pY << u_pY;
    QTest::newRow("Y") << "Y" << f_pY << r_pY << u_pY;
    QTest::newRow("-z (case)") << "-z" << f_pY << r_pY << u_pY;
    QTest::newRow("X") << "X" << f_pY << r_pY << u_pY;
    QTest::newRow("padded +X") << " +X" << f_pY << r_pY << u_pY;
    QTest::newRow("+X trailing") << "+X " << f_pY << r_pY << u_pY;
}

void TestViewMode::axisBasisFor()
{
    QFETCH(QString, up);
    QFETCH(QVector3D, front);
    QFETCH(QVector3D, right);
    QFETCH(QVector3D, upAxis);
    const viewmode::AxisBasis basis = viewmode::axisBasisFor(up);
    QCOMPARE(basis.front, front);
    QCOMPARE(basis.right, right);
    QCOMPARE(basis.up, upAxis);
}

void TestViewMode::axisLetter_data()
{
    QTest::addColumn<QVector3D>("v");
    QTest::addColumn<QString>("letter");

    QTest::newRow("(1,1,1) tie of three") << QVector3D(1, 1, 1) << "x";
    QTest::newRow("(0,1,1) y-z tie") << QVector3D(0, 1, 1) << "z";
    QTest::newRow("(0,0,0)") << QVector3D(0, 0, 0) << "x";
    QTest::newRow("(1,1,0) x-y tie") << QVector3D(1, 1, 0) << "x";
    QTest::newRow("(1,0,1) x-z tie") << QVector3D(1, 0, 1) << "x";
    QTest::newRow("(-2,1,1)") << QVector3D(-2, 1, 1) << "x";
    QTest::newRow("(0,-3,2)") << QVector3D(0, -3, 2) << "y";
    QTest::newRow("(0,1,0)") << QVector3D(0, 1, 0) << "y";
    QTest::newRow("(0,-1,0)") << QVector3D(0, -1, 0) << "y";
    QTest::newRow("(0.1,0.2,-0.3)") << QVector3D(0.1f, 0.2f, -0.3f) << "z";
    QTest::newRow("(0,0,-1)") << QVector3D(0, 0, -1) << "z";
    QTest::newRow("(-1,0,0)") << QVector3D(-1, 0, 0) << "x";
    QTest::newRow("(0,-1,1) magnitude tie") << QVector3D(0, -1, 1) << "z";
}

void TestViewMode::axisLetter()
{
    QFETCH(QVector3D, v);
    QFETCH(QString, letter);
    QCOMPARE(viewmode::axisLetter(v), letter);
}

void TestViewMode::directionToString_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << 0.0 << 0.0 << "";
    QTest::newRow("negative zeros") << -0.0 << -0.0 << -0.0 << "";
    QTest::newRow("NaN x") << kNaN << 1.0 << 0.0 << "";
    QTest::newRow("NaN y") << 1.0 << kNaN << 0.0 << "";
    QTest::newRow("NaN z") << 0.0 << 0.0 << kNaN << "";
    QTest::newRow("+kInf x") << kInf << 0.0 << 0.0 << "";
    QTest::newRow("-kInf y") << 0.0 << -kInf << 0.0 << "";
    QTest::newRow("+kInf z with others") << 1.0 << 1.0 << kInf << "";
    QTest::newRow("all NaN") << kNaN << kNaN << kNaN << "";
    QTest::newRow("(1,1,0) x-y tie") << 1.0 << 1.0 << 0.0 << "+X";
    QTest::newRow("(0,1,1) y-z tie") << 0.0 << 1.0 << 1.0 << "+Z";
    QTest::newRow("(0,-0.5,0.2)") << 0.0 << -0.5 << 0.2 << "-Y";
    QTest::newRow("(0.3,0.9,0.1)") << 0.3 << 0.9 << 0.1 << "+Y";
    QTest::newRow("(1,1,1) tie of three") << 1.0 << 1.0 << 1.0 << "+X";
    QTest::newRow("(-1,1,1) tie, negative x") << -1.0 << 1.0 << 1.0 << "-X";
    QTest::newRow("(1,0,-1) x-z tie") << 1.0 << 0.0 << -1.0 << "+X";
    QTest::newRow("(0,1,-1) y-z tie, negative z") << 0.0 << 1.0 << -1.0 << "-Z";
    QTest::newRow("(0,-1,-1)") << 0.0 << -1.0 << -1.0 << "-Z";
    QTest::newRow("(-0.2,0.1,0)") << -0.2 << 0.1 << 0.0 << "-X";
    QTest::newRow("(0,0,5)") << 0.0 << 0.0 << 5.0 << "+Z";
    QTest::newRow("(0,0,-5)") << 0.0 << 0.0 << -5.0 << "-Z";
    QTest::newRow("(0,2,0)") << 0.0 << 2.0 << 0.0 << "+Y";
    QTest::newRow("(0,-2,0)") << 0.0 << -2.0 << 0.0 << "-Y";
    QTest::newRow("(-0,-2,-0)") << -0.0 << -2.0 << -0.0 << "-Y";
    QTest::newRow("denormal y") << 0.0 << std::numeric_limits<double>::denorm_min() << 0.0 << "+Y";
    QTest::newRow("huge -x") << -std::numeric_limits<double>::max() << 1.0 << 1.0 << "-X";
}

void TestViewMode::directionToString()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(QString, expected);
    QCOMPARE(viewmode::directionToString(x, y, z), expected);
}

void TestViewMode::directionToStringAlwaysGivesAnUpDirectionOrNothing()
{
    QStringList values;
    for (const viewmode::Entry &e : viewmode::upDirections)
        values << QString::fromLatin1(e.value);
    const double samples[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e-300, -1e300, kNaN, kInf, -kInf};
    for (double x : samples) {
        for (double y : samples) {
            for (double z : samples) {
                const QString s = viewmode::directionToString(x, y, z);
                QVERIFY2(s.isEmpty() || values.contains(s), qPrintable(s));
                const bool usable = std::isfinite(x) && std::isfinite(y) && std::isfinite(z)
                                    && !(x == 0 && y == 0 && z == 0);
                QCOMPARE(s.isEmpty(), !usable);
                // A usable answer names the dominant axis that axisLetter names too
                // (for vectors that survive the conversion to float).
                if (usable && std::fabs(x) < 1e30 && std::fabs(y) < 1e30 && std::fabs(z) < 1e30
                    && (std::fabs(x) > 1e-30 || x == 0) && (std::fabs(y) > 1e-30 || y == 0)
                    && (std::fabs(z) > 1e-30 || z == 0)) {
                    QCOMPARE(s.mid(1).toLower(), viewmode::axisLetter(QVector3D(float(x), float(y), float(z))));
                }
            }
        }
    }
}

// A QGuiApplication (offscreen), so that QVector3D works as a test data column.
QTEST_MAIN(TestViewMode)
#include "tst_viewmode.moc"
