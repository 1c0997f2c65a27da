// Random settings files and random plugin argument lists (fixed seeds): loading
// them never crashes, and whatever is read back is a value the plugin accepts.

#include "displaysettings.h"
#include "fixtures.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "viewmode.h"

#include <f3d/options.h>

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const displayKeys[] = {
    "display_grid", "display_axis", "display_edge", "display_scalar_bar", "display_metadata", "display_fps",
    "display_point_sprites_type", "display_point_sprites", "display_antialiasing_mode", "display_blending_mode",
    "display_skybox", "display_blur_coc",
};

// Texts that look like values of every kind, and some that look like nothing.
QString randomValue(QRandomGenerator &random)
{
    static const char *const samples[] = {
        "1", "0", "true", "false", "yes", "-1", "250", "35", "20.5", "1e309", "nan", "-0", "+Y", "-Z", "0,0,1",
        "1,2", "0.2,0.3,0.4", "none", "taa", "TAA", "sphere", "blurred", "sort_cpu", "#ff0000", "\"quoted\"",
        "a,b,c", " ", "", "%", "\\", "@Invalid()", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)", "\xc3\xa9t\xc3\xa9",
    };
    if (random.bounded(4) == 0) {
        QString text;
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i)
            text += QChar(char16_t(random.bounded(0x20, 0x250)));
        return text;
    }
    return QString::fromUtf8(samples[random.bounded(int(std::size(samples)))]);
}

} // namespace

class TestInputFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomDisplaySettings();
    void randomPluginArguments();

private:
    QTemporaryDir m_dir;
};

void TestInputFuzz::initTestCase()
{
    guardfixture::switchOff();
    QVERIFY(m_dir.isValid());
    testlog::install();
}

void TestInputFuzz::randomDisplaySettings()
{
    QRandomGenerator random(20261220);
    const QSet<QString> bools{"render.grid.enable", "ui.axis", "render.show_edges", "ui.scalar_bar", "ui.metadata",
                              "ui.fps"};
    for (int file = 0; file < 300; ++file) {
        const QString path = m_dir.filePath(QString("display%1.ini").arg(file));
        {
            QSettings settings(path, QSettings::IniFormat);
            for (const char *key : displayKeys)
                if (random.bounded(3) != 0)
                    settings.setValue(key, randomValue(random));
        }
        const QSettings settings(path, QSettings::IniFormat);
        for (const auto &[option, value] : displaysettings::valuesAtLoad(settings)) {
            if (bools.contains(option)) {
                QVERIFY2(value == "1" || value == "0", qPrintable(option + '=' + value));
            } else if (option == "model.point_sprites.type") {
                QCOMPARE(viewmode::sanitize(viewmode::pointSpriteTypes, value), value);
            } else if (option == "render.effect.antialiasing.mode") {
                QCOMPARE(viewmode::sanitize(viewmode::antiAliasingModes, value), value);
            } else if (option == "render.effect.blending.mode") {
                QCOMPARE(viewmode::sanitize(viewmode::blendingModes, value), value);
            } else if (option == "render.background.skybox") {
                QCOMPARE(viewmode::sanitize(viewmode::skyboxModes, value), value);
            } else {
                QCOMPARE(option, QString("render.background.blur_coc"));
                bool ok = false;
                const int amount = value.toInt(&ok);
                QVERIFY2(ok && amount >= 0 && amount <= 100, qPrintable(value));
            }
        }
    }
}

void TestInputFuzz::randomPluginArguments()
{
    const QString cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    LoadedView loaded;
    QVERIFY(loaded.open(cube));
    F3DWidget &view = *loaded.view;

    QStringList names;
    for (const std::string &name : f3d::options::getAllNames())
        names << QString::fromStdString(name);
    names << "no.such.option" << "" << "scene.up_direction" << "scene.camera.index" << "scene.force_reader";

    QRandomGenerator random(42);
    int appliedTotal = 0;
    for (int list = 0; list < 150; ++list) {
        QStringList args;
        const int count = random.bounded(1, 8);
        for (int i = 0; i < count; ++i) {
            const QString name = names[random.bounded(int(names.size()))];
            switch (random.bounded(4)) {
            case 0: args << "--" + name + "=" + randomValue(random); break;
            case 1: args << "--" + name << randomValue(random); break;
            case 2: args << "--" + name + " " + randomValue(random); break;
            default: args << randomValue(random); break;
            }
        }
        const QSet<QString> applied = view.applyOptions(args);
        appliedTotal += int(applied.size());
        QVERIFY(!F3DWidgetTestAccess::loadPending(view));
        for (const QString &key : applied) {
            QVERIFY2(names.contains(key), qPrintable(key));
            if (key != "scene.force_reader" && key != "scene.camera.index")
                QVERIFY2(view.getOption(key).isValid(), qPrintable(args.join(' ') + " -> " + key));
        }
    }
    // The lists reached both sides: options set and options refused.
    QVERIFY2(appliedTotal > 50, qPrintable(QString::number(appliedTotal)));
    QVERIFY(testlog::lines.filter("[SolidPane] Error applying option").size() > 50);
    // The view still works after all of it, once it may read the cube again.
    view.applyOptions({"--scene.force_reader=STL"});
    QVERIFY(view.setUpDirection(view.upDirection() == "+Y" ? "+Z" : "+Y"));
    QVERIFY(!view.getSceneHierarchy().isEmpty());
}

QTEST_MAIN(TestInputFuzz)
#include "tst_inputfuzz.moc"
