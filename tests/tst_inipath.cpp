// Where the settings file goes: the folder choice and the joining.

#include "inipath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestIniPath : public QObject
{
    Q_OBJECT

private slots:
    void chooseFolder_data();
    void chooseFolder();
    void fileInMakesTheFolder_data();
    void fileInMakesTheFolder();
    void folderThatCannotBeMadeStillGivesThePath();
};

void TestIniPath::chooseFolder_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("folder");
    QTest::newRow("module folder first") << "/opt/skimo/plugins" << "/opt/skimo" << "/tmp" << "/opt/skimo/plugins";
    QTest::newRow("application folder without module") << "" << "/opt/skimo" << "/tmp" << "/opt/skimo";
    QTest::newRow("temp folder last") << "" << "" << "/tmp" << "/tmp/Skimo";
    QTest::newRow("backslashes") << "C:\\Skimo\\plugins\\" << "" << "" << "C:/Skimo/plugins/";
    QTest::newRow("backslashes in the fallback") << "" << "" << "C:\\Temp" << "C:/Temp/Skimo";
}

void TestIniPath::chooseFolder()
{
    QFETCH(QString, module);
    QFETCH(QString, application);
    QFETCH(QString, temp);
    QFETCH(QString, folder);
    QCOMPARE(inipath::chooseFolder(module, application, temp), folder);
}

void TestIniPath::fileInMakesTheFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("trailingSlash");
    QTest::newRow("existing") << "" << false;
    QTest::newRow("existing with slash") << "" << true;
    QTest::newRow("new, with parents") << "a/b/c" << false;
    QTest::newRow("new, with slash") << "d/e" << true;
}

void TestIniPath::fileInMakesTheFolder()
{
    QFETCH(QString, relative);
    QFETCH(bool, trailingSlash);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = relative.isEmpty() ? dir.path() : dir.filePath(relative);
    const QString expected = folder + "/solidpane.ini";
    if (trailingSlash)
        folder += '/';
    QCOMPARE(inipath::fileIn(folder, "solidpane.ini"), expected);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestIniPath::folderThatCannotBeMadeStillGivesThePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blocker = dir.filePath("file");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(inipath::fileIn(blocker + "/sub", "solidpane.ini"), blocker + "/sub/solidpane.ini");
    QVERIFY(!QFileInfo(blocker + "/sub").exists());
}

QTEST_MAIN(TestIniPath)
#include "tst_inipath.moc"
