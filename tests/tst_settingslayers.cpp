// The settings' layers: which file is written, what a reader sees with a
// user's file over the defaults, and that readers and a missing user's file
// leave every file as it was; the guard's limits read through them.

#include "fixtures.h"
#include "guardclient.h"
#include "settingslayers.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsLayers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void userFile_data();
    void userFile();
    void writableDefaultsAreTheOnlyLayer_data();
    void writableDefaultsAreTheOnlyLayer();
    void unwritableDefaultsGetTheUsersLayer();
    void packagedDefaultsGetTheUsersLayer_data();
    void packagedDefaultsGetTheUsersLayer();
    void userFileOverTheDefaults();
    void choicesGoToTheUsersFile();
    void readersWriteNothing_data();
    void readersWriteNothing();
    void guardLimitsThroughTheLayers();

private:
    QString defaultsFile() const { return m_dir->filePath("plugin/solidpane.ini"); }
    QString userPath() const { return m_dir->filePath("config/solidpane/solidpane.ini"); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsLayers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("plugin")));
}

void TestSettingsLayers::userFile_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_CONFIG_HOME") << "/x/conf" << "/home/u" << "/x/conf/solidpane/solidpane.ini";
    QTest::newRow("unset: ~/.config") << "" << "/home/u" << "/home/u/.config/solidpane/solidpane.ini";
    // The XDG rules ignore a relative one.
    QTest::newRow("relative: ~/.config") << "conf" << "/home/u" << "/home/u/.config/solidpane/solidpane.ini";
}

void TestSettingsLayers::userFile()
{
    QFETCH(QString, configHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QProcessEnvironment environment;
    if (!configHome.isEmpty())
        environment.insert("XDG_CONFIG_HOME", configHome);
    environment.insert("HOME", home);
    QCOMPARE(settingslayers::userFile(environment), expected);
}

void TestSettingsLayers::writableDefaultsAreTheOnlyLayer_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing file") << true;
    QTest::newRow("missing file in a writable folder") << false;
}

void TestSettingsLayers::writableDefaultsAreTheOnlyLayer()
{
    QFETCH(bool, exists);
    if (exists)
        QVERIFY(!fixtures::writeBytes(defaultsFile(), "[General]\ndisplay_grid=false\n").isEmpty());
    const settingslayers::Layers layers = settingslayers::layersFor(defaultsFile());
    QCOMPARE(layers.defaults, defaultsFile());
    QVERIFY(layers.user.isEmpty());
    {
        QObject owner;
        QSettings *settings = settingslayers::open(layers, &owner);
        QCOMPARE(settings->fileName(), defaultsFile());
        settings->setValue("sidebar_visible", false);
    }
    QVERIFY(contents(defaultsFile()).contains("sidebar_visible=false"));
}

void TestSettingsLayers::unwritableDefaultsGetTheUsersLayer()
{
    // A folder that is not there cannot take the file (a read-only one, as
    // under /usr, cannot be made here: these tests may run as root).
    const QString defaults = m_dir->filePath("absent/solidpane.ini");
    QVERIFY(!settingslayers::isWritable(defaults));
    const settingslayers::Layers layers = settingslayers::layersFor(defaults);
    QCOMPARE(layers.defaults, defaults);
    QCOMPARE(layers.user, settingslayers::userFile());
}

void TestSettingsLayers::packagedDefaultsGetTheUsersLayer_data()
{
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<bool>("packaged");
    // Writable when these tests run as root, as a root's run of the viewer finds it.
    QTest::newRow("folder below /usr") << "/usr/lib/solidpane.ini" << true;
    QTest::newRow("missing folder below /usr") << "/usr/lib/solidpane-absent/solidpane.ini" << true;
    QTest::newRow("not below /usr") << "/usr-like/solidpane.ini" << false;
    QTest::newRow("a prefix of one's own") << "/home/u/.local/lib/solidpane/solidpane.ini" << false;
}

void TestSettingsLayers::packagedDefaultsGetTheUsersLayer()
{
    QFETCH(QString, defaults);
    QFETCH(bool, packaged);
    QCOMPARE(settingslayers::isPackaged(defaults), packaged);
    if (!packaged)
        return;
    const settingslayers::Layers layers = settingslayers::layersFor(defaults);
    QCOMPARE(layers.defaults, defaults);
    QCOMPARE(layers.user, settingslayers::userFile());
}

