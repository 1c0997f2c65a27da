// The plugin file as the host loads it (QPluginLoader, never linked): interface
// identifier, metadata and its compact block, the root object and its type
// query, viewers and their settings file beside the plugin.

#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "host/viewoptions.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Kept in alphabetical order, because QJsonObject returns its keys sorted. The compact block is
// compared with the same list, so its keys must be stored in this order too.
const QStringList metadataKeys = {"appMinVersion", "args", "author", "entry", "formats",
                                  "name", "releaseDate", "roles", "type", "version"};

// Both metadata tests compare this list element by element, so the order counts as well as the
// content.
const QStringList formats = {"3ds", "3mf", "abc", "brep", "dae", "dcm", "dxf", "e",    "ex2",  "exo",  "fbx",
                             "g",   "glb", "gltf", "gml", "igs", "iges", "mha", "mhd", "nhrd", "nrrd", "obj",
                             "off", "ply", "pts", "spz", "step", "stl", "stp", "usd", "usda", "usdc", "usdz",
                             "vdb", "vtk", "vti", "vtm", "vtp", "vtr", "vts", "vtu", "wrl", "x"};

// Deletes through QWidget, whose virtual destructor also runs the destructors of the viewer's own
// classes.
void deleteViewer(ViewerBase *viewer)
{
    delete static_cast<QWidget *>(viewer);
}

} // namespace

// Loads a private copy of the plugin once and looks at it from the outside in. The metadata tests
// read the file's description as JSON and as the raw block, the next ones query the root object,
// and the last ones create viewers through factory() and delete them by hand. All slots share
// m_loader and the folder, so initTestCase() has to succeed first, and a slot that deletes the
// root object or needs fresh settings must allow for what the others left behind.
class TestPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void metadataAsTheHostReadsIt();
    void compactMetadataBlock();
    void typeQuery_data();
    void typeQuery();
    void rootObjectIsKeptAndRemade();
    void viewersAreDistinctSolidPanes();
    void contentSize_data();
    void contentSize();
    void settingsFileBesideThePlugin();

private:
    // Asks the loader again on every call instead of keeping a pointer, because
    // rootObjectIsKeptAndRemade() deletes the root object. The result is null when loading or the
    // interface cast fails.
    ViewerPluginInterface *factory();

    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_pluginFile;
    QPluginLoader m_loader;
};

void TestPlugin::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A copy of its own: its settings file lands in this test's folder.
    m_pluginFile = m_dir.filePath(QFileInfo(SOLIDPANE_PLUGIN).fileName());
    // QFile::copy never overwrites, so this also fails if the target name is already taken.
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, m_pluginFile));
    m_loader.setFileName(m_pluginFile);
}

ViewerPluginInterface *TestPlugin::factory()
{
    return qobject_cast<ViewerPluginInterface *>(m_loader.instance());
}

// The loader wraps the plugin's own JSON: IID and className sit at the top level, and what the
// plugin supplied is nested under MetaData.
void TestPlugin::metadataAsTheHostReadsIt()
{
    const QJsonObject metadata = m_loader.metaData();
    QCOMPARE(metadata.value("IID").toString(), QString("skimo.plugin.interface.preview/3"));
    QCOMPARE(metadata.value("className").toString(), QString("F3DPlugin"));
    const QJsonObject own = metadata.value("MetaData").toObject();
    QCOMPARE(own.keys(), metadataKeys);
    QCOMPARE(own.value("appMinVersion").toString(), QString("4.2.9"));
    QCOMPARE(own.value("args").toArray(), QJsonArray());
    QVERIFY(!own.value("author").toString().isEmpty());
    QCOMPARE(own.value("entry").toString(), QString("solidpane.dll"));
    QCOMPARE(own.value("formats").toArray(), QJsonArray::fromStringList(formats));
    QCOMPARE(own.value("name").toString(), QString("solidpane"));
    QCOMPARE(own.value("releaseDate").toString(), QString("2026-05-22"));
    QCOMPARE(own.value("roles").toArray(), QJsonArray({"viewer"}));
    QCOMPARE(own.value("type").toString(), QString("dll"));
    QCOMPARE(own.value("version").toString(), QString("1.2.0"));
}

