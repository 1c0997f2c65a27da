// Shortcut actions and key map: the action table, the neutral answers
// outside 0 to 40, and the key map against real INI files written in a
// temporary folder, with its debug lines captured as text.

#include "shortcut.h"

#include <QDataStream>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

using shortcut::Action;

namespace {

// ---- expectations written out here, not taken from the code under test ----

struct Row
{
    // Names the enumerator under test, while number repeats its value as a plain integer, so that
    // a renumbered enum shows up as a mismatch between the two.
    Action action;
    int number;
    // The last part of the INI key, without the "Shortcuts/" prefix; it also names the data rows
    // and is what actionOfKey searches for.
    const char *key;
    const char *title;
    shortcut::Group group;
    // Portable text in exactly the form Qt prints it. A value such as Shift+Ctrl+R would parse,
    // but it would print back as Ctrl+Shift+R and fail the round trip in actionTable.
    const char *defaultKeys;
};

// Rows must stand in action order, because actionTable uses the position as the expected number.
// The INI helpers and the fuzz tests also walk this table, so a changed row alters the files they
// write as well as the expected answers.
const Row expectedRows[] = {
    {shortcut::ToggleSidebar, 0, "toggle_sidebar", "Toggle sidebar", shortcut::Viewer, "Tab"},
    {shortcut::ResetViewOptions, 1, "reset_view_options", "Reset view options", shortcut::Viewer, "Ctrl+Shift+R"},
    {shortcut::CopyTransparent, 2, "copy_transparent", "Copy transparent image", shortcut::Viewer, "Ctrl+Shift+C"},
    {shortcut::ViewFront, 3, "view_front", "Front view", shortcut::Camera, "1"},
    {shortcut::ViewBack, 4, "view_back", "Back view", shortcut::Camera, "2"},
    {shortcut::ViewLeft, 5, "view_left", "Left view", shortcut::Camera, "3"},
    {shortcut::ViewRight, 6, "view_right", "Right view", shortcut::Camera, "4"},
    {shortcut::ViewTop, 7, "view_top", "Top view", shortcut::Camera, "5"},
    {shortcut::ViewBottom, 8, "view_bottom", "Bottom view", shortcut::Camera, "6"},
    {shortcut::ViewDefault, 9, "view_default", "Default view", shortcut::Camera, "Return"},
    {shortcut::ToggleUpAxis, 10, "toggle_up_axis", "Toggle up axis", shortcut::Camera, "Y"},
    {shortcut::ToggleOrthographic, 11, "toggle_orthographic", "Toggle orthographic", shortcut::Camera, "Shift+Y"},
    {shortcut::ToggleAxis, 12, "toggle_axis", "Toggle axis", shortcut::Display, "X"},
    {shortcut::ToggleGrid, 13, "toggle_grid", "Toggle grid", shortcut::Display, "G"},
    {shortcut::ToggleEdges, 14, "toggle_edges", "Toggle edges", shortcut::Display, "E"},
    {shortcut::CyclePointSprites, 15, "cycle_point_sprites", "Cycle point sprites", shortcut::Display, "O"},
    {shortcut::ToggleScalarBar, 16, "toggle_scalar_bar", "Toggle scalar bar", shortcut::Display, "B"},
    {shortcut::ToggleMetadata, 17, "toggle_metadata", "Toggle metadata", shortcut::Display, "M"},
    {shortcut::ToggleFps, 18, "toggle_fps", "Toggle FPS counter", shortcut::Display, "Z"},
    {shortcut::CycleAntialiasing, 19, "cycle_antialiasing", "Cycle anti-aliasing", shortcut::Render, "A"},
    {shortcut::ToggleArmature, 20, "toggle_armature", "Toggle skeleton", shortcut::Render, "Shift+A"},
    {shortcut::ToggleAmbientOcclusion, 21, "toggle_ambient_occlusion", "Toggle ambient occlusion", shortcut::Render, "Q"},
    {shortcut::ToggleToneMapping, 22, "toggle_tone_mapping", "Toggle tone mapping", shortcut::Render, "T"},
    {shortcut::CycleBlending, 23, "cycle_blending", "Cycle blending", shortcut::Render, "P"},
    {shortcut::OpacityUp, 24, "opacity_up", "Increase opacity", shortcut::Render, "Ctrl+P"},
    {shortcut::OpacityDown, 25, "opacity_down", "Decrease opacity", shortcut::Render, "Shift+P"},
    {shortcut::ToggleAmbientLighting, 26, "toggle_ambient_lighting", "Toggle ambient lighting", shortcut::Render, "F"},
    {shortcut::CycleBackground, 27, "cycle_background", "Cycle background", shortcut::Render, "J"},
    {shortcut::BlurAmountUp, 28, "blur_amount_up", "Increase blur amount", shortcut::Render, "Shift+U"},
    {shortcut::BlurAmountDown, 29, "blur_amount_down", "Decrease blur amount", shortcut::Render, "U"},
    {shortcut::ToggleVolume, 30, "toggle_volume", "Toggle volume rendering", shortcut::Render, "V"},
    {shortcut::InvertVolume, 31, "invert_volume", "Invert volume rendering", shortcut::Render, "I"},
    {shortcut::LightIntensityUp, 32, "light_intensity_up", "Increase light intensity", shortcut::Render, "L"},
    {shortcut::LightIntensityDown, 33, "light_intensity_down", "Decrease light intensity", shortcut::Render, "Shift+L"},
    {shortcut::PlayAnimation, 34, "play_animation", "Play or pause animation", shortcut::Animation, "K"},
    {shortcut::ToggleAnimationLoop, 35, "toggle_animation_loop", "Toggle animation loop", shortcut::Animation, "Shift+K"},
    {shortcut::ToggleAnimationReverse, 36, "toggle_animation_reverse", "Reverse animation", shortcut::Animation, "R"},
    {shortcut::PrevKeyframe, 37, "prev_keyframe", "Previous keyframe", shortcut::Animation, ","},
    {shortcut::NextKeyframe, 38, "next_keyframe", "Next keyframe", shortcut::Animation, "."},
    {shortcut::AnimationSpeedUp, 39, "animation_speed_up", "Increase animation speed", shortcut::Animation, "Shift+Up"},
    {shortcut::AnimationSpeedDown, 40, "animation_speed_down", "Decrease animation speed", shortcut::Animation, "Shift+Down"},
};
// Derived from the rows, so it follows any edit of the table. groupsAreContiguous compares it with
// a literal 41, which is what catches a row that was added or dropped by accident.
constexpr int actionCount = int(sizeof(expectedRows) / sizeof(expectedRows[0]));

// The action number of a settings key, or -1.
int actionOfKey(const QByteArray &key)
{
    // A plain search from the top. Callers check that the result is not negative before they cast
    // it to Action, since -1 is no row of the table.
    for (const Row &row : expectedRows) {
        // Comparing a QByteArray with a C string compares the characters, so the key may come from
        // a data row and need not share the table's pointer.
        if (key == row.key)
            return row.number;
    }
    return -1;
}

// PortableText makes the parse independent of platform and translation, so "Ctrl+P" means the same
// combination wherever the tests run.
QKeySequence portable(const QString &text)
{
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

// Goes through the same conversion as a real key press instead of building the sequence directly.
// Tests that pass its result to resolve therefore cover normalisation and lookup together, for
// example keypad 5 becoming 5 and then ViewTop.
QKeySequence fromEvent(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return shortcut::sequenceFromEvent(event);
}

// ---- debug line capture ----

QStringList *capturedLines = nullptr;

// qInstallMessageHandler takes a plain function pointer with no user data, so the target list has
// to be reached through the file-level capturedLines pointer.
void captureMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only debug messages are collected. Other message types that arrive while this handler is
    // installed are dropped here, as nothing is passed on to the previous handler.
    if (capturedLines && type == QtDebugMsg)
        *capturedLines << message;
}

// Scoped redirection of debug output into a caller's list. The list must outlive the object. Two
// captures must not overlap, because the destructor clears the shared pointer instead of restoring
// an earlier target.
class Capture
{
public:
    explicit Capture(QStringList &lines)
    {
        // The target is set before the handler goes in, so the first message that reaches
        // captureMessages already has a list to go to.
        capturedLines = &lines;
        m_previous = qInstallMessageHandler(captureMessages);
    }
    ~Capture()
    {
        // The reverse order of the constructor: the handler goes out first, then the pointer is
        // cleared, so no message arrives at this handler with its target already gone.
        qInstallMessageHandler(m_previous);
        capturedLines = nullptr;
    }

private:
    // The handler that was active before, which is QtTest's own during a run; it has to come back
    // so that later messages reach the test log again.
    QtMessageHandler m_previous = nullptr;
};

// ---- INI files ----

QByteArray readBytes(const QString &path)
{
    // An unreadable file and an empty file both give an empty array, so tests that look for
    // content use contains or compare with bytes known to be non-empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is opened without the Text flag, so line ends go out as the single byte written and
    // later byte comparisons stay exact. The file object closes on return, before any QSettings
    // opens the path.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The section with the defaults for every key except the given raw lines.
QByteArray defaultsWith(const QList<QPair<QByteArray, QByteArray>> &rawValues)
{
    // Writing all 41 keys leaves load nothing to seed. A test can then demand that the file is
    // byte for byte the same afterwards, and any difference comes from the one value it replaced.
    QByteArray bytes = "[Shortcuts]\n";
    for (const Row &row : expectedRows) {
        QByteArray value = row.defaultKeys;
        // An unquoted comma would come back from Qt as a list, so the default of prev_keyframe is
        // written as "," inside double quotes, the same form that QSettings itself produces.
        if (value.contains(','))
            value = '"' + value + '"';
        // Replacement happens after the quoting step, so raw values reach the file untouched and
        // the caller must add any quotes or escapes. If a key is given twice the later pair wins,
        // and a key that is not in the table has no effect.
        for (const auto &kv : rawValues) {
            if (kv.first == row.key)
                value = kv.second;
        }
        bytes += QByteArray(row.key) + '=' + value + '\n';
    }
    return bytes;
}

// The outcome of one load: the map itself and the debug lines emitted while it was being filled,
// in the order they came.
struct Loaded
{
    shortcut::Map map;
    QStringList lines;
};

Loaded loadFrom(const QString &path)
{
    // Declared before the settings and the capture, so it outlives both; the capture writes
    // straight into its lines member.
    Loaded result;
    QSettings settings(path, QSettings::IniFormat);
    {
        // The inner block ends the capture right after load, so lines holds what load printed and
        // nothing from the later destruction of the settings object.
        Capture capture(result.lines);
        result.map.load(settings);
    }
    return result;
}

// What a stored binding must be to count as valid: one combination, a real key, and
// in normalised form.
bool isValidSlot(const QKeySequence &s)
{
    // Tests for exactly one combination, which rejects the empty sequence as well and makes the
    // access to s[0] below meaningful. checkSlots therefore handles unbound slots before it asks
    // this function.
    if (s.count() != 1)
        return false;
    const int key = s[0].key();
    const Qt::KeyboardModifiers mods = s[0].keyboardModifiers();
    // Enter and Backtab are in this list because they are real keys in non-normalised form: a
    // stored Enter should have become Return, and a stored Backtab should have become Shift+Tab.
    // The others stand for Space, lone modifiers or no key at all.
    static const int rejected[] = {0, Qt::Key_Space, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta,
                                   Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_unknown, Qt::Key_Enter, Qt::Key_Backtab};
    for (int r : rejected) {
        if (key == r)
            return false;
    }
    // Just these four modifiers may survive. A leftover keypad flag, for example, would make a
    // stored Num+5 differ from the plain 5 that sequenceFromEvent produces, and the two would not
    // match.
    const Qt::KeyboardModifiers kept =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return (mods & ~kept) == Qt::NoModifier;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. Tests share the temporary folder but each works on
// files of its own, so they do not depend on each other's settings.
class TestShortcut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // The action table and the free functions.
    void actionTable_data();
    void actionTable();
    void groupsAreContiguous();
    void groupTitles_data();
    void groupTitles();
    void neutralAnswersOutsideTheTable_data();
    void neutralAnswersOutsideTheTable();
    void actionIsAMetaTypeStreamedAsItsInteger();

    // Key events.
    void sequenceFromEvent_data();
    void sequenceFromEvent();

    // The key map on real INI files.
    void newMapIsEmpty();
    void missingSectionIsSeededOnceAndFlushed();
    void missingKeysAreSeededOthersKept();
    void howQtStoresCommas();
    void emptyValueUnbinds();
    void blankQuotedValueUnbinds();
    void spaceRewritesToTheDefault_data();
    void spaceRewritesToTheDefault();
    void invalidFallsBackWithoutRewriting_data();
    void invalidFallsBackWithoutRewriting();
    void listValueIsJoinedWithComma_data();
    void listValueIsJoinedWithComma();
    void storedBindingsAreTrimmedAndNormalised_data();
    void storedBindingsAreTrimmedAndNormalised();
    void duplicateIsReportedAndTheLowerActionWins();
    void everyDuplicatePairIsReported();
    void keypadEnterAndBacktabResolve();
    void spaceAndLoneModifiersNeverResolve();
    void shiftSymbolFallback_data();
    void shiftSymbolFallback();
    void exactShiftBindingWinsOverTheFallback();
    void textIsNativeAndEmptyWhenUnbound();
    void fuzzStoredBindings();
    void fuzzRawLines();

private:
    // The folder and the files in it are removed when the test object goes away; init checks that
    // it could be created.
    QTemporaryDir m_dir;
    int m_fileNumber = 0;
    // Filled in initTestCase and compared much later in actionIsAMetaTypeStreamedAsItsInteger,
    // because by then the test's own use of the type could have registered the name.
    QMetaType m_actionTypeByName;
    // A fresh file name for each file: Qt caches settings files by name.
    QString newPath() { return m_dir.filePath(QStringLiteral("solidpane_%1.ini").arg(++m_fileNumber)); }
};

// QtTest calls this once before the other slots, which is what makes the early lookup possible. An
// unregistered name gives an invalid QMetaType, and the later comparison would then fail.
void TestShortcut::initTestCase()
{
    // Before any test touches the type (a variant or a registration of its
    // own makes the name known): what is found here, the shortcut unit registered.
    m_actionTypeByName = QMetaType::fromName("shortcut::Action");
}

void TestShortcut::init()
{
    // QtTest runs init ahead of each test, and a failed check here stops that test from running,
    // so the tests need no folder check of their own.
    QVERIFY(m_dir.isValid());
}

void TestShortcut::actionTable_data()
{
    // Only the index travels as data; the test reads the full row from expectedRows. Naming the
    // rows by key makes a failure point at the action concerned.
    QTest::addColumn<int>("index");
    for (int i = 0; i < actionCount; ++i)
        QTest::newRow(expectedRows[i].key) << i;
}

void TestShortcut::actionTable()
{
    QFETCH(int, index);
    const Row &row = expectedRows[index];
    // This and the next check tie three things together: the enumerator's value, the number
    // written in the row and the row's position. With them settled, index can stand for the action
    // in the table checks below.
    QCOMPARE(int(row.action), row.number);
    QCOMPARE(row.number, index);
    QCOMPARE(shortcut::actionTable[index].action, index);
    QCOMPARE(shortcut::actionTable[index].group, int(row.group));
    QCOMPARE(shortcut::actionTable[index].key, row.key);
    QCOMPARE(shortcut::actionTable[index].title, row.title);
    QCOMPARE(shortcut::actionTable[index].defaultKeys, row.defaultKeys);

    // The accessor joins section and key, so action 0 must give "Shortcuts/toggle_sidebar", the
    // full path that QSettings expects when no group is open.
    QCOMPARE(shortcut::iniKey(row.action), QStringLiteral("Shortcuts/") + row.key);
    QCOMPARE(shortcut::title(row.action), QString::fromLatin1(row.title));
    QCOMPARE(shortcut::group(row.action), row.group);
    const QKeySequence def = shortcut::defaultSequence(row.action);
    // One combination is required because a stored binding with two is refused as invalid; a
    // longer default could not meet the rule applied to user values.
    QCOMPARE(def.count(), 1);
    QCOMPARE(def, portable(row.defaultKeys));
    // Printing the parsed default must give the same text again. Seeded files and fallback
    // messages are compared with this text elsewhere, so a default in a different spelling would
    // break those expectations too.
    QCOMPARE(def.toString(QKeySequence::PortableText), QString::fromLatin1(row.defaultKeys));
}

void TestShortcut::groupsAreContiguous()
{
    // A literal on purpose: Count and the local table are each checked against a fixed number, so
    // adding an action to both still makes this test ask for an update.
    QCOMPARE(int(shortcut::Count), 41);
    QCOMPARE(actionCount, 41);
    // First action of each group plus an end mark. Group 1 covers 3 to 11, since the loop runs up
    // to but not including the next entry, and group 4 covers 34 to 40 thanks to the closing 41.
    const int firsts[] = {0, 3, 12, 19, 34, 41};
    for (int g = 0; g < 5; ++g) {
        for (int i = firsts[g]; i < firsts[g + 1]; ++i)
            QCOMPARE(int(shortcut::group(Action(i))), g);
    }
}

void TestShortcut::groupTitles_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("title");
    QTest::newRow("Viewer") << 0 << "Viewer";
    QTest::newRow("Camera") << 1 << "Camera";
    QTest::newRow("Display") << 2 << "Display";
    QTest::newRow("Render") << 3 << "Render";
    QTest::newRow("Animation") << 4 << "Animation";
    // The values next to the valid range 0 to 4 and the extremes of int must all give an empty
    // title.
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("5") << 5 << "";
    QTest::newRow("INT_MIN") << INT_MIN << "";
    QTest::newRow("INT_MAX") << INT_MAX << "";
}

void TestShortcut::groupTitles()
{
    QFETCH(int, group);
    QFETCH(QString, title);
    QCOMPARE(shortcut::groupTitle(shortcut::Group(group)), title);
    // QCOMPARE treats a null and an empty QString as equal, so nullness needs a check of its own:
    // outside the range the answer must be a null string, and inside it must not be null.
    QCOMPARE(shortcut::groupTitle(shortcut::Group(group)).isNull(), title.isEmpty());
}

void TestShortcut::neutralAnswersOutsideTheTable_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("-1") << -1;
    // Count is the value resolve returns for no match, so callers can easily end up passing it on;
    // it has to be handled like any other number outside the table.
    QTest::newRow("Count (41)") << 41;
    QTest::newRow("42") << 42;
    QTest::newRow("1000") << 1000;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
    QTest::newRow("INT_MIN+1") << INT_MIN + 1;
}

