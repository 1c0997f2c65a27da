#include "shortcut.h"

#include <QDebug>
#include <QKeyEvent>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace shortcut {

const ActionInfo actionTable[Count] = {
    {ToggleSidebar, Viewer, "toggle_sidebar", "Toggle sidebar", "Tab"},
    {ResetViewOptions, Viewer, "reset_view_options", "Reset view options", "Ctrl+Shift+R"},
    {CopyTransparent, Viewer, "copy_transparent", "Copy transparent image", "Ctrl+Shift+C"},
    {ViewFront, Camera, "view_front", "Front view", "1"},
    {ViewBack, Camera, "view_back", "Back view", "2"},
    {ViewLeft, Camera, "view_left", "Left view", "3"},
    {ViewRight, Camera, "view_right", "Right view", "4"},
    {ViewTop, Camera, "view_top", "Top view", "5"},
    {ViewBottom, Camera, "view_bottom", "Bottom view", "6"},
    {ViewDefault, Camera, "view_default", "Default view", "Return"},
    {ToggleUpAxis, Camera, "toggle_up_axis", "Toggle up axis", "Y"},
    {ToggleOrthographic, Camera, "toggle_orthographic", "Toggle orthographic", "Shift+Y"},
    {ToggleAxis, Display, "toggle_axis", "Toggle axis", "X"},
    {ToggleGrid, Display, "toggle_grid", "Toggle grid", "G"},
    {ToggleEdges, Display, "toggle_edges", "Toggle edges", "E"},
    {CyclePointSprites, Display, "cycle_point_sprites", "Cycle point sprites", "O"},
    {ToggleScalarBar, Display, "toggle_scalar_bar", "Toggle scalar bar", "B"},
    {ToggleMetadata, Display, "toggle_metadata", "Toggle metadata", "M"},
    {ToggleFps, Display, "toggle_fps", "Toggle FPS counter", "Z"},
    {CycleAntialiasing, Render, "cycle_antialiasing", "Cycle anti-aliasing", "A"},
    {ToggleArmature, Render, "toggle_armature", "Toggle skeleton", "Shift+A"},
    {ToggleAmbientOcclusion, Render, "toggle_ambient_occlusion", "Toggle ambient occlusion", "Q"},
    {ToggleToneMapping, Render, "toggle_tone_mapping", "Toggle tone mapping", "T"},
    {CycleBlending, Render, "cycle_blending", "Cycle blending", "P"},
    {OpacityUp, Render, "opacity_up", "Increase opacity", "Ctrl+P"},
    {OpacityDown, Render, "opacity_down", "Decrease opacity", "Shift+P"},
    {ToggleAmbientLighting, Render, "toggle_ambient_lighting", "Toggle ambient lighting", "F"},
    {CycleBackground, Render, "cycle_background", "Cycle background", "J"},
    {BlurAmountUp, Render, "blur_amount_up", "Increase blur amount", "Shift+U"},
    {BlurAmountDown, Render, "blur_amount_down", "Decrease blur amount", "U"},
    {ToggleVolume, Render, "toggle_volume", "Toggle volume rendering", "V"},
    {InvertVolume, Render, "invert_volume", "Invert volume rendering", "I"},
    {LightIntensityUp, Render, "light_intensity_up", "Increase light intensity", "L"},
    {LightIntensityDown, Render, "light_intensity_down", "Decrease light intensity", "Shift+L"},
    {PlayAnimation, Animation, "play_animation", "Play or pause animation", "K"},
    {ToggleAnimationLoop, Animation, "toggle_animation_loop", "Toggle animation loop", "Shift+K"},
    {ToggleAnimationReverse, Animation, "toggle_animation_reverse", "Reverse animation", "R"},
    {PrevKeyframe, Animation, "prev_keyframe", "Previous keyframe", ","},
    {NextKeyframe, Animation, "next_keyframe", "Next keyframe", "."},
    {AnimationSpeedUp, Animation, "animation_speed_up", "Increase animation speed", "Shift+Up"},
    {AnimationSpeedDown, Animation, "animation_speed_down", "Decrease animation speed", "Shift+Down"},
};

namespace {

// Registered by name before anything asks for it: queued connections and
// signal spies look up the argument type of a signal by its name.
const int actionMetaType = qRegisterMetaType<Action>("shortcut::Action");

const char *const sectionName = "Shortcuts";

const char *const groupTitles[] = {"Viewer", "Camera", "Display", "Render", "Animation"};
constexpr int groupCount = int(sizeof(groupTitles) / sizeof(groupTitles[0]));

const ActionInfo *infoOf(Action action)
{
    const int i = int(action);
    return (i >= 0 && i < Count) ? &actionTable[i] : nullptr;
}

// Keys that never make a binding on their own: nothing, Space, lone modifiers, unknown.
bool isRejectedKey(int key)
{
    switch (key) {
    case 0:
    case Qt::Key_Space:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

constexpr Qt::KeyboardModifiers keptModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The form in which key presses and bindings are compared: the keypad and
// group-switch flags dropped, Enter as Return, Backtab as Shift+Tab.
QKeyCombination normalised(Qt::KeyboardModifiers modifiers, int key)
{
    modifiers &= keptModifiers;
    if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;
    } else if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, Qt::Key(key));
}

// A shifted punctuation or symbol key in the printable ASCII range (not a digit, not A to Z).
bool isShiftableSymbol(int key)
{
    return (key >= 0x21 && key <= 0x2F) || (key >= 0x3A && key <= 0x40) || (key >= 0x5B && key <= 0x7E);
}

// The INI reader hands back an unquoted value containing commas as a list: of
// texts, or of variants when an item starts with '@'. Either is joined again.
QString storedText(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type != QMetaType::QStringList && type != QMetaType::QVariantList)
        return value.toString();
    QStringList items;
    for (const QVariant &item : value.toList())
        items << item.toString();
    return items.join(QLatin1Char(','));
}

} // namespace