void TestPlugin::compactMetadataBlock()
{
    // The JSON view above sorts keys; the block itself shows their real order.
    QLibrary library(m_pluginFile);
    using Query = QPluginMetaData (*)();
    // Resolving the symbol loads the library if needed. The cast must match the exported
    // function's signature, since the compiler cannot check it.
    const auto query = reinterpret_cast<Query>(library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY2(query, qPrintable(library.errorString()));
    const QPluginMetaData block = query();
    // The size is unsigned, so with fewer than 4 bytes the size - 4 below would wrap to a huge
    // length.
    QVERIFY(block.size > 4);
    const auto *bytes = static_cast<const uchar *>(block.data);
    QCOMPARE(int(bytes[0]), 1); // format version
    QCOMPARE(int(bytes[1]), QT_VERSION_MAJOR);
    QCOMPARE(int(bytes[2]), QT_VERSION_MINOR);
    // No debug build required (bit 7); the low bits name the x86-64 level the compiler assumed.
    QCOMPARE(int(bytes[3]) & 0x80, 0);

    const QByteArray cbor(reinterpret_cast<const char *>(bytes + 4), int(block.size - 4));
    QCborStreamReader reader(cbor);
    // Reading through a stream reader decodes one value and stops behind it, so currentOffset()
    // then gives the record's true length without the padding.
    const QCborValue root = QCborValue::fromCbor(reader);
    QCOMPARE(reader.lastError(), QCborError::NoError);
    // What follows the record is the padding of the ELF note that holds it.
    const qsizetype used = reader.currentOffset();
    QVERIFY(cbor.size() - used < 8);
    QCOMPARE(cbor.mid(used), QByteArray(cbor.size() - used, '\0'));
    qInfo("compact metadata: 4-byte header %02x %02x %02x %02x + %lld bytes = %lld bytes (query reports %zu)",
          bytes[0], bytes[1], bytes[2], bytes[3], qlonglong(used), qlonglong(used + 4), block.size);

    const QCborMap map = root.toMap();
    // The top level uses integer keys: 2 holds the interface identifier, 3 the class name and 4
    // the plugin's own metadata.
    QCOMPARE(map.keys(), QList<QCborValue>({2, 3, 4}));
    QCOMPARE(map.value(2).toString(), QString("skimo.plugin.interface.preview/3"));
    QCOMPARE(map.value(3).toString(), QString("F3DPlugin"));
    const QCborMap own = map.value(4).toMap();
    QStringList keys;
    // QCborMap keeps the keys as they were stored, so this comparison sees the order that the JSON
    // view hides.
    for (const QCborValue &key : own.keys())
        keys << key.toString();
    QCOMPARE(keys, metadataKeys);
    QStringList listed;
    for (const QCborValue &format : own.value(QStringLiteral("formats")).toArray())
        listed << format.toString();
    QCOMPARE(listed, formats);
}

void TestPlugin::typeQuery_data()
{
    // The answer column is a word, not a pointer, because the root object's address is known only
    // when the row runs; typeQuery() translates it.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("answer");
    QTest::newRow("own class") << QByteArray("F3DPlugin") << "object";
    QTest::newRow("interface name") << QByteArray("ViewerPluginInterface") << "interface";
    QTest::newRow("interface identifier") << QByteArray("skimo.plugin.interface.preview/3") << "interface";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    // A host that asks for another interface revision must get null, not an object with a
    // different layout.
    QTest::newRow("older identifier") << QByteArray("skimo.plugin.interface.preview/2") << "null";
    QTest::newRow("other class") << QByteArray("SolidPane") << "null";
    QTest::newRow("null name") << QByteArray() << "null";
}

void TestPlugin::typeQuery()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, answer);
    QObject *root = m_loader.instance();
    QVERIFY2(root, qPrintable(m_loader.errorString()));
    ViewerPluginInterface *interface = factory();
    QVERIFY(interface);
    // The interface part sits behind the QObject part of the object.
    QVERIFY(static_cast<void *>(interface) != static_cast<void *>(root));

    // constData() of a null QByteArray points to an empty string, so the null name has to be
    // passed as nullptr explicitly.
    void *result = root->qt_metacast(name.isNull() ? nullptr : name.constData());
    // qt_metacast returns an untyped pointer that the caller casts back, so the exact address
    // matters: the interface names must yield the interface part, not the start of the object.
    void *expected = answer == "object" ? static_cast<void *>(root)
                   : answer == "interface" ? static_cast<void *>(interface)
                                           : nullptr;
    QCOMPARE(result, expected);
}