void TestShortcut::neutralAnswersOutsideTheTable()
{
    QFETCH(int, action);
    const Action a = Action(action);
    QCOMPARE(shortcut::iniKey(a), QString());
    QCOMPARE(shortcut::title(a), QString());
    // Viewer is also the real group of actions 0 to 2, so this answer alone does not tell a caller
    // that the action was out of range.
    QCOMPARE(shortcut::group(a), shortcut::Viewer);
    QVERIFY(shortcut::defaultSequence(a).isEmpty());

    // Both an unloaded and a loaded map are asked, because the bounds check must hold whether or
    // not the slots contain bindings.
    const shortcut::Map empty;
    QVERIFY(empty.sequence(a).isEmpty());
    QCOMPARE(empty.text(a), QString());
    QVERIFY(!empty.isBound(a));

    // The path has no file yet, so loading seeds the defaults and the map has all its slots filled
    // when it is asked about the bad number.
    const QString path = newPath();
    const Loaded loaded = loadFrom(path);
    QVERIFY(loaded.map.sequence(a).isEmpty());
    QCOMPARE(loaded.map.text(a), QString());
    QVERIFY(!loaded.map.isBound(a));
}

void TestShortcut::actionIsAMetaTypeStreamedAsItsInteger()
{
    const QMetaType type = QMetaType::fromType<shortcut::Action>();
    QVERIFY(type.isValid());
    QCOMPARE(QByteArray(type.name()), QByteArray("shortcut::Action"));
    // Known by its name, as a queued connection or a signal spy looks it up.
    QCOMPARE(m_actionTypeByName, type);
    // Registering again must return the id the type already has; a different id would mean that
    // two registrations of the same enum exist.
    QCOMPARE(qRegisterMetaType<shortcut::Action>(), type.id());

    // Through a variant, as a signal argument would travel.
    const QVariant v = QVariant::fromValue(shortcut::ViewTop);
    QCOMPARE(v.metaType(), type);
    QCOMPARE(v.value<shortcut::Action>(), shortcut::ViewTop);
    // ViewTop is 7 in the table, so the variant must convert to that integer and not to a name or
    // to 0.
    QCOMPARE(v.toInt(), 7);

    // Debug stream: the integer.
    QStringList lines;
    {
        Capture capture(lines);
        qDebug() << shortcut::ViewTop << shortcut::Count;
    }
    // The single space between the numbers is QDebug's own separator. The text also shows that the
    // enum prints as a bare number, with no type or enumerator name around it.
    QCOMPARE(lines, QStringList{QStringLiteral("7 41")});

    // Data stream: the same bytes as the 32-bit integer, and back.
    QByteArray asAction, asInt;
    {
        // Writing the last action and a qint32 of 40 to separate buffers compares width and byte
        // order as well as value: four bytes, 00 00 00 28 in QDataStream's default big-endian
        // order.
        QDataStream out(&asAction, QIODevice::WriteOnly);
        out << shortcut::AnimationSpeedDown;
        QDataStream outInt(&asInt, QIODevice::WriteOnly);
        outInt << qint32(40);
    }
    QCOMPARE(asAction, asInt);
    QDataStream in(asAction);
    // Starts from a value different from the one expected, so an extraction that left the variable
    // untouched would fail the comparison.
    shortcut::Action back = shortcut::Count;
    in >> back;
    QCOMPARE(back, shortcut::AnimationSpeedDown);
}

