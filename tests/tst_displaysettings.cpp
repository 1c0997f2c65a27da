// Which settings mirror which engine options, what a finished load reads back,
// what a save writes, and the option groups' defaults.

#include "displaysettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using OptionValues = displaysettings::OptionValues;
using KeyValues = displaysettings::KeyValues;
using Stored = QMap<QString, QVariant>;

class TestDisplaySettings : public QObject
{
    Q_OBJECT

private slots:
    void emptyFileGivesTheDefaults();
    void storedValuesAreCheckedAtLoad_data();
    void storedValuesAreCheckedAtLoad();
    void saveWritesTheEngineState();
    void saveSkipsOverriddenKeys();
    void blurAmountOnSave_data();
    void blurAmountOnSave();
    void saveWithoutEngineWritesOnlyTheUpDirection();
    void numbersOfOptions_data();
    void numbersOfOptions();
    void roundingWithinARange_data();
    void roundingWithinARange();
    void keysOfOptionsAndActions();
    void groupDefaults();
    void numberTexts();

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    QString fileWith(const Stored &stored)
    {
        const QString path = m_dir.filePath(QString("settings%1.ini").arg(m_files++));
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            settings.setValue(it.key(), it.value());
        return path;
    }
};

void TestDisplaySettings::emptyFileGivesTheDefaults()
{
    const QSettings settings(fileWith({}), QSettings::IniFormat);
    const OptionValues expected{
        {"render.grid.enable", "1"},         {"ui.axis", "1"},
        {"render.show_edges", "0"},          {"ui.scalar_bar", "0"},
        {"ui.metadata", "0"},                {"ui.fps", "0"},
        {"model.point_sprites.type", "none"}, {"render.effect.antialiasing.mode", "none"},
        {"render.effect.blending.mode", "none"}, {"render.background.skybox", "disabled"},
        {"render.background.blur_coc", "20"},
    };
    QCOMPARE(displaysettings::valuesAtLoad(settings), expected);
}

void TestDisplaySettings::storedValuesAreCheckedAtLoad_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::newRow("grid off") << Stored{{"display_grid", false}} << "render.grid.enable" << "0";
    QTest::newRow("old sprites key") << Stored{{"display_point_sprites", true}} << "model.point_sprites.type" << "sphere";
    QTest::newRow("empty sprite type falls back")
        << Stored{{"display_point_sprites_type", ""}, {"display_point_sprites", true}} << "model.point_sprites.type"
        << "sphere";
    QTest::newRow("sprite type wins")
        << Stored{{"display_point_sprites_type", "cross"}, {"display_point_sprites", true}}
        << "model.point_sprites.type" << "cross";
    QTest::newRow("unknown sprite type") << Stored{{"display_point_sprites_type", "Sphere"}}
                                         << "model.point_sprites.type" << "none";
    QTest::newRow("unknown skybox") << Stored{{"display_skybox", "sky"}} << "render.background.skybox" << "disabled";
    QTest::newRow("taa") << Stored{{"display_antialiasing_mode", "taa"}} << "render.effect.antialiasing.mode" << "taa";
    QTest::newRow("blending") << Stored{{"display_blending_mode", "sort_cpu"}} << "render.effect.blending.mode" << "sort_cpu";
    QTest::newRow("blur above range") << Stored{{"display_blur_coc", 250}} << "render.background.blur_coc" << "100";
    QTest::newRow("blur below range") << Stored{{"display_blur_coc", -5}} << "render.background.blur_coc" << "0";
    QTest::newRow("blur not a number") << Stored{{"display_blur_coc", "lots"}} << "render.background.blur_coc" << "20";
    QTest::newRow("blur in range") << Stored{{"display_blur_coc", 35}} << "render.background.blur_coc" << "35";
}