QString iniKey(Action action)
{
    const ActionInfo *info = infoOf(action);
    if (!info)
        return QString();
    return QStringLiteral("%1/%2").arg(QLatin1String(sectionName), QLatin1String(info->key));
}

QString title(Action action)
{
    const ActionInfo *info = infoOf(action);
    return info ? QString::fromLatin1(info->title) : QString();
}

Group group(Action action)
{
    const ActionInfo *info = infoOf(action);
    return info ? Group(info->group) : Viewer;
}

QString groupTitle(Group group)
{
    const int g = int(group);
    return (g >= 0 && g < groupCount) ? QString::fromLatin1(groupTitles[g]) : QString();
}

QKeySequence defaultSequence(Action action)
{
    const ActionInfo *info = infoOf(action);
    if (!info)
        return QKeySequence();
    return QKeySequence::fromString(QString::fromLatin1(info->defaultKeys), QKeySequence::PortableText);
}

QKeySequence sequenceFromEvent(const QKeyEvent &event)
{
    const int key = event.key();
    if (isRejectedKey(key))
        return QKeySequence();
    return QKeySequence(normalised(event.modifiers(), key));
}

void Map::load(QSettings &settings)
{
    for (int i = 0; i < Count; ++i) {
        if (actionTable[i].action != i)
            qDebug() << "[SolidPane]" << "Shortcut table order mismatch at index" << i;
    }

    bool changed = false;
    for (int i = 0; i < Count; ++i) {
        const QString path = iniKey(Action(i));
        if (!settings.contains(path)) {
            settings.setValue(path, QString::fromLatin1(actionTable[i].defaultKeys));
            changed = true;
        }
    }

    for (int i = 0; i < Count; ++i) {
        const Action action = Action(i);
        const ActionInfo &info = actionTable[i];
        const QString path = iniKey(action);
        const QString text = storedText(settings.value(path)).trimmed();

        m_slots[i] = QKeySequence();
        if (text.isEmpty())
            continue; // unbound on purpose

        const QKeySequence parsed = QKeySequence::fromString(text, QKeySequence::PortableText);
        if (parsed.count() == 1 && !isRejectedKey(parsed[0].key())) {
            m_slots[i] = QKeySequence(normalised(parsed[0].keyboardModifiers(), parsed[0].key()));
            continue;
        }

        m_slots[i] = defaultSequence(action);
        if (parsed.count() == 1 && parsed[0].key() == Qt::Key_Space) {
            // Space belongs to the viewer; a Space binding is replaced in the file too.
            settings.setValue(path, QString::fromLatin1(info.defaultKeys));
            changed = true;
        }
        qDebug() << "[SolidPane]" << "Invalid shortcut for" << info.key << "=" << text
                 << "falling back to" << m_slots[i].toString(QKeySequence::PortableText);
    }

    if (changed)
        settings.sync();

    for (int k = 0; k < Count; ++k) {
        if (m_slots[k].isEmpty())
            continue;
        for (int l = k + 1; l < Count; ++l) {
            if (m_slots[l] == m_slots[k]) {
                qDebug() << "[SolidPane]" << "Duplicate shortcut"
                         << m_slots[k].toString(QKeySequence::PortableText) << "for"
                         << actionTable[k].key << "and" << actionTable[l].key << "- the first one wins";
            }
        }
    }
}

Action Map::resolve(const QKeySequence &sequence) const
{
    if (sequence.isEmpty())
        return Count;
    for (int i = 0; i < Count; ++i) {
        if (!m_slots[i].isEmpty() && m_slots[i] == sequence)
            return Action(i);
    }
    if (sequence.count() == 1) {
        const QKeyCombination combination = sequence[0];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers.testFlag(Qt::ShiftModifier) && isShiftableSymbol(combination.key())) {
            const QKeySequence unshifted(QKeyCombination(modifiers & ~Qt::ShiftModifier, combination.key()));
            for (int i = 0; i < Count; ++i) {
                if (!m_slots[i].isEmpty() && m_slots[i] == unshifted)
                    return Action(i);
            }
        }
    }
    return Count;
}

QKeySequence Map::sequence(Action action) const
{
    const int i = int(action);
    return (i >= 0 && i < Count) ? m_slots[i] : QKeySequence();
}

QString Map::text(Action action) const
{
    return sequence(action).toString(QKeySequence::NativeText);
}

bool Map::isBound(Action action) const
{
    return !sequence(action).isEmpty();
}

} // namespace shortcut
