// Whole random settings files (fixed seed) read by real viewers made from the
// plugin file: constructing a viewer reads the key bindings and the sidebar's
// visibility, loadImpl the up direction, a finished load the display choices.
// Whatever a file holds, the model is shown, random keys pressed on it do no
// harm, and every key the file held is still there after the viewer closed.

#include "fixtures.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"
#include "shortcut.h"

#include <QOpenGLWidget>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by collect() from initTestCase() onwards and searched at the end of the test for the key
// map's refusals.
QStringList logLines;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines << message;
}

// The keys outside the section "Shortcuts" that the viewer reads or writes.
const char *const topLevelKeys[] = {
    "sidebar_visible", "camera_up_direction", "display_grid", "display_axis", "display_edge",
    "display_scalar_bar", "display_metadata", "display_fps", "display_point_sprites_type", "display_point_sprites",
    "display_antialiasing_mode", "display_blending_mode", "display_skybox", "display_blur_coc",
};

// N is deduced from the array itself, so a list can grow without a count to keep in step. The
// index runs from 0 to N - 1.
template <size_t N> QByteArray pick(QRandomGenerator &random, const char *const (&samples)[N])
{
    return samples[random.bounded(int(N))];
}

// Between 0 and maxLength characters, about half printable ASCII and half from U+00A0 to U+2FFF.
// The upper bounds are exclusive and stay below the surrogates, so the UTF-8 is valid. Up to three
// bytes per character means that 40 characters can take 120 bytes.
QByteArray randomText(QRandomGenerator &random, int maxLength)
{
    QString text;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(random.bounded(2) ? random.bounded(0x20, 0x7f) : random.bounded(0xa0, 0x3000)));
    return text.toUtf8();
}

QByteArray randomValue(QRandomGenerator &random)
{
    // Words the viewer can use stand beside numbers out of range, broken key sequences, and broken
    // forms of the escapes and @-types of Qt's INI format.
    static const char *const samples[] = {
        "true", "false", "1", "0", "yes", "", " ", "+X", "-Y", "+Z", "-z", "Y", "0,0,1", "1e309", "-5", "250", "20.5",
        "nan", "none", "taa", "fxaa", "ssaa", "sphere", "gaussian", "ddp", "blurred", "Ctrl+G", "Shift+Tab", "Space",
        "Tab", "Esc", "Alt+Return", "Ctrl+Alt+Meta+F35", "G, H", "Ctrl+", "+", "\"quoted\"", "\"unclosed", "a, b",
        "\\", "\\x41\\n", "%U00E9", "@Invalid()", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)", "@ByteArray(xyz)",
        "@Variant(garbage", "@Rect(1 2 3 4)", "@Size(-1 -1)",
    };
    // Out of five draws, one gives free text, one a run of 2000 to 19999 bytes, and three a
    // sample.
    switch (random.bounded(5)) {
    case 0: return randomText(random, 12);
    case 1: return QByteArray(random.bounded(2000, 20000), 'x');
    default: return pick(random, samples);
    }
}

QByteArray randomKey(QRandomGenerator &random)
{
    // Case 1 names an action with its section, case 2 without it, so case 2 makes a binding only
    // below a [Shortcuts] line. Half of the draws take a top-level key.
    switch (random.bounded(6)) {
    case 0: return randomText(random, 8);
    case 1: return QByteArray("Shortcuts/") + shortcut::actionTable[random.bounded(int(shortcut::Count))].key;
    case 2: return shortcut::actionTable[random.bounded(int(shortcut::Count))].key;
    default: return pick(random, topLevelKeys);
    }
}

QByteArray randomLine(QRandomGenerator &random)
{
    static const char *const sections[] = {
        "[General]", "[Shortcuts]", "[shortcuts]", "[%General]", "[Other]", "[]", "[Shortcuts", "[a/b]", "[\xc3\xa9]",
    };
    static const char *const noise[] = {
        "", "=", "==", ";comment", "#comment", "no value", "=value", "key=", "\t", "\x01\x02\x7f", "\xff\xfe",
    };
    // Seven of ten lines are a key with a value; the others are a section, noise or free text. A
    // section line changes where all keys after it belong, up to the next section.
    switch (random.bounded(10)) {
    case 0: return pick(random, sections);
    case 1: return pick(random, noise);
    case 2: return randomText(random, 40);
    default: return randomKey(random) + (random.bounded(4) ? "=" : " = ") + randomValue(random);
    }
}

QByteArray randomIni(QRandomGenerator &random)
{
    // One file in eight starts with a UTF-8 byte order mark and one in three uses CRLF. A file has
    // 1 to 79 lines, as the upper bound is exclusive.
    QByteArray file = random.bounded(8) == 0 ? "\xef\xbb\xbf" : "";
    const QByteArray newline = random.bounded(3) == 0 ? "\r\n" : "\n";
    const int lines = random.bounded(1, 80);
    for (int i = 0; i < lines; ++i)
        file += randomLine(random) + newline;
    return file;
}

// The keys the viewer may write: everything else must come back unchanged.
// QSettings reads "/a//b/" as "a/b", so the names are compared in that form.
bool viewerWrites(const QString &key)
{
    const QString name = key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
    // The whole section counts as the viewer's, whatever the name after the slash. The comparison
    // minds case, so keys under [shortcuts] must come back unchanged.
    if (name.startsWith(QLatin1String("Shortcuts/")))
        return true;
    for (const char *own : topLevelKeys)
        if (name == QLatin1String(own))
            return true;
    return false;
}