void TestShortcut::sequenceFromEvent_data()
{
    QTest::addColumn<int>("key");
    // Modifiers travel as a plain int and are cast back to Qt::KeyboardModifiers in the test,
    // which keeps the data column a simple built-in type.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QKeySequence>("expected");

    const int none = int(Qt::NoModifier);
    QTest::newRow("1") << int(Qt::Key_1) << none << QKeySequence(Qt::Key_1);
    // Digits on the keypad carry the same key code as the main row and differ just by the keypad
    // flag, so dropping that flag is enough to make both match one binding.
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << QKeySequence(Qt::Key_5);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QKeySequence(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << none << QKeySequence(Qt::Key_Return);
    QTest::newRow("Ctrl+keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier | Qt::ControlModifier)
                                       << QKeySequence(Qt::ControlModifier | Qt::Key_Return);
    QTest::newRow("Return") << int(Qt::Key_Return) << none << QKeySequence(Qt::Key_Return);
    QTest::newRow("Backtab with Shift") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                        << QKeySequence(Qt::ShiftModifier | Qt::Key_Tab);
    // Shift is added even when the event does not report it, so Backtab gives the same Shift+Tab
    // with or without the modifier and one binding covers both.
    QTest::newRow("Backtab alone") << int(Qt::Key_Backtab) << none << QKeySequence(Qt::ShiftModifier | Qt::Key_Tab);
    QTest::newRow("Ctrl+Backtab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab);
    QTest::newRow("group switch dropped") << int(Qt::Key_G) << int(Qt::GroupSwitchModifier) << QKeySequence(Qt::Key_G);
    QTest::newRow("all four kept") << int(Qt::Key_X)
                                   << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)
                                   << QKeySequence(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                   | Qt::MetaModifier | Qt::Key_X);
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QKeySequence(Qt::ShiftModifier | Qt::Key_Up);
    // Space gives an empty sequence with or without modifiers, so a key press with it cannot reach
    // any action, whatever the map holds.
    QTest::newRow("Space") << int(Qt::Key_Space) << none << QKeySequence();
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << QKeySequence();
    QTest::newRow("Shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << QKeySequence();
    QTest::newRow("Control") << int(Qt::Key_Control) << int(Qt::ControlModifier) << QKeySequence();
    QTest::newRow("Meta") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << QKeySequence();
    QTest::newRow("Alt") << int(Qt::Key_Alt) << int(Qt::AltModifier) << QKeySequence();
    QTest::newRow("AltGr") << int(Qt::Key_AltGr) << none << QKeySequence();
    QTest::newRow("unknown") << int(Qt::Key_unknown) << none << QKeySequence();
    // With key 0 and Shift held, a simple combination of both would give a sequence made of a
    // modifier alone; the result must be empty instead.
    QTest::newRow("no key") << 0 << int(Qt::ShiftModifier) << QKeySequence();
}

void TestShortcut::sequenceFromEvent()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QKeySequence, expected);
    const QKeySequence got = fromEvent(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(got, expected);
    // Holds for rejected keys too, where the count is 0; resolve matches single combinations, so
    // an event must not turn into more than one.
    QVERIFY(got.count() <= 1);
}

void TestShortcut::newMapIsEmpty()
{
    // Defaults arrive through load, not through construction, so a map that has not been loaded
    // answers as if each action were unbound.
    const shortcut::Map map;
    for (int i = 0; i < shortcut::Count; ++i) {
        QVERIFY(!map.isBound(Action(i)));
        QVERIFY(map.sequence(Action(i)).isEmpty());
        QCOMPARE(map.text(Action(i)), QString());
    }
    QCOMPARE(map.resolve(portable("1")), shortcut::Count);
    // All slots of this map are empty, so a lookup that merely compared sequences would match the
    // first slot and return action 0. An empty sequence has to be turned away before that.
    QCOMPARE(map.resolve(QKeySequence()), shortcut::Count);
}

void TestShortcut::missingSectionIsSeededOnceAndFlushed()
{
    const QString path = newPath();
    // A key in another section shows that seeding adds to an existing file and does not replace
    // it.
    QVERIFY(writeBytes(path, "[General]\nsidebar_visible=true\n"));

    QStringList lines;
    shortcut::Map map;
    {
        QSettings settings(path, QSettings::IniFormat);
        {
            Capture capture(lines);
            map.load(settings);
        }
        // Flushed by load itself, while the settings object is still alive.
        const QByteArray bytes = readBytes(path);
        // The settings object still exists here, so its destructor cannot have done the writing;
        // the section is on disk because load asked for it.
        QVERIFY2(bytes.contains("[Shortcuts]"), bytes.constData());
        QVERIFY(bytes.contains("toggle_sidebar=Tab\n"));
        QVERIFY(bytes.contains("sidebar_visible=true"));
    }
    QCOMPARE(lines, QStringList());

    const QByteArray seeded = readBytes(path);
    // Every key with its default text, as Qt reads it back.
    {
        QSettings check(path, QSettings::IniFormat);
        check.beginGroup(QStringLiteral("Shortcuts"));
        // Counted inside the group, so the unrelated key in the general section does not add to
        // the 41.
        QCOMPARE(check.childKeys().size(), 41);
        check.endGroup();
        for (const Row &row : expectedRows) {
            const QVariant v = check.value(QStringLiteral("Shortcuts/") + row.key);
            // The type matters most for prev_keyframe: had its comma been stored unquoted, it
            // would come back as a string list and not as a string.
            QCOMPARE(v.metaType().id(), int(QMetaType::QString));
            QCOMPARE(v.toString(), QString::fromLatin1(row.defaultKeys));
        }
    }
    for (const Row &row : expectedRows) {
        QCOMPARE(map.sequence(row.action), shortcut::defaultSequence(row.action));
        QVERIFY(map.isBound(row.action));
    }

    // A second load writes nothing and says nothing.
    const Loaded again = loadFrom(path);
    // Silence and identical bytes together show that seeding is a one-time step: once the keys
    // exist, load neither reports nor rewrites them.
    QCOMPARE(again.lines, QStringList());
    QCOMPARE(readBytes(path), seeded);
    for (const Row &row : expectedRows)
        QCOMPARE(again.map.sequence(row.action), map.sequence(row.action));
}

void TestShortcut::missingKeysAreSeededOthersKept()
{
    const QString path = newPath();
    // Two different cases in one file: a key with a value is kept, and a key with an empty value
    // counts as present and deliberately unbound, so it must not receive its default G.
    QVERIFY(writeBytes(path, "[Shortcuts]\nview_front=F5\ntoggle_grid=\n"));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    QCOMPARE(loaded.map.sequence(shortcut::ViewFront), QKeySequence(Qt::Key_F5));
    QVERIFY(!loaded.map.isBound(shortcut::ToggleGrid));
    QCOMPARE(loaded.map.sequence(shortcut::ViewBack), portable("2"));

    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value("Shortcuts/view_front").toString(), QStringLiteral("F5"));
    QCOMPARE(check.value("Shortcuts/toggle_grid").toString(), QString());
    // The empty text above would also be returned for an absent key, so contains is needed to show
    // that the key is still in the file.
    QVERIFY(check.contains("Shortcuts/toggle_grid"));
    QCOMPARE(check.value("Shortcuts/view_back").toString(), QStringLiteral("2"));
    check.beginGroup("Shortcuts");
    // Two keys were given and 39 were seeded; a total of 41 also shows that none was written twice
    // under another name.
    QCOMPARE(check.childKeys().size(), 41);
}

void TestShortcut::howQtStoresCommas()
{
    // Qt 6.4 writes a text containing a comma in double quotes and reads it back
    // as a text; an unquoted comma in the file comes back as a list of texts.
    const QString path = newPath();
    {
        // The block ends before the file is read, because the destructor of QSettings writes
        // pending values to disk.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("Shortcuts/prev_keyframe", QStringLiteral(","));
        settings.setValue("Shortcuts/two", QStringLiteral("Ctrl+K, Ctrl+L"));
    }
    const QByteArray bytes = readBytes(path);
    QVERIFY2(bytes.contains("prev_keyframe=\",\"\n"), bytes.constData());
    QVERIFY2(bytes.contains("two=\"Ctrl+K, Ctrl+L\"\n"), bytes.constData());
    {
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value("Shortcuts/prev_keyframe").metaType().id(), int(QMetaType::QString));
        QCOMPARE(settings.value("Shortcuts/prev_keyframe").toString(), QStringLiteral(","));
    }

    const QString raw = newPath();
    QVERIFY(writeBytes(raw, "[Shortcuts]\nbare=,\nctrl=Ctrl+,\ntwo=Ctrl+K, Ctrl+L\n"));
    QSettings settings(raw, QSettings::IniFormat);
    // A lone comma splits into two empty items. Joining them with a comma gives back ",", which is
    // how load can still read it as the comma key; "Ctrl+" and an empty item give "Ctrl+," in the
    // same way.
    QCOMPARE(settings.value("Shortcuts/bare").metaType().id(), int(QMetaType::QStringList));
    QCOMPARE(settings.value("Shortcuts/bare").toStringList(), QStringList({"", ""}));
    QCOMPARE(settings.value("Shortcuts/ctrl").toStringList(), QStringList({"Ctrl+", ""}));
    // The blank after the comma is lost in the split, so the joined text reads "Ctrl+K,Ctrl+L",
    // while the quoted form keeps the blank. The expected messages for invalid values show this
    // difference.
    QCOMPARE(settings.value("Shortcuts/two").toStringList(), QStringList({"Ctrl+K", "Ctrl+L"}));

    // The seeded default of prev_keyframe is the quoted form.
    const QString seeded = newPath();
    QVERIFY(writeBytes(seeded, ""));
    const Loaded loaded = loadFrom(seeded);
    QVERIFY(readBytes(seeded).contains("prev_keyframe=\",\"\n"));
    QCOMPARE(loaded.map.sequence(shortcut::PrevKeyframe), QKeySequence(Qt::Key_Comma));
}

