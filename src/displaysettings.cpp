#include "displaysettings.h"

#include "viewmode.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace displaysettings {

namespace {

// How a settings key holds its option's value.
enum class Stored {
    Bool,        // true or false; the engine has "1" or "0"
    Text,        // one of the values of the option's value table
    Amount,      // an integer within minAmount..maxAmount
    UpDirection, // written from the view's up direction, read when the view is made
};

constexpr int minAmount = 0;
constexpr int maxAmount = 100;

template <const auto &table> QString sanitized(const QString &value)
{
    return viewmode::sanitize(table, value);
}

// Every engine option that the settings file mirrors, in the order a save
// writes them. `atLoad` is the row's place when a finished load applies the
// file (0: not applied then).
struct StoredOption
{
    const char *option;
    const char *key;
    Stored kind;
    const char *fallback; // when the file has no usable value; also the groups' stored default
    int atLoad;
    QString (*sanitize)(const QString &) = nullptr; // Text: any other text becomes the table's first value
};

const StoredOption storedOptions[] = {
    {"render.grid.enable", "display_grid", Stored::Bool, "true", 1},
    {"ui.axis", "display_axis", Stored::Bool, "true", 2},
    {"render.show_edges", "display_edge", Stored::Bool, "false", 3},
    {"render.effect.antialiasing.mode", "display_antialiasing_mode", Stored::Text, "none", 8,
     sanitized<viewmode::antiAliasingModes>},
    {"render.effect.blending.mode", "display_blending_mode", Stored::Text, "none", 9,
     sanitized<viewmode::blendingModes>},
    {"model.point_sprites.type", "display_point_sprites_type", Stored::Text, "none", 7,
     sanitized<viewmode::pointSpriteTypes>},
    {"render.background.skybox", "display_skybox", Stored::Text, "disabled", 10, sanitized<viewmode::skyboxModes>},
    {"render.background.blur_coc", "display_blur_coc", Stored::Amount, "20", 11},
    {"ui.scalar_bar", "display_scalar_bar", Stored::Bool, "false", 4},
    {"ui.metadata", "display_metadata", Stored::Bool, "false", 5},
    {"ui.fps", "display_fps", Stored::Bool, "false", 6},
    {"scene.up_direction", "camera_up_direction", Stored::UpDirection, "+Y", 0},
};

// The sprite type replaced an on/off key that older files may still hold.
const char *const spriteTypeKey = "display_point_sprites_type";
const char *const olderSpritesKey = "display_point_sprites";

const StoredOption *rowOfOption(const QString &option)
{
    for (const StoredOption &row : storedOptions)
        if (option == QLatin1String(row.option))
            return &row;
    return nullptr;
}

const StoredOption *rowOfKey(const char *key)
{
    for (const StoredOption &row : storedOptions)
        if (qstrcmp(key, row.key) == 0)
            return &row;
    return nullptr;
}

int amountFallback(const StoredOption &row)
{
    return QByteArray(row.fallback).toInt();
}

QVariant storedDefault(const StoredOption &row)
{
    switch (row.kind) {
    case Stored::Bool: return QVariant(qstrcmp(row.fallback, "true") == 0);
    case Stored::Amount: return QVariant(amountFallback(row));
    case Stored::Text:
    case Stored::UpDirection: break;
    }
    return QVariant(QString::fromLatin1(row.fallback));
}

// The engine value text for the file's value of `row`.
QString valueAtLoad(const QSettings &settings, const StoredOption &row)
{
    switch (row.kind) {
    case Stored::Bool: return boolText(settings.value(row.key, storedDefault(row)).toBool());
    case Stored::Text: {
        QString text = settings.value(row.key).toString();
        if (text.isEmpty() && qstrcmp(row.key, spriteTypeKey) == 0)
            text = settings.value(olderSpritesKey, false).toBool() ? QStringLiteral("sphere") : QString();
        return row.sanitize(text.isEmpty() ? QString::fromLatin1(row.fallback) : text);
    }
    case Stored::Amount: {
        bool ok = false;
        const int amount = settings.value(row.key).toInt(&ok);
        return QString::number(ok ? std::clamp(amount, minAmount, maxAmount) : amountFallback(row));
    }
    case Stored::UpDirection: break;
    }
    return QString();
}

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

// The option groups: each option's default text. Those of them that the file
// mirrors take their key and stored default from the table above.
struct GroupRow
{
    const char *option;
    const char *text;
};

const GroupRow displayGroup[] = {
    {"ui.axis", "1"},
    {"render.grid.enable", "1"},
    {"render.show_edges", "0"},
    {"ui.scalar_bar", "0"},
    {"ui.metadata", "0"},
    {"ui.fps", "0"},
    {"model.point_sprites.type", "none"},
};

const GroupRow renderGroup[] = {
    {"render.effect.ambient_occlusion", "0"},
    {"render.effect.tone_mapping", "0"},
    {"render.hdri.ambient", "0"},
    {"model.volume.enable", "0"},
    {"model.volume.inverse", "0"},
    {"render.armature.enable", "0"},
    {"model.color.opacity", "1.00"},
    {"render.light.intensity", "1.0"},
    {"render.grid.reflection", "0.0"},
    {"render.effect.antialiasing.mode", "none"},
    {"render.effect.blending.mode", "none"},
    {"render.background.skybox", "disabled"},
    {"render.background.blur_coc", "20"},
};

const GroupRow inspectGroup[] = {
    {"model.coloring", "material"},
    {"render.backface_type", "visible"},
    {"model.unlit", "0"},
    {"model.checkerboard.enable", "0"},
    {"model.normal_glyphs.enable", "0"},
};

template <std::size_t N> QList<GroupDefault> listOf(const GroupRow (&rows)[N])
{
    QList<GroupDefault> list;
    for (const GroupRow &row : rows) {
        const StoredOption *stored = rowOfOption(QLatin1String(row.option));
        list.append({row.option, row.text, stored ? stored->key : nullptr});
    }
    return list;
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
    const StoredOption *row = rowOfOption(option);
    return row ? QString::fromLatin1(row->key) : QString();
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
    QList<const StoredOption *> rows;
    for (const StoredOption &row : storedOptions)
        if (row.atLoad > 0)
            rows.append(&row);
    std::sort(rows.begin(), rows.end(),
              [](const StoredOption *a, const StoredOption *b) { return a->atLoad < b->atLoad; });

    OptionValues values;
    for (const StoredOption *row : rows)
        values.append({QString::fromLatin1(row->option), valueAtLoad(settings, *row)});
    return values;
}

KeyValues valuesToSave(const std::function<QVariant(const QString &)> &option, const QString &upDirection,
                       const QSet<QString> &skipped)
{
    KeyValues values;
    for (const StoredOption &row : storedOptions) {
        const QString key = QString::fromLatin1(row.key);
        if (skipped.contains(key))
            continue;
        if (row.kind == Stored::UpDirection) {
            values.append({key, upDirection});
            continue;
        }
        const QVariant value = option(QString::fromLatin1(row.option));
        if (!value.isValid())
            continue;
        switch (row.kind) {
        case Stored::Bool: values.append({key, value.toBool()}); break;
        case Stored::Text: values.append({key, value.toString()}); break;
        case Stored::Amount:
            values.append({key, roundedWithin(numberOr(value, amountFallback(row)), minAmount, maxAmount)});
            break;
        case Stored::UpDirection: break;
        }
    }
    return values;
}

QVariant GroupDefault::stored() const
{
    const StoredOption *row = key ? rowOfKey(key) : nullptr;
    return row ? storedDefault(*row) : QVariant();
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