void TestDisplaySettings::storedValuesAreCheckedAtLoad()
{
    QFETCH(Stored, stored);
    QFETCH(QString, option);
    QFETCH(QString, value);
    const QSettings settings(fileWith(stored), QSettings::IniFormat);
    const OptionValues values = displaysettings::valuesAtLoad(settings);
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto &pair) { return pair.first == option; });
    QVERIFY(found != values.end());
    QCOMPARE(found->second, value);
}

void TestDisplaySettings::saveWritesTheEngineState()
{
    const QMap<QString, QVariant> engine{
        {"render.grid.enable", false},         {"ui.axis", true},
        {"render.show_edges", true},           {"render.effect.antialiasing.mode", "fxaa"},
        {"render.effect.blending.mode", "ddp"}, {"model.point_sprites.type", "gaussian"},
        {"render.background.skybox", "blurred"}, {"render.background.blur_coc", 34.6},
        {"ui.scalar_bar", false},              {"ui.metadata", true},
        {"ui.fps", false},
    };
    const KeyValues values = displaysettings::valuesToSave([&](const QString &o) { return engine.value(o); }, "+Z", {});
    const KeyValues expected{
        {"display_grid", false},
        {"display_axis", true},
        {"display_edge", true},
        {"display_antialiasing_mode", "fxaa"},
        {"display_blending_mode", "ddp"},
        {"display_point_sprites_type", "gaussian"},
        {"display_skybox", "blurred"},
        {"display_blur_coc", 35},
        {"display_scalar_bar", false},
        {"display_metadata", true},
        {"display_fps", false},
        {"camera_up_direction", "+Z"},
    };
    QCOMPARE(values, expected);
}

void TestDisplaySettings::saveSkipsOverriddenKeys()
{
    const KeyValues values = displaysettings::valuesToSave([](const QString &) { return QVariant(true); }, "+Y",
                                                           {"display_grid", "camera_up_direction", "display_fps"});
    QStringList keys;
    for (const auto &pair : values)
        keys << pair.first;
    QCOMPARE(keys, (QStringList{"display_axis", "display_edge", "display_antialiasing_mode", "display_blending_mode",
                                "display_point_sprites_type", "display_skybox", "display_blur_coc",
                                "display_scalar_bar", "display_metadata"}));
}

void TestDisplaySettings::blurAmountOnSave_data()
{
    QTest::addColumn<QVariant>("engine");
    QTest::addColumn<QVariant>("stored"); // invalid: the key is not written
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("number") << QVariant(47.5) << QVariant(48);
    QTest::newRow("above the range") << QVariant(1e12) << QVariant(100);
    QTest::newRow("below the range") << QVariant(-3.0) << QVariant(0);
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QVariant(20);
    QTest::newRow("infinite") << QVariant(infinity) << QVariant(20);
    QTest::newRow("minus infinite") << QVariant(-infinity) << QVariant(20);
    QTest::newRow("text") << QVariant("abc") << QVariant(20);
    QTest::newRow("no value: the file keeps its own") << QVariant() << QVariant();
}

void TestDisplaySettings::blurAmountOnSave()
{
    QFETCH(QVariant, engine);
    QFETCH(QVariant, stored);
    const KeyValues values = displaysettings::valuesToSave(
        [&](const QString &o) { return o == "render.background.blur_coc" ? engine : QVariant(); }, "+Y", {});
    const auto blur = std::find_if(values.begin(), values.end(), [](const auto &p) { return p.first == "display_blur_coc"; });
    if (!stored.isValid())
        QVERIFY(blur == values.end());
    else
        QCOMPARE(blur->second, stored);
}

void TestDisplaySettings::saveWithoutEngineWritesOnlyTheUpDirection()
{
    // Without an engine every option reads invalid: nothing of the file is overwritten.
    const KeyValues values = displaysettings::valuesToSave([](const QString &) { return QVariant(); }, "+Z", {});
    QCOMPARE(values, (KeyValues{{"camera_up_direction", "+Z"}}));
}