void TestShortcut::emptyValueUnbinds()
{
    const QString path = newPath();
    // Writes the line "view_front=" with nothing after the sign; all other keys keep their
    // defaults.
    const QByteArray bytes = defaultsWith({{"view_front", ""}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    QVERIFY(!loaded.map.isBound(shortcut::ViewFront));
    QCOMPARE(loaded.map.text(shortcut::ViewFront), QString());
    QVERIFY(loaded.map.sequence(shortcut::ViewFront).isEmpty());
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_1)), shortcut::Count);
    // The keypad is asked separately because it reaches the same combination by another route, and
    // neither route may fall back to the default 1.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_1, Qt::KeypadModifier)), shortcut::Count);
    QCOMPARE(loaded.map.resolve(portable("1")), shortcut::Count);
    // The empty value has to stay in the file; replacing it would undo the user's choice at the
    // next load.
    QCOMPARE(readBytes(path), bytes);
    // Other actions keep their defaults.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_2)), shortcut::ViewBack);
}

void TestShortcut::blankQuotedValueUnbinds()
{
    const QString path = newPath();
    // Two other ways to end up with no text: blanks in quotes, which trimming reduces to nothing,
    // and Qt's notation for an invalid variant, which converts to an empty string. Both count as
    // unbound, with no message.
    QByteArray bytes = defaultsWith({{"view_front", "\"   \""}, {"toggle_grid", "@Invalid()"}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    QVERIFY(!loaded.map.isBound(shortcut::ViewFront));
    QVERIFY(!loaded.map.isBound(shortcut::ToggleGrid));
    QCOMPARE(readBytes(path), bytes);
}

void TestShortcut::spaceRewritesToTheDefault_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("line");
    // The text expected in the file and in the map after the load. It is always the action's own
    // default, and for prev_keyframe the file additionally needs quotes around it.
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("view_front Space") << QByteArray("view_front") << QByteArray("Space")
                                      << "[SolidPane] Invalid shortcut for view_front = \"Space\" falling back to \"1\""
                                      << "1";
    // The message quotes the trimmed text, so the padding in the file does not show in it.
    QTest::newRow("view_front padded Space")
        << QByteArray("view_front") << QByteArray("\"  Space \"")
        << "[SolidPane] Invalid shortcut for view_front = \"Space\" falling back to \"1\"" << "1";
    // A modifier does not rescue the binding: Ctrl+Space is refused and rewritten just like Space
    // alone.
    QTest::newRow("toggle_grid Ctrl+Space")
        << QByteArray("toggle_grid") << QByteArray("Ctrl+Space")
        << "[SolidPane] Invalid shortcut for toggle_grid = \"Ctrl+Space\" falling back to \"G\"" << "G";
    QTest::newRow("prev_keyframe Space")
        << QByteArray("prev_keyframe") << QByteArray("Space")
        << "[SolidPane] Invalid shortcut for prev_keyframe = \"Space\" falling back to \",\"" << ",";
    QTest::newRow("reset_view_options Shift+Space")
        << QByteArray("reset_view_options") << QByteArray("Shift+Space")
        << "[SolidPane] Invalid shortcut for reset_view_options = \"Shift+Space\" falling back to \"Ctrl+Shift+R\""
        << "Ctrl+Shift+R";
}

// Space is the one kind of refused binding that load replaces in the file. Other invalid values
// also fall back to the default but are left as written, which invalidFallsBackWithoutRewriting
// checks.
void TestShortcut::spaceRewritesToTheDefault()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, raw);
    QFETCH(QString, line);
    QFETCH(QString, rewritten);

    const QString path = newPath();
    QVERIFY(writeBytes(path, defaultsWith({{key, raw}})));
    shortcut::Map map;
    QStringList lines;
    {
        QSettings settings(path, QSettings::IniFormat);
        {
            Capture capture(lines);
            map.load(settings);
        }
        // Flushed by load: a second reader of the file sees the rewrite already.
        QCOMPARE(settings.value(QStringLiteral("Shortcuts/") + key).toString(), rewritten);
        // Looks for the raw line on disk, so the comma default has to be spelled with its quotes
        // here, although the value read through QSettings a step earlier is the bare comma.
        QVERIFY2(readBytes(path).contains(key + '=' + (rewritten == "," ? QByteArray("\",\"") : rewritten.toLatin1()) + '\n'),
                 readBytes(path).constData());
    }
    QCOMPARE(lines, QStringList{line});
    const int index = actionOfKey(key);
    QVERIFY(index >= 0);
    // The map must already hold the default after this first load, not just the file for the next
    // one.
    QCOMPARE(map.sequence(Action(index)), portable(rewritten));

    // Once rewritten, a later load finds nothing to say or write.
    const QByteArray after = readBytes(path);
    // The first load removed the cause, so the message appears once and not at each start.
    const Loaded again = loadFrom(path);
    QCOMPARE(again.lines, QStringList());
    QCOMPARE(readBytes(path), after);
}