void TestPlugin::rootObjectIsKeptAndRemade()
{
    QObject *first = m_loader.instance();
    QVERIFY(first);
    QCOMPARE(m_loader.instance(), first);
    QCOMPARE(first->metaObject()->className(), "F3DPlugin");
    // Counts equal to QObject's own mean that the class adds no signals, slots, invokable methods
    // or properties.
    QCOMPARE(first->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(first->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
    QCOMPARE(first->parent(), nullptr);

    QPointer<QObject> guard(first);
    // The loader must notice the deletion and build a new root object on the next call. The new
    // one is not compared with the old address, which the allocator may reuse.
    delete first;
    QVERIFY(guard.isNull());
    QObject *second = m_loader.instance();
    QVERIFY(second);
    QCOMPARE(second->metaObject()->className(), "F3DPlugin");
    QCOMPARE(m_loader.instance(), second);
}

void TestPlugin::viewersAreDistinctSolidPanes()
{
    ViewerPluginInterface *plugin = factory();
    QVERIFY(plugin);
    QWidget parent;
    ViewerBase *one = plugin->createViewer(&parent);
    ViewerBase *two = factory()->createViewer(&parent);
    QVERIFY(one && two);
    QVERIFY(one != two);
    QCOMPARE(factory(), plugin); // the same root object made both
    for (ViewerBase *viewer : {one, two}) {
        // The plugin's own copy of ViewerBase: compared by name, not by address.
        QCOMPARE(viewer->metaObject()->className(), "SolidPane");
        QCOMPARE(viewer->metaObject()->superClass()->className(), "ViewerBase");
        QCOMPARE(viewer->parentWidget(), &parent);
        QCOMPARE(viewer->name(), QString("solidpane"));
    }
    deleteViewer(one);
    deleteViewer(two);
    // A deleted child leaves its parent's list, so anything still here would be an extra object
    // that createViewer() attached to the parent.
    QVERIFY(parent.children().isEmpty());

    // Without a parent nothing else owns the viewer, so it has to be deleted here.
    ViewerBase *orphan = plugin->createViewer(nullptr);
    QVERIFY(orphan);
    QCOMPARE(orphan->parent(), nullptr);
    deleteViewer(orphan);
}

void TestPlugin::contentSize_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("size");
    // With no record attached the viewer has no ratio to read and must fall back to the sizes of
    // ratio 1.
    QTest::newRow("no option record") << false << 1.0 << QSize(950, 700);
    QTest::newRow("ratio 1") << true << 1.0 << QSize(950, 700);
    QTest::newRow("ratio 1.5") << true << 1.5 << QSize(1425, 1050);
    QTest::newRow("ratio 0") << true << 0.0 << QSize(950, 700);
    QTest::newRow("negative ratio") << true << -2.0 << QSize(950, 700);
}

void TestPlugin::contentSize()
{
    QFETCH(bool, withRecord);
    QFETCH(double, ratio);
    QFETCH(QSize, size);
    // The viewer only gets a pointer to this object, so options must outlive it; the viewer is
    // deleted before the function returns.
    ViewOptions options;
    options.record()->dpr = ratio;
    ViewerBase *viewer = factory()->createViewer(nullptr);
    QVERIFY(viewer);
    if (withRecord)
        skimo::ViewerAccess::record(viewer)->options = &options;
    QCOMPARE(viewer->getContentSize(), size);
    deleteViewer(viewer);
}

void TestPlugin::settingsFileBesideThePlugin()
{
    const QString iniFile = m_dir.filePath("solidpane.ini");
    // Viewers closed by earlier tests may have left this file, and its stored values would hide
    // what a first start writes.
    QFile::remove(iniFile);

    // A new viewer seeds the key bindings; closing it stores the sidebar visibility.
    deleteViewer(factory()->createViewer(nullptr));
    QVERIFY(QFileInfo::exists(iniFile));
    {
        // The inner block ends the life of this QSettings, which writes the change to disk before
        // the next viewer is created.
        QSettings settings(iniFile, QSettings::IniFormat);
        QCOMPARE(settings.value("Shortcuts/toggle_sidebar").toString(), QString("Tab"));
        // The INI format stores text, so a boolean comes back as the string "true".
        QCOMPARE(settings.value("sidebar_visible").toString(), QString("true"));
        settings.setValue("sidebar_visible", false);
    }

    // The stored visibility is read by the next viewer and survives it.
    deleteViewer(factory()->createViewer(nullptr));
    QSettings settings(iniFile, QSettings::IniFormat);
    QCOMPARE(settings.value("sidebar_visible").toString(), QString("false"));
}

QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