QHash<QString, QVariant> readAll(const QString &path)
{
    QHash<QString, QVariant> values;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// What a file keeps when anything rewrites it through QSettings: lines it
// cannot read and keys it cannot write (an empty name in a section) go, which
// is Qt's INI dialect and no loss of the viewer's.
QHash<QString, QVariant> keptByRewriting(const QString &path)
{
    const QString copy = path + ".rewritten";
    // QFile::copy() does not overwrite, so a leftover copy would make it fail.
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {};
    {
        // The block matters: the destructor writes the file, and only then can readAll() see the
        // rewritten form.
        QSettings settings(copy, QSettings::IniFormat);
        // Setting any value makes QSettings write the file anew. This key is used because the
        // viewer must leave it in the file too, so it adds nothing to the expected keys that could
        // be missing later.
        settings.setValue("sidebar_visible", settings.value("sidebar_visible"));
    }
    const QHash<QString, QVariant> kept = readAll(copy);
    QFile::remove(copy);
    return kept;
}

} // namespace

class TestRandomIni : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewersReadRandomSettingsFiles();

private:
    QTemporaryDir m_dir;
};

void TestRandomIni::initTestCase()
{
    QVERIFY(m_dir.isValid() && QDir().mkpath(m_dir.filePath("tmp")));
    // Set before the plugin host is made, so that temporary files placed by TMPDIR land in the
    // test's own folder.
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("tmp")));
    qInstallMessageHandler(collect);
}

void TestRandomIni::viewersReadRandomSettingsFiles()
{
    PluginHost host(SOLIDPANE_PLUGIN, m_dir.filePath("plugin"));
    QVERIFY2(host.factory(), qPrintable(host.error()));
    QVERIFY(host.show());
    QApplication::setActiveWindow(host.contentParent()->window());
    // A still and an animated model, used in turn by even and odd rounds.
    const QString models[] = {fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl")),
                              fixtures::writeAnimatedGltf(m_dir.filePath("moving.gltf"))};
    const Qt::Key keys[] = {Qt::Key_A,  Qt::Key_G,   Qt::Key_K,      Qt::Key_O,   Qt::Key_1,    Qt::Key_5,
                            Qt::Key_F1, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Up,  Qt::Key_Plus, Qt::Key_Minus,
                            Qt::Key_X,  Qt::Key_E,   Qt::Key_Space,  Qt::Key_F12, Qt::Key_Z,    Qt::Key_Comma};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier, Qt::AltModifier,
                                               Qt::ControlModifier | Qt::ShiftModifier};

    // One generator supplies both the files and the key presses. An additional draw anywhere
    // shifts all that follow, so a failing round is repeated only if the rounds before it stay the
    // same.
    QRandomGenerator random(0x1e5e7);
    for (int round = 0; round < 40; ++round) {
        const QByteArray ini = randomIni(random);
        QVERIFY(fixtures::writeBytes(host.iniPath(), ini) == host.iniPath());
        // Has to be taken before the viewer opens, while the file still holds what was generated.
        const QHash<QString, QVariant> before = keptByRewriting(host.iniPath());
        const QString context = QString("round %1, file:\n%2").arg(round).arg(QString::fromUtf8(ini.left(4000)));
        {
            HostedViewer hosted(host, models[round % 2]);
            QVERIFY2(hosted.loadState() == ViewerBase::LoadSucceeded, qPrintable(context));
            QOpenGLWidget *view = hosted.view();
            QVERIFY(view);
            FrameWatch frames(view);
            QVERIFY2(frames.waitForContent(30000), qPrintable(context));
            view->setFocus();
            for (int press = 0; press < 8; ++press)
                QTest::keyClick(view, keys[random.bounded(int(std::size(keys)))],
                                modifiers[random.bounded(int(std::size(modifiers)))]);
            // Gives the effects of the keys time to run while the viewer is still alive.
            QTest::qWait(50);
        }
        // Objects given to deleteLater() are destroyed here at the latest, so that nothing is left
        // to write settings after the file is read below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Whatever went in, the file left behind has to be one that QSettings reads without error.
        QCOMPARE(QSettings(host.iniPath(), QSettings::IniFormat).status(), QSettings::NoError);
        const QHash<QString, QVariant> after = readAll(host.iniPath());
        // The viewer always leaves a plain true or false here, also when the file held nonsense or
        // no such key.
        const QString visible = after.value("sidebar_visible").toString();
        QVERIFY2(visible == "true" || visible == "false", qPrintable(visible + "\n" + context));
        // Two strengths of check: every key must still exist, but only keys the viewer does not
        // write must also keep their value.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QVERIFY2(after.contains(it.key()), qPrintable("lost " + it.key() + "\n" + context));
            if (!viewerWrites(it.key()))
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable("changed " + it.key() + "\n" + context));
        }
    }
    // The files reached the key map's refusals, not only its happy path.
    QVERIFY(!logLines.filter("[SolidPane] Invalid shortcut for").isEmpty());
    QVERIFY(!logLines.filter("[SolidPane] Duplicate shortcut").isEmpty());
}

QTEST_MAIN(TestRandomIni)
#include "tst_randomini.moc"