void TestShortcut::invalidFallsBackWithoutRewriting_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("line");

    QTest::newRow("two combinations, quoted")
        << QByteArray("view_front") << QByteArray("\"Ctrl+K, Ctrl+L\"")
        << "[SolidPane] Invalid shortcut for view_front = \"Ctrl+K, Ctrl+L\" falling back to \"1\"";
    // Same two combinations as above but read as a list, so the reported text has no blank after
    // the comma.
    QTest::newRow("two combinations, unquoted (a list)")
        << QByteArray("view_front") << QByteArray("Ctrl+K, Ctrl+L")
        << "[SolidPane] Invalid shortcut for view_front = \"Ctrl+K,Ctrl+L\" falling back to \"1\"";
    // Two combinations of Space fall under the general rule for more than one combination, so the
    // file is left alone, unlike a single Space.
    QTest::newRow("Space twice") << QByteArray("view_front") << QByteArray("\"Space, Space\"")
                                 << "[SolidPane] Invalid shortcut for view_front = \"Space, Space\" falling back to \"1\"";
    // An item starting with '@' makes Qt read the list as variants, not texts.
    QTest::newRow("list with an @ item (variants)")
        << QByteArray("toggle_grid") << QByteArray("@x, G")
        << "[SolidPane] Invalid shortcut for toggle_grid = \"@x,G\" falling back to \"G\"";
    // The second item becomes an invalid variant with empty text, which leaves "Ctrl+G," after
    // joining. That is not a usable combination, so the default applies.
    QTest::newRow("list with an @ item last")
        << QByteArray("toggle_grid") << QByteArray("Ctrl+G, @Invalid()")
        << "[SolidPane] Invalid shortcut for toggle_grid = \"Ctrl+G,\" falling back to \"G\"";
    // A QKeySequence holds at most four combinations, so five items go past what the type can
    // store; the message must still show all five.
    QTest::newRow("five letters") << QByteArray("view_front") << QByteArray("a,b,c,d,e")
                                  << "[SolidPane] Invalid shortcut for view_front = \"a,b,c,d,e\" falling back to \"1\"";
    QTest::newRow("lone Shift") << QByteArray("toggle_grid") << QByteArray("Shift")
                                << "[SolidPane] Invalid shortcut for toggle_grid = \"Shift\" falling back to \"G\"";
    QTest::newRow("lone Ctrl") << QByteArray("toggle_grid") << QByteArray("Ctrl")
                               << "[SolidPane] Invalid shortcut for toggle_grid = \"Ctrl\" falling back to \"G\"";
    QTest::newRow("lone Alt") << QByteArray("toggle_grid") << QByteArray("Alt")
                              << "[SolidPane] Invalid shortcut for toggle_grid = \"Alt\" falling back to \"G\"";
    QTest::newRow("lone Meta") << QByteArray("toggle_grid") << QByteArray("Meta")
                               << "[SolidPane] Invalid shortcut for toggle_grid = \"Meta\" falling back to \"G\"";
    QTest::newRow("lone AltGr") << QByteArray("toggle_grid") << QByteArray("AltGr")
                                << "[SolidPane] Invalid shortcut for toggle_grid = \"AltGr\" falling back to \"G\"";
    QTest::newRow("Ctrl+Shift (modifiers only)")
        << QByteArray("toggle_grid") << QByteArray("Ctrl+Shift")
        << "[SolidPane] Invalid shortcut for toggle_grid = \"Ctrl+Shift\" falling back to \"G\"";
    QTest::newRow("unparsable") << QByteArray("toggle_grid") << QByteArray("not a key")
                                << "[SolidPane] Invalid shortcut for toggle_grid = \"not a key\" falling back to \"G\"";
    QTest::newRow("dangling plus") << QByteArray("toggle_grid") << QByteArray("Ctrl+")
                                   << "[SolidPane] Invalid shortcut for toggle_grid = \"Ctrl+\" falling back to \"G\"";
    // The file contains a backslash before the quote, which Qt reads as a plain quote. The message
    // prints the value as a quoted string and therefore escapes that quote again.
    QTest::newRow("quote in text") << QByteArray("toggle_grid") << QByteArray("a\\\"b")
                                   << "[SolidPane] Invalid shortcut for toggle_grid = \"a\\\"b\" falling back to \"G\"";
    QTest::newRow("fallback with comma")
        << QByteArray("prev_keyframe") << QByteArray("Shift")
        << "[SolidPane] Invalid shortcut for prev_keyframe = \"Shift\" falling back to \",\"";
    // "Down" alone would be a valid key, but an unknown word in the modifier position spoils the
    // whole text; it must not be accepted as plain Down.
    QTest::newRow("fallback Shift+Down")
        << QByteArray("animation_speed_down") << QByteArray("Foo+Down")
        << "[SolidPane] Invalid shortcut for animation_speed_down = \"Foo+Down\" falling back to \"Shift+Down\"";
}