void TestDisplaySettings::numbersOfOptions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("number");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("double") << QVariant(0.35) << 0.35;
    QTest::newRow("int") << QVariant(7) << 7.0;
    QTest::newRow("numeric text") << QVariant("2.5") << 2.5;
    QTest::newRow("huge but finite") << QVariant(1e12) << 1e12;
    QTest::newRow("invalid") << QVariant() << -1.0;
    QTest::newRow("null") << QVariant(QString()) << -1.0;
    QTest::newRow("text") << QVariant("lots") << -1.0;
    QTest::newRow("NaN") << QVariant(nan) << -1.0;
    QTest::newRow("infinite") << QVariant(infinity) << -1.0;
    QTest::newRow("infinite text") << QVariant("inf") << -1.0;
}

void TestDisplaySettings::numbersOfOptions()
{
    QFETCH(QVariant, value);
    QFETCH(double, number);
    QCOMPARE(displaysettings::numberOr(value, -1.0), number);
}

void TestDisplaySettings::roundingWithinARange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("inside") << 34.6 << 35;
    QTest::newRow("half away from zero") << 20.5 << 21;
    QTest::newRow("above") << 1e12 << 100;
    QTest::newRow("far above the int range") << 1e300 << 100;
    QTest::newRow("below") << -1e12 << 0;
}

void TestDisplaySettings::roundingWithinARange()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(displaysettings::roundedWithin(value, 0, 100), rounded);
}

void TestDisplaySettings::keysOfOptionsAndActions()
{
    QCOMPARE(displaysettings::keyForOption("render.grid.enable"), QString("display_grid"));
    QCOMPARE(displaysettings::keyForOption("scene.up_direction"), QString("camera_up_direction"));
    QCOMPARE(displaysettings::keyForOption("render.effect.tone_mapping"), QString());
    QCOMPARE(displaysettings::keysForOptions({"ui.fps", "model.unlit", "render.background.blur_coc"}),
             (QSet<QString>{"display_fps", "display_blur_coc"}));
    QCOMPARE(displaysettings::keyForAction(shortcut::BlurAmountDown), QString("display_blur_coc"));
    QCOMPARE(displaysettings::keyForAction(shortcut::ToggleUpAxis), QString("camera_up_direction"));
    QCOMPARE(displaysettings::keyForAction(shortcut::ToggleArmature), QString());
    QCOMPARE(displaysettings::keyForAction(shortcut::ToggleToneMapping), QString());
}

void TestDisplaySettings::groupDefaults()
{
    using displaysettings::Group;
    const auto stored = [](Group group) {
        Stored values;
        for (const displaysettings::GroupDefault &row : displaysettings::groupDefaults(group))
            if (row.key)
                values.insert(row.key, row.stored());
        return values;
    };
    QCOMPARE(stored(Group::Display), (Stored{{"display_axis", true}, {"display_grid", true}, {"display_edge", false},
                                            {"display_scalar_bar", false}, {"display_metadata", false},
                                            {"display_fps", false}, {"display_point_sprites_type", "none"}}));
    QCOMPARE(stored(Group::Render), (Stored{{"display_antialiasing_mode", "none"}, {"display_blending_mode", "none"},
                                           {"display_skybox", "disabled"}, {"display_blur_coc", 20}}));
    QVERIFY(stored(Group::Inspect).isEmpty());
    QCOMPARE(displaysettings::groupDefaults(Group::Render).size(), 13);
    QCOMPARE(QString(displaysettings::groupDefaults(Group::Render)[6].text), QString("1.00"));
    QCOMPARE(displaysettings::groupDefaults(Group::Inspect).size(), 5);
}

void TestDisplaySettings::numberTexts()
{
    QCOMPARE(displaysettings::twoDecimals(1), QString("1.00"));
    QCOMPARE(displaysettings::twoDecimals(0.35), QString("0.35"));
    QCOMPARE(displaysettings::twoDecimals(0.5), QString("0.50"));
    QCOMPARE(displaysettings::boolText(true), QString("1"));
    QCOMPARE(displaysettings::boolText(false), QString("0"));
}

QTEST_GUILESS_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
