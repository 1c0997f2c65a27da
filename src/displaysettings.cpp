#include "displaysettings.h"

#include "viewmode.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace displaysettings {

namespace {

struct StoredOption
{
    const char *option;
    const char *key;
};

const StoredOption storedOptions[] = {
    {"render.grid.enable", "display_grid"},
    {"ui.axis", "display_axis"},
    {"render.show_edges", "display_edge"},
    {"render.effect.antialiasing.mode", "display_antialiasing_mode"},
    {"render.effect.blending.mode", "display_blending_mode"},
    {"model.point_sprites.type", "display_point_sprites_type"},
    {"render.background.skybox", "display_skybox"},
    {"render.background.blur_coc", "display_blur_coc"},
    {"ui.scalar_bar", "display_scalar_bar"},
    {"ui.metadata", "display_metadata"},
    {"ui.fps", "display_fps"},
    {"scene.up_direction", "camera_up_direction"},
};

struct ActionKey
{
    shortcut::Action action;
    const char *key;
};

const ActionKey actionKeys[] = {
    {shortcut::ToggleUpAxis, "camera_up_direction"},
    {shortcut::ToggleAxis, "display_axis"},
    {shortcut::ToggleGrid, "display_grid"},
    {shortcut::ToggleEdges, "display_edge"},
    {shortcut::CyclePointSprites, "display_point_sprites_type"},
    {shortcut::ToggleScalarBar, "display_scalar_bar"},
    {shortcut::ToggleMetadata, "display_metadata"},
    {shortcut::ToggleFps, "display_fps"},
    {shortcut::CycleAntialiasing, "display_antialiasing_mode"},
    {shortcut::CycleBlending, "display_blending_mode"},
    {shortcut::CycleBackground, "display_skybox"},
    {shortcut::BlurAmountUp, "display_blur_coc"},
    {shortcut::BlurAmountDown, "display_blur_coc"},
};

// Boolean display keys in the order they are applied at load.
struct BoolKey
{
    const char *key;
    const char *option;
    bool fallback;
};

const BoolKey boolKeysAtLoad[] = {
    {"display_grid", "render.grid.enable", true}, {"display_axis", "ui.axis", true},
    {"display_edge", "render.show_edges", false}, {"display_scalar_bar", "ui.scalar_bar", false},
    {"display_metadata", "ui.metadata", false},   {"display_fps", "ui.fps", false},
};

enum class SavedAs { Bool, Text, BlurAmount };
struct SavedKey
{
    const char *key;
    const char *option;
    SavedAs kind;
};

const SavedKey savedKeys[] = {
    {"display_grid", "render.grid.enable", SavedAs::Bool},
    {"display_axis", "ui.axis", SavedAs::Bool},
    {"display_edge", "render.show_edges", SavedAs::Bool},
    {"display_antialiasing_mode", "render.effect.antialiasing.mode", SavedAs::Text},
    {"display_blending_mode", "render.effect.blending.mode", SavedAs::Text},
    {"display_point_sprites_type", "model.point_sprites.type", SavedAs::Text},
    {"display_skybox", "render.background.skybox", SavedAs::Text},
    {"display_blur_coc", "render.background.blur_coc", SavedAs::BlurAmount},
    {"display_scalar_bar", "ui.scalar_bar", SavedAs::Bool},
    {"display_metadata", "ui.metadata", SavedAs::Bool},
    {"display_fps", "ui.fps", SavedAs::Bool},
};

constexpr int defaultBlurAmount = 20;
constexpr int minBlurAmount = 0;
constexpr int maxBlurAmount = 100;

const GroupDefault displayGroup[] = {
    {"ui.axis", "1", "display_axis", GroupDefault::Bool, "true"},
    {"render.grid.enable", "1", "display_grid", GroupDefault::Bool, "true"},
    {"render.show_edges", "0", "display_edge", GroupDefault::Bool, "false"},
    {"ui.scalar_bar", "0", "display_scalar_bar", GroupDefault::Bool, "false"},
    {"ui.metadata", "0", "display_metadata", GroupDefault::Bool, "false"},
    {"ui.fps", "0", "display_fps", GroupDefault::Bool, "false"},
    {"model.point_sprites.type", "none", "display_point_sprites_type", GroupDefault::Text, "none"},
};

const GroupDefault renderGroup[] = {
    {"render.effect.ambient_occlusion", "0", nullptr, GroupDefault::None, nullptr},
    {"render.effect.tone_mapping", "0", nullptr, GroupDefault::None, nullptr},
    {"render.hdri.ambient", "0", nullptr, GroupDefault::None, nullptr},
    {"model.volume.enable", "0", nullptr, GroupDefault::None, nullptr},
    {"model.volume.inverse", "0", nullptr, GroupDefault::None, nullptr},
    {"render.armature.enable", "0", nullptr, GroupDefault::None, nullptr},
    {"model.color.opacity", "1.00", nullptr, GroupDefault::None, nullptr},
    {"render.light.intensity", "1.0", nullptr, GroupDefault::None, nullptr},
    {"render.grid.reflection", "0.0", nullptr, GroupDefault::None, nullptr},
    {"render.effect.antialiasing.mode", "none", "display_antialiasing_mode", GroupDefault::Text, "none"},
    {"render.effect.blending.mode", "none", "display_blending_mode", GroupDefault::Text, "none"},
    {"render.background.skybox", "disabled", "display_skybox", GroupDefault::Text, "disabled"},
    {"render.background.blur_coc", "20", "display_blur_coc", GroupDefault::Int, "20"},
};

const GroupDefault inspectGroup[] = {
    {"model.coloring", "material", nullptr, GroupDefault::None, nullptr},
    {"render.backface_type", "visible", nullptr, GroupDefault::None, nullptr},
    {"model.unlit", "0", nullptr, GroupDefault::None, nullptr},
    {"model.checkerboard.enable", "0", nullptr, GroupDefault::None, nullptr},
    {"model.normal_glyphs.enable", "0", nullptr, GroupDefault::None, nullptr},
};

template <std::size_t N> QList<GroupDefault> listOf(const GroupDefault (&rows)[N])
{
    return QList<GroupDefault>(std::begin(rows), std::end(rows));
}

} // namespace