void TestShortcut::invalidFallsBackWithoutRewriting()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, raw);
    QFETCH(QString, line);

    const QString path = newPath();
    const QByteArray bytes = defaultsWith({{key, raw}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList{line});
    // Keeping the user's text lets a typing mistake be corrected in place; it also means that the
    // same message comes back at the next load.
    QCOMPARE(readBytes(path), bytes);
    // Covers the faulty action and all the others at once: the bad value becomes its default, and
    // no neighbour is disturbed.
    for (const Row &row : expectedRows)
        QCOMPARE(loaded.map.sequence(row.action), shortcut::defaultSequence(row.action));
}

void TestShortcut::listValueIsJoinedWithComma_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QKeySequence>("expected");
    QTest::newRow("bare comma") << QByteArray(",") << QKeySequence(Qt::Key_Comma);
    QTest::newRow("quoted comma") << QByteArray("\",\"") << QKeySequence(Qt::Key_Comma);
    QTest::newRow("Ctrl+comma bare") << QByteArray("Ctrl+,") << QKeySequence(Qt::ControlModifier | Qt::Key_Comma);
    QTest::newRow("Shift+comma bare") << QByteArray("Shift+,") << QKeySequence(Qt::ShiftModifier | Qt::Key_Comma);
    // The blanks around the comma are not part of the binding, so the result is the same comma key
    // as in the unpadded form.
    QTest::newRow("padded bare comma") << QByteArray("  ,  ") << QKeySequence(Qt::Key_Comma);
}

void TestShortcut::listValueIsJoinedWithComma()
{
    QFETCH(QByteArray, raw);
    QFETCH(QKeySequence, expected);
    const QString path = newPath();
    const QByteArray bytes = defaultsWith({{"prev_keyframe", raw}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    QCOMPARE(loaded.map.sequence(shortcut::PrevKeyframe), expected);
    // Asking the map for the expected sequence shows that the joined text became a usable binding
    // and that no lower action already claims it.
    QCOMPARE(loaded.map.resolve(expected), shortcut::PrevKeyframe);
    QCOMPARE(readBytes(path), bytes);
}

void TestShortcut::storedBindingsAreTrimmedAndNormalised_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QKeySequence>("expected");
    QTest::newRow("padded, quoted") << QByteArray("toggle_grid") << QByteArray("\"  H \"") << QKeySequence(Qt::Key_H);
    QTest::newRow("padded, unquoted") << QByteArray("toggle_grid") << QByteArray("   H") << QKeySequence(Qt::Key_H);
    QTest::newRow("lower case letter") << QByteArray("toggle_grid") << QByteArray("h") << QKeySequence(Qt::Key_H);
    // Stored under view_top, whose default is already 5, so the normalised key collides with
    // nothing and the load stays silent.
    QTest::newRow("keypad 5") << QByteArray("view_top") << QByteArray("Num+5") << QKeySequence(Qt::Key_5);
    QTest::newRow("keypad Enter") << QByteArray("view_default") << QByteArray("Num+Enter") << QKeySequence(Qt::Key_Return);
    QTest::newRow("Enter") << QByteArray("view_default") << QByteArray("Enter") << QKeySequence(Qt::Key_Return);
    QTest::newRow("Backtab") << QByteArray("toggle_sidebar") << QByteArray("Backtab")
                             << QKeySequence(Qt::ShiftModifier | Qt::Key_Tab);
    // Backtab implies Shift, so one written modifier becomes two: Ctrl+Backtab is stored as
    // Ctrl+Shift+Tab.
    QTest::newRow("Ctrl+Backtab") << QByteArray("toggle_sidebar") << QByteArray("Ctrl+Backtab")
                                  << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab);
    QTest::newRow("four modifiers") << QByteArray("toggle_grid") << QByteArray("Meta+Ctrl+Alt+Shift+F12")
                                    << QKeySequence(Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier
                                                    | Qt::ShiftModifier | Qt::Key_F12);
}

void TestShortcut::storedBindingsAreTrimmedAndNormalised()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, raw);
    QFETCH(QKeySequence, expected);
    const QString path = newPath();
    const QByteArray bytes = defaultsWith({{key, raw}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    // Normalising happens without a message and, as the last check shows, without touching the
    // file: the user's spelling stays while the map holds the common form.
    QCOMPARE(loaded.lines, QStringList());
    const int index = actionOfKey(key);
    QVERIFY(index >= 0);
    QCOMPARE(loaded.map.sequence(Action(index)), expected);
    QCOMPARE(loaded.map.resolve(expected), Action(index));
    QCOMPARE(readBytes(path), bytes);
}

void TestShortcut::duplicateIsReportedAndTheLowerActionWins()
{
    const QString path = newPath();
    // opacity_up is action 24 and toggle_grid is 13, whose default is G, so the later action takes
    // a key that the earlier one already has.
    const QByteArray bytes = defaultsWith({{"opacity_up", "G"}});
    QVERIFY(writeBytes(path, bytes));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines,
             QStringList{"[SolidPane] Duplicate shortcut \"G\" for toggle_grid and opacity_up - the first one wins"});
    // A duplicate takes no binding away: both slots keep G and both count as bound. Only the
    // lookup decides, and it returns the lower number, 13.
    QCOMPARE(loaded.map.sequence(shortcut::OpacityUp), QKeySequence(Qt::Key_G));
    QCOMPARE(loaded.map.sequence(shortcut::ToggleGrid), QKeySequence(Qt::Key_G));
    QVERIFY(loaded.map.isBound(shortcut::OpacityUp));
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_G)), shortcut::ToggleGrid);
    QCOMPARE(readBytes(path), bytes);
}

void TestShortcut::everyDuplicatePairIsReported()
{
    // Three actions on one key, and a fallback default that collides with a binding.
    const QString path = newPath();
    // Ctrl+P ends up on actions 12, 18 and 24, the last by its own default. The invalid view_front
    // falls back to 1, which view_back also claims, so defaults used as a fallback must take part
    // in the duplicate search.
    QVERIFY(writeBytes(path, defaultsWith({{"toggle_axis", "Ctrl+P"}, {"toggle_fps", "Ctrl+P"}, {"view_back", "1"},
                                           {"view_front", "Shift"}, {"animation_speed_down", "Shift+Up"}})));
    const Loaded loaded = loadFrom(path);
    // Invalid values are reported first, then duplicates ordered by the lower action and next by
    // the higher one. Three actions on one key give three pairs: 12 with 18, 12 with 24 and 18
    // with 24.
    QCOMPARE(loaded.lines, QStringList({
                               "[SolidPane] Invalid shortcut for view_front = \"Shift\" falling back to \"1\"",
                               "[SolidPane] Duplicate shortcut \"1\" for view_front and view_back - the first one wins",
                               "[SolidPane] Duplicate shortcut \"Ctrl+P\" for toggle_axis and toggle_fps - the first one wins",
                               "[SolidPane] Duplicate shortcut \"Ctrl+P\" for toggle_axis and opacity_up - the first one wins",
                               "[SolidPane] Duplicate shortcut \"Ctrl+P\" for toggle_fps and opacity_up - the first one wins",
                               "[SolidPane] Duplicate shortcut \"Shift+Up\" for animation_speed_up and animation_speed_down - the first one wins",
                           }));
    QCOMPARE(loaded.map.resolve(portable("Ctrl+P")), shortcut::ToggleAxis);
    QCOMPARE(loaded.map.resolve(portable("1")), shortcut::ViewFront);
    QCOMPARE(loaded.map.resolve(portable("Shift+Up")), shortcut::AnimationSpeedUp);
    // The losing action still counts as bound, even though its key leads to another action.
    QVERIFY(loaded.map.isBound(shortcut::AnimationSpeedDown));
}

