// The MIME lists of the desktop files, made from a reader list: which globs
// and types of the MIME package stay, and which types the entries list.

#include "mimelists.h"

#include <QtTest>

namespace {

// Sample package that the filter test cuts down by a set of readable extensions; what stays is
// compared as globs, then passed on to work out the entry types. It mixes a type with one glob,
// types with two, an upper-case pattern and a glob with an extra attribute. It has no type for stl
// or 3ds, so a type expected for those cannot come from here.
const char package[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="model/x-ply">
    <comment>PLY</comment>
    <glob pattern="*.ply"/>
  </mime-type>
  <mime-type type="model/x-usd">
    <comment>USD</comment>
    <glob pattern="*.usd"/>
    <glob pattern="*.USDC"/>
  </mime-type>
  <mime-type type="application/x-nrrd">
    <glob pattern="*.nrrd"/>
    <glob pattern="*.nhrd"/>
  </mime-type>
  <mime-type type="model/obj">
    <glob pattern="*.obj" weight="60"/>
  </mime-type>
</mime-info>
)";

// Returns the patterns in document order, duplicates included; the callers' list comparison
// depends on that order.
QStringList globsOf(const QString &xml)
{
    QStringList globs;
    // Qt writes an element's attributes in no fixed order.
    static const QRegularExpression glob(QStringLiteral("<glob [^>]*pattern=\"([^\"]+)\""));
    // The third part of the loop is empty because next() in the body advances the iterator.
    for (auto it = glob.globalMatch(xml); it.hasNext();)
        globs << it.next().captured(1);
    return globs;
}

} // namespace

class TestMimeLists : public QObject
{
    Q_OBJECT

private slots:
    void extensions_data();
    void extensions();
    void packageKeepsWhatIsRead_data();
    void packageKeepsWhatIsRead();
    void brokenPackageIsAnError();
};

void TestMimeLists::extensions_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "*.stl" << "stl";
    QTest::newRow("upper case") << "*.USDC" << "usdc";
    // A glob that is not a star, a dot and one plain extension gives an empty string.
    QTest::newRow("a whole name") << "Makefile" << "";
    QTest::newRow("two stars") << "*.tar.*" << "";
}

void TestMimeLists::extensions()
{
    QFETCH(QString, glob);
    QFETCH(QString, extension);
    QCOMPARE(mimelists::extensionOf(glob), extension);
}

void TestMimeLists::packageKeepsWhatIsRead_data()
{
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QStringList>("globs");
    QTest::addColumn<QStringList>("types");
    const QStringList formats = {"ply", "usd", "usdc", "nrrd", "nhrd", "obj", "stl", "3ds"};
    // "nhrd" is not among the readable extensions here, so *.nhrd goes, while *.nrrd alone keeps
    // application/x-nrrd listed. Both USD globs go, and model/x-usd with them.
    QTest::newRow("as this library reads")
        << QStringList{"ply", "nrrd", "nhdr", "obj", "stl", "3ds"} << formats
        << QStringList{"*.ply", "*.nrrd", "*.obj"}
        << QStringList{"image/x-3ds", "model/obj", "model/stl", "model/x-ply", "application/x-nrrd"};
    // *.USDC stays for the readable "usdc" and keeps its upper-case spelling. Without "3ds" among
    // the readable extensions, image/x-3ds is not listed.
    QTest::newRow("a library with USD") << QStringList{"ply", "usd", "usdc", "nrrd", "obj", "stl"} << formats
                                        << QStringList{"*.ply", "*.usd", "*.USDC", "*.nrrd", "*.obj"}
                                        << QStringList{"model/obj", "model/stl", "model/x-ply", "model/x-usd",
                                                       "application/x-nrrd"};
    // A reader for a format the plugin does not declare adds no system type.
    QTest::newRow("format not declared") << QStringList{"ply", "stl"} << QStringList{"ply"}
                                         << QStringList{"*.ply"} << QStringList{"model/x-ply"};
}

void TestMimeLists::packageKeepsWhatIsRead()
{
    QFETCH(QStringList, readable);
    QFETCH(QStringList, formats);
    QFETCH(QStringList, globs);
    QFETCH(QStringList, types);
    QString error;
    const QString filtered =
        mimelists::filterPackage(QString::fromUtf8(package), QSet<QString>(readable.begin(), readable.end()), &error);
    // An empty result means failure, so this comes first and shows the filter's message instead of
    // a bare list mismatch.
    QVERIFY2(!filtered.isEmpty(), qPrintable(error));
    QCOMPARE(globsOf(filtered), globs);
    QCOMPARE(mimelists::entryTypes(formats, QSet<QString>(readable.begin(), readable.end()), filtered), types);
}

void TestMimeLists::brokenPackageIsAnError()
{
    QString error;
    // Both elements are left open, so the XML ends too early to be well formed.
    QVERIFY(mimelists::filterPackage("<mime-info><mime-type>", {"stl"}, &error).isEmpty());
    QVERIFY2(error.startsWith("line "), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestMimeLists)
#include "tst_mimelists.moc"
