// The viewer's keyboard actions with their settings keys, titles, groups and
// default keys, and the key map read from the INI section "Shortcuts".
#pragma once

#include <QKeySequence>
#include <QMetaType>
#include <QString>

#include <array>

class QKeyEvent;
class QSettings;

namespace shortcut {

// Numbered 0 to 40 in table order; Count (41) stands for "no action". The fixed
// underlying type makes any integer a valid value, which the functions below accept.
enum Action : int {
    ToggleSidebar,
    ResetViewOptions,
    CopyTransparent,
    ViewFront,
    ViewBack,
    ViewLeft,
    ViewRight,
    ViewTop,
    ViewBottom,
    ViewDefault,
    ToggleUpAxis,
    ToggleOrthographic,
    ToggleAxis,
    ToggleGrid,
    ToggleEdges,
    CyclePointSprites,
    ToggleScalarBar,
    ToggleMetadata,
    ToggleFps,
    CycleAntialiasing,
    ToggleArmature,
    ToggleAmbientOcclusion,
    ToggleToneMapping,
    CycleBlending,
    OpacityUp,
    OpacityDown,
    ToggleAmbientLighting,
    CycleBackground,
    BlurAmountUp,
    BlurAmountDown,
    ToggleVolume,
    InvertVolume,
    LightIntensityUp,
    LightIntensityDown,
    PlayAnimation,
    ToggleAnimationLoop,
    ToggleAnimationReverse,
    PrevKeyframe,
    NextKeyframe,
    AnimationSpeedUp,
    AnimationSpeedDown,
    Count
};

enum Group : int {
    Viewer,
    Camera,
    Display,
    Render,
    Animation
};

// One record of the action table; record i describes action i.
struct ActionInfo
{
    int action;
    int group;
    const char *key;         // settings key inside the section "Shortcuts"
    const char *title;
    const char *defaultKeys; // Qt's portable key-sequence syntax
};

extern const ActionInfo actionTable[Count];

// Each accepts any integer as an action and gives the neutral answer outside 0 to 40.
QString iniKey(Action action);              // "Shortcuts/<key>", or empty
QString title(Action action);               // or empty
Group group(Action action);                 // or Viewer
QString groupTitle(Group group);            // or empty outside 0 to 4
QKeySequence defaultSequence(Action action); // or empty

// The one-combination sequence of a key press (Shift, Control, Alt, Meta kept;
// Enter as Return, Backtab as Shift+Tab); empty for Space and lone modifiers.
QKeySequence sequenceFromEvent(const QKeyEvent &event);

// One key sequence per action, empty for an unbound one. All empty until load.
class Map
{
public:
    // Reads, checks and stores all 41 bindings; seeds missing keys with their
    // defaults and rewrites a Space binding, flushing the settings when it did.
    void load(QSettings &settings);

    Action resolve(const QKeySequence &sequence) const; // Count when none
    QKeySequence sequence(Action action) const;
    QString text(Action action) const; // native syntax, for display
    bool isBound(Action action) const;

private:
    std::array<QKeySequence, Count> m_slots;
};

} // namespace shortcut

Q_DECLARE_METATYPE(shortcut::Action)