double numberOr(const QVariant &value, double fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : fallback;
}

int roundedWithin(double value, int lowest, int highest)
{
    // Clamped first: a double beyond the int range has no int to round to.
    return int(std::lround(std::clamp(value, double(lowest), double(highest))));
}

QString keyForOption(const QString &option)
{
    for (const StoredOption &row : storedOptions)
        if (option == QLatin1String(row.option))
            return QString::fromLatin1(row.key);
    return QString();
}

QSet<QString> keysForOptions(const QSet<QString> &options)
{
    QSet<QString> keys;
    for (const QString &option : options) {
        const QString key = keyForOption(option);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

QString keyForAction(shortcut::Action action)
{
    for (const ActionKey &row : actionKeys)
        if (row.action == action)
            return QString::fromLatin1(row.key);
    return QString();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

OptionValues valuesAtLoad(const QSettings &settings)
{
    OptionValues values;
    for (const BoolKey &row : boolKeysAtLoad)
        values.append({row.option, boolText(settings.value(row.key, row.fallback).toBool())});

    // An empty sprite type falls back to the older on/off key.
    QString sprites = settings.value("display_point_sprites_type").toString();
    if (sprites.isEmpty())
        sprites = settings.value("display_point_sprites", false).toBool() ? QStringLiteral("sphere")
                                                                          : QStringLiteral("none");
    values.append({"model.point_sprites.type", viewmode::sanitize(viewmode::pointSpriteTypes, sprites)});
    values.append({"render.effect.antialiasing.mode",
                   viewmode::sanitize(viewmode::antiAliasingModes,
                                      settings.value("display_antialiasing_mode", "none").toString())});
    values.append({"render.effect.blending.mode",
                   viewmode::sanitize(viewmode::blendingModes,
                                      settings.value("display_blending_mode", "none").toString())});
    values.append({"render.background.skybox",
                   viewmode::sanitize(viewmode::skyboxModes, settings.value("display_skybox", "disabled").toString())});

    bool ok = false;
    int blur = settings.value("display_blur_coc", defaultBlurAmount).toInt(&ok);
    blur = ok ? std::clamp(blur, minBlurAmount, maxBlurAmount) : defaultBlurAmount;
    values.append({"render.background.blur_coc", QString::number(blur)});
    return values;
}

KeyValues valuesToSave(const std::function<QVariant(const QString &)> &option, const QString &upDirection,
                       const QSet<QString> &skipped)
{
    KeyValues values;
    for (const SavedKey &row : savedKeys) {
        if (skipped.contains(QLatin1String(row.key)))
            continue;
        const QVariant value = option(QString::fromLatin1(row.option));
        if (!value.isValid())
            continue;
        switch (row.kind) {
        case SavedAs::Bool:
            values.append({row.key, value.toBool()});
            break;
        case SavedAs::Text:
            values.append({row.key, value.toString()});
            break;
        case SavedAs::BlurAmount:
            values.append({row.key, roundedWithin(numberOr(value, defaultBlurAmount), minBlurAmount, maxBlurAmount)});
            break;
        }
    }
    if (!skipped.contains(QStringLiteral("camera_up_direction")))
        values.append({"camera_up_direction", upDirection});
    return values;
}

QVariant GroupDefault::stored() const
{
    switch (kind) {
    case Bool: return QVariant(QLatin1String(storedText) == QLatin1String("true"));
    case Text: return QVariant(QString::fromLatin1(storedText));
    case Int: return QVariant(QString::fromLatin1(storedText).toInt());
    case None: break;
    }
    return QVariant();
}

QList<GroupDefault> groupDefaults(Group group)
{
    switch (group) {
    case Group::Display: return listOf(displayGroup);
    case Group::Render: return listOf(renderGroup);
    case Group::Inspect: return listOf(inspectGroup);
    }
    return {};
}

} // namespace displaysettings