void TestShortcut::keypadEnterAndBacktabResolve()
{
    const QString path = newPath();
    QVERIFY(writeBytes(path, ""));
    Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    // Refers to the map inside loaded, so it must not be used for the defaults after loaded is
    // assigned again further down; from there on the code asks loaded.map.
    const shortcut::Map &map = loaded.map;
    QCOMPARE(map.resolve(fromEvent(Qt::Key_5, Qt::KeypadModifier)), shortcut::ViewTop);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_5)), shortcut::ViewTop);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_1, Qt::KeypadModifier)), shortcut::ViewFront);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Enter, Qt::KeypadModifier)), shortcut::ViewDefault);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Return)), shortcut::ViewDefault);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Tab)), shortcut::ToggleSidebar);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier)), shortcut::ResetViewOptions);
    // The keypad flag is dropped but Shift stays, so arrows on the keypad work with the default
    // Shift+Up as well.
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Up, Qt::ShiftModifier | Qt::KeypadModifier)), shortcut::AnimationSpeedUp);
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Y, Qt::ShiftModifier)), shortcut::ToggleOrthographic);
    // Backtab arrives as Shift+Tab, which no default binds.
    QCOMPARE(fromEvent(Qt::Key_Backtab, Qt::ShiftModifier), QKeySequence(Qt::ShiftModifier | Qt::Key_Tab));
    QCOMPARE(map.resolve(fromEvent(Qt::Key_Backtab, Qt::ShiftModifier)), shortcut::Count);

    const QString bound = newPath();
    QVERIFY(writeBytes(bound, defaultsWith({{"toggle_sidebar", "Shift+Tab"}})));
    loaded = loadFrom(bound);
    QCOMPARE(loaded.lines, QStringList());
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Backtab, Qt::ShiftModifier)), shortcut::ToggleSidebar);
    // With Shift+Tab bound, a Backtab event without the Shift flag must still find it, and plain
    // Tab must find nothing, because the binding replaced the default.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Backtab)), shortcut::ToggleSidebar);
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Tab)), shortcut::Count);
}

void TestShortcut::spaceAndLoneModifiersNeverResolve()
{
    const QString path = newPath();
    QVERIFY(writeBytes(path, ""));
    const Loaded loaded = loadFrom(path);
    // Eight keys with five modifier choices give 40 events. Each turns into an empty sequence, and
    // resolve must answer Count for it although the map is full of bindings.
    const int keys[] = {Qt::Key_Space, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta,
                        Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_unknown, 0};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier, Qt::KeypadModifier};
    for (int key : keys) {
        for (Qt::KeyboardModifiers m : mods)
            QCOMPARE(loaded.map.resolve(fromEvent(key, m)), shortcut::Count);
    }
    // Sequences built by hand do not match either, as nothing is bound to them.
    QCOMPARE(loaded.map.resolve(QKeySequence(Qt::Key_Space)), shortcut::Count);
    QCOMPARE(loaded.map.resolve(QKeySequence(Qt::Key_Shift)), shortcut::Count);
    QCOMPARE(loaded.map.resolve(QKeySequence()), shortcut::Count);
    // A multi-combination sequence never matches a one-combination slot.
    QCOMPARE(loaded.map.resolve(QKeySequence(Qt::Key_1, Qt::Key_2)), shortcut::Count);
}

void TestShortcut::shiftSymbolFallback_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("falls");

    // The rows sit on the edges of the ASCII symbol ranges and next to them: 0x2F falls back and
    // 0x30 does not, 0x40 does and 0x41 does not. Letters must stay out, because A and Shift+A are
    // separate actions by default.
    QTest::newRow("0x21 !") << 0x21 << true;
    QTest::newRow("0x2C ,") << 0x2C << true;
    QTest::newRow("0x2F /") << 0x2F << true;
    QTest::newRow("0x30 0 (digit)") << 0x30 << false;
    QTest::newRow("0x39 9 (digit)") << 0x39 << false;
    QTest::newRow("0x3A :") << 0x3A << true;
    QTest::newRow("0x3F ?") << 0x3F << true;
    QTest::newRow("0x40 @") << 0x40 << true;
    QTest::newRow("0x41 A (letter)") << 0x41 << false;
    QTest::newRow("0x5A Z (letter)") << 0x5A << false;
    QTest::newRow("0x5B [") << 0x5B << true;
    QTest::newRow("0x60 `") << 0x60 << true;
    QTest::newRow("0x7E ~") << 0x7E << true;
    // A printable key above the ASCII range does not fall back, so the rule is not simply "neither
    // a letter from A to Z nor a digit".
    QTest::newRow("0xC9 E acute") << 0xC9 << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << false;
}

void TestShortcut::shiftSymbolFallback()
{
    QFETCH(int, key);
    QFETCH(bool, falls);

    // Only toggle_grid is bound, to the key alone.
    const QString path = newPath();
    QVERIFY(writeBytes(path, ""));
    {
        // Stored through QSettings so that Qt quotes or escapes symbols such as the comma or the
        // semicolon by itself. Emptying all actions first rules out duplicates and other matches.
        QSettings settings(path, QSettings::IniFormat);
        for (const Row &row : expectedRows)
            settings.setValue(QStringLiteral("Shortcuts/") + row.key, QString());
        // Set after the loop, because the loop has just emptied this key as well.
        settings.setValue("Shortcuts/toggle_grid", QKeySequence(key).toString(QKeySequence::PortableText));
    }
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    QCOMPARE(loaded.map.sequence(shortcut::ToggleGrid), QKeySequence(key));

    QCOMPARE(loaded.map.resolve(fromEvent(key)), shortcut::ToggleGrid);
    const Action shifted = falls ? shortcut::ToggleGrid : shortcut::Count;
    // The event and the hand-built sequence on the next line must agree, which shows that the
    // fallback belongs to the lookup and not to the conversion of events.
    QCOMPARE(loaded.map.resolve(fromEvent(key, Qt::ShiftModifier)), shifted);
    QCOMPARE(loaded.map.resolve(QKeySequence(Qt::ShiftModifier | Qt::Key(key))), shifted);
    // Shift is taken away alone: other modifiers stay and must match too.
    QCOMPARE(loaded.map.resolve(fromEvent(key, Qt::ShiftModifier | Qt::ControlModifier)), shortcut::Count);
    // Only a one-combination sequence falls back.
    QCOMPARE(loaded.map.resolve(QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key(key)), QKeyCombination(Qt::Key(key)))), shortcut::Count);
}

void TestShortcut::exactShiftBindingWinsOverTheFallback()
{
    const QString path = newPath();
    // Both bindings are free of conflicts: Shift+, differs from the default comma of PrevKeyframe,
    // and Ctrl+. differs from the default period of NextKeyframe.
    QVERIFY(writeBytes(path, defaultsWith({{"opacity_down", "\"Shift+,\""}, {"opacity_up", "Ctrl+."}})));
    const Loaded loaded = loadFrom(path);
    QCOMPARE(loaded.lines, QStringList());
    // PrevKeyframe (37) has ",", OpacityDown (25) has "Shift+,": the exact match wins.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Comma, Qt::ShiftModifier)), shortcut::OpacityDown);
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Comma)), shortcut::PrevKeyframe);
    // Ctrl+Shift+. falls back to Ctrl+. (OpacityUp), Shift+. to "." (NextKeyframe).
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier)), shortcut::OpacityUp);
    // Nothing is bound to Shift+. itself, so the lookup repeats without Shift and finds the
    // period.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Period, Qt::ShiftModifier)), shortcut::NextKeyframe);
    // A symbol typed with Shift as on a US layout: Shift+? with "?" unbound stays unmatched.
    QCOMPARE(loaded.map.resolve(fromEvent(Qt::Key_Question, Qt::ShiftModifier)), shortcut::Count);
}

