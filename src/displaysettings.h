// The settings that mirror engine options: which key stores which option, what
// is read back when a model has loaded, what is written on save, and the
// defaults of the three option groups the sidebar resets.
#pragma once

#include "shortcut.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QSettings;

namespace displaysettings {

using OptionValues = QList<QPair<QString, QString>>; // engine option -> value text, in order
using KeyValues = QList<QPair<QString, QVariant>>;   // settings key -> stored value, in order

// The settings key that stores an engine option, or an empty text.
QString keyForOption(const QString &option);
// The settings keys of those options that have one.
QSet<QString> keysForOptions(const QSet<QString> &options);
// The settings key a key action changes, or an empty text.
QString keyForAction(shortcut::Action action);

// The stored display choices as engine option values, in the order they are applied.
OptionValues valuesAtLoad(const QSettings &settings);

// What to store for the current engine state, skipping the keys in `skipped`
// and those whose option could not be read: without an engine every option
// reads invalid, and the file keeps what it has. `option` reads an engine
// option (invalid when it has no value).
KeyValues valuesToSave(const std::function<QVariant(const QString &)> &option, const QString &upDirection,
                       const QSet<QString> &skipped);

// One row of an option group: the engine option's default text and, for the
// options the settings file mirrors, their key.
struct GroupDefault
{
    const char *option;
    const char *text;
    const char *key; // null when the option is not stored

    // The key's stored default; invalid when the option is not stored.
    QVariant stored() const;
};

enum class Group { Display, Render, Inspect };
QList<GroupDefault> groupDefaults(Group group);

// A number read from an engine option, or `fallback` when it has none usable:
// invalid, null, not a number, or not finite.
double numberOr(const QVariant &value, double fallback);
// `value` clamped to lowest..highest, then rounded half away from zero.
int roundedWithin(double value, int lowest, int highest);

// "1" or "0".
QString boolText(bool value);
// A number with exactly two decimals ("1.00", "0.35").
QString twoDecimals(double value);

} // namespace displaysettings