void TestSettingsLayers::userFileOverTheDefaults()
{
    QVERIFY(!fixtures::writeBytes(defaultsFile(), "[General]\ndisplay_grid=false\ncamera_up_direction=+Z\n"
                                                  "[Shortcuts]\ntoggle_sidebar=F9\n")
                 .isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(userPath()).path()));
    QVERIFY(!fixtures::writeBytes(userPath(), "[General]\ncamera_up_direction=-Y\n").isEmpty());
    const settingslayers::Layers layers{defaultsFile(), userPath()};
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QObject owner;
    const std::unique_ptr<QSettings> reader = settingslayers::openForReading(layers, scratch.path());
    for (QSettings *settings : {settingslayers::open(layers, &owner), reader.get()}) {
        QCOMPARE(settings->value("camera_up_direction").toString(), QString("-Y"));
        QCOMPARE(settings->value("display_grid").toBool(), false);
        QCOMPARE(settings->value("Shortcuts/toggle_sidebar").toString(), QString("F9"));
        QVERIFY(!settings->contains("sidebar_visible"));
    }
}

void TestSettingsLayers::choicesGoToTheUsersFile()
{
    const QByteArray defaults = "[General]\ndisplay_grid=false\n";
    QVERIFY(!fixtures::writeBytes(defaultsFile(), defaults).isEmpty());
    // The user's folder does not exist yet.
    {
        QObject owner;
        QSettings *settings = settingslayers::open({defaultsFile(), userPath()}, &owner);
        settings->setValue("sidebar_visible", false);
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
    }
    QCOMPARE(contents(defaultsFile()), defaults);
    const QSettings user(userPath(), QSettings::IniFormat);
    QCOMPARE(user.value("sidebar_visible").toBool(), false);
    QCOMPARE(user.value("display_grid").toBool(), false);
}

void TestSettingsLayers::readersWriteNothing_data()
{
    QTest::addColumn<bool>("userFileExists");
    QTest::newRow("no user's file") << false;
    QTest::newRow("user's file") << true;
}

void TestSettingsLayers::readersWriteNothing()
{
    QFETCH(bool, userFileExists);
    const QByteArray defaults = "[General]\ndisplay_grid=false\n";
    const QByteArray user = "[General]\nguard_memory_limit_mib=512\n";
    QVERIFY(!fixtures::writeBytes(defaultsFile(), defaults).isEmpty());
    if (userFileExists) {
        QVERIFY(QDir().mkpath(QFileInfo(userPath()).path()));
        QVERIFY(!fixtures::writeBytes(userPath(), user).isEmpty());
    }
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    {
        const std::unique_ptr<QSettings> settings =
            settingslayers::openForReading({defaultsFile(), userPath()}, scratch.path());
        QCOMPARE(settings->value("display_grid").toBool(), false);
        QCOMPARE(settings->value("guard_memory_limit_mib").toInt(), userFileExists ? 512 : 0);
    }
    QCOMPARE(contents(defaultsFile()), defaults);
    if (userFileExists)
        QCOMPARE(contents(userPath()), user);
    else
        QVERIFY2(!QFileInfo::exists(m_dir->filePath("config")), "a reader made the user's folder");
}

void TestSettingsLayers::guardLimitsThroughTheLayers()
{
    QVERIFY(!fixtures::writeBytes(defaultsFile(), "[General]\nguard_memory_limit_mib=2048\nguard_time_limit_seconds=7\n")
                 .isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(userPath()).path()));
    QVERIFY(!fixtures::writeBytes(userPath(), "[General]\nguard_memory_limit_mib=300\n").isEmpty());
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const std::unique_ptr<QSettings> settings =
        settingslayers::openForReading({defaultsFile(), userPath()}, scratch.path());
    const GuardSettings guard = guardsettings::read(*settings, QString());
    QCOMPARE(guard.memoryLimitMiB, qint64(300));
    QCOMPARE(guard.timeLimitMs, 7000);
}

QTEST_GUILESS_MAIN(TestSettingsLayers)
#include "tst_settingslayers.moc"