void TestShortcut::textIsNativeAndEmptyWhenUnbound()
{
    const QString path = newPath();
    QVERIFY(writeBytes(path, defaultsWith({{"toggle_grid", ""}})));
    const Loaded loaded = loadFrom(path);
    for (const Row &row : expectedRows) {
        // The one action emptied above must give no text at all, not the text of its default G.
        if (row.action == shortcut::ToggleGrid) {
            QCOMPARE(loaded.map.text(row.action), QString());
            continue;
        }
        // Uses the native form for display, which can differ by platform, so the expected text is
        // computed from the default and not written out.
        QCOMPARE(loaded.map.text(row.action), portable(row.defaultKeys).toString(QKeySequence::NativeText));
        QVERIFY(!loaded.map.text(row.action).isEmpty());
    }
}

namespace {

// Pieces that reach the interesting corners of the key-sequence parser and the INI reader.
QString randomBinding(QRandomGenerator &rng)
{
    // The plus sign and the comma are repeated to raise their odds, since they decide how a text
    // splits into modifiers, combinations and list items.
    static const char *const pieces[] = {
        "Ctrl", "Shift", "Alt", "Meta", "Num", "AltGr", "+", "+", "+", ",", ",", ", ", " ", "Space", "Enter",
        "Return", "Backtab", "Tab", "F1", "F35", "Up", "Del", "A", "g", "5", "0", "=", ";", "\"", "\\", "@",
        "@Variant(", "@ByteArray(", "@Invalid()", "(", ")", "\t", "\n", "#", "[", "]", "Esc", "Home", "?", ".",
    };
    constexpr int pieceCount = int(sizeof(pieces) / sizeof(pieces[0]));
    QString s;
    // Between 0 and 6 parts; a count of 0 gives an empty text, a direct way to an unbound slot.
    const int n = int(rng.bounded(7));
    for (int i = 0; i < n; ++i) {
        // Cases 0 and 1 take a quarter of the draws each and the default takes the other half, so
        // known pieces dominate and some texts are real bindings.
        switch (rng.bounded(4)) {
        case 0:
            // The upper bound is exclusive, so this covers the printable ASCII characters 0x20 to
            // 0x7E.
            s += QChar(char16_t(rng.bounded(0x20, 0x7F)));
            break;
        case 1:
            s += QChar(char16_t(rng.bounded(0x10000))); // any code unit, lone surrogates too
            break;
        default:
            s += QString::fromLatin1(pieces[rng.bounded(pieceCount)]);
            break;
        }
    }
    return s;
}

// What the random texts reached, so that the fuzz tests can show they reach every outcome.
struct FuzzTally
{
    // Counted per slot over all rounds, like boundOther, while the two counters after it count
    // debug lines.
    int unbound = 0;
    int boundOther = 0; // bound to something other than the default
    int invalid = 0;    // "Invalid shortcut" lines
    int duplicates = 0;

    // All four counts must be above zero; otherwise a fuzz test could pass without having
    // exercised one of the branches.
    bool reachedEveryOutcome() const { return unbound > 0 && boundOther > 0 && invalid > 0 && duplicates > 0; }
    QString summary() const
    {
        return QStringLiteral("unbound %1, other bindings %2, invalid %3, duplicates %4")
            .arg(unbound)
            .arg(boundOther)
            .arg(invalid)
            .arg(duplicates);
    }
};

// The rules that must hold after any load, whatever the file contained. A failed check leaves just
// this function, so callers have to ask QTest::currentTestFailed and stop by themselves.
void checkSlots(const shortcut::Map &map, const QStringList &lines, int round, FuzzTally &tally)
{
    for (int i = 0; i < shortcut::Count; ++i) {
        const QKeySequence s = map.sequence(Action(i));
        if (s.isEmpty())
            ++tally.unbound;
        else if (s != shortcut::defaultSequence(Action(i)))
            ++tally.boundOther;
        // A slot is either unbound, a normalised single combination or the action's default, the
        // last being what a refused text is replaced with.
        const bool ok = s.isEmpty() || isValidSlot(s) || s == shortcut::defaultSequence(Action(i));
        QVERIFY2(ok, qPrintable(QStringLiteral("round %1, action %2: %3").arg(round).arg(i).arg(s.toString())));
        QCOMPARE(map.isBound(Action(i)), !s.isEmpty());
        if (!s.isEmpty()) {
            // With duplicates the lookup may return a lower action, but it must hold the same
            // sequence. If 13 and 24 both have G, asking for the sequence of 24 returns 13, which
            // satisfies both checks.
            const Action r = map.resolve(s);
            QVERIFY(r <= Action(i));
            QCOMPARE(map.sequence(r), s);
        }
    }
    for (const QString &line : lines) {
        // The comparison result is added as 0 or 1, so each line raises one counter at most.
        tally.invalid += line.startsWith("[SolidPane] Invalid shortcut for ");
        tally.duplicates += line.startsWith("[SolidPane] Duplicate shortcut ");
        // Any other debug line fails the test, so random input must not draw messages of another
        // kind out of the load.
        QVERIFY2(line.startsWith("[SolidPane] Invalid shortcut for ") || line.startsWith("[SolidPane] Duplicate shortcut "),
                 qPrintable(line));
    }
}

} // namespace

// The generator has a fixed seed, so a failing round shows the same texts on each run and can be
// repeated.
void TestShortcut::fuzzStoredBindings()
{
    // 100 files of 41 random texts each, stored through QSettings (so quoted and escaped).
    QRandomGenerator rng(0x5011d9a9);
    FuzzTally tally;
    for (int round = 0; round < 100; ++round) {
        const QString path = newPath();
        {
            QSettings settings(path, QSettings::IniFormat);
            for (const Row &row : expectedRows) {
                // About one key in ten stays out of the file, which mixes seeding with stored
                // values in the same load.
                if (rng.bounded(10) == 0)
                    continue; // left missing: seeded
                settings.setValue(QStringLiteral("Shortcuts/") + row.key, randomBinding(rng));
            }
        }
        const Loaded loaded = loadFrom(path);
        checkSlots(loaded.map, loaded.lines, round, tally);
        if (QTest::currentTestFailed())
            return;
        // Whatever the first load rewrote, a second load agrees with it and writes nothing.
        const QByteArray after = readBytes(path);
        const Loaded again = loadFrom(path);
        // Seeded keys and rewritten Space bindings must settle after one load. The debug lines are
        // not compared, because invalid texts stay in the file and are reported again.
        QCOMPARE(readBytes(path), after);
        for (int i = 0; i < shortcut::Count; ++i)
            QCOMPARE(again.map.sequence(Action(i)), loaded.map.sequence(Action(i)));
    }
    // Prints the four counters on failure, so it is visible which outcome the random texts did not
    // reach.
    QVERIFY2(tally.reachedEveryOutcome(), qPrintable(tally.summary()));
}

void TestShortcut::fuzzRawLines()
{
    // The same, written as raw bytes after "key=" (unquoted commas become lists).
    QRandomGenerator rng(20240611);
    FuzzTally tally;
    for (int round = 0; round < 100; ++round) {
        QByteArray bytes = "[Shortcuts]\n";
        for (const Row &row : expectedRows) {
            QByteArray value = randomBinding(rng).toUtf8();
            // Line breaks become blanks because a raw one would end the value early and turn the
            // rest into a line of its own. QSettings escapes them in the other fuzz test, so they
            // can stay there.
            value.replace('\n', ' ').replace('\r', ' ');
            bytes += QByteArray(row.key) + '=' + value + '\n';
        }
        const QString path = newPath();
        QVERIFY(writeBytes(path, bytes));
        const Loaded loaded = loadFrom(path);
        // Uses the same rules as the stored variant, but here the INI reader also meets stray
        // quotes, backslashes and @ forms that Qt would not have written itself.
        checkSlots(loaded.map, loaded.lines, round, tally);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(tally.reachedEveryOutcome(), qPrintable(tally.summary()));
}

// Generates main, which creates the application object and runs the slots of the class. The moc
// output is included after it because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestShortcut)
#include "tst_shortcut.moc"
