// The host's option record for one preview: file path, theme, device pixel
// ratio and a property map ("plugin_cmd" holds the plugin arguments).
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// The host owns this record; its field order is shared with the host's build.
struct ViewOptionsPrivate
{
    QString path;
    QString suffix;      // host's own: the lower-case extension it routed the file by
    qint64 fileSize = 0; // host's own
    int theme = 0;
    double dpr = 1.0;
    QHash<QString, QVariant> properties;
};

class ViewOptions
{
public:
    ViewOptions();
    ~ViewOptions();
    ViewOptions(const ViewOptions &) = delete;
    ViewOptions &operator=(const ViewOptions &) = delete;

    QString path() const;
    int theme() const;
    double dpr() const;
    QVariant property(const QString &key, const QVariant &defaultValue = QVariant()) const;

    // Host side: the record is filled before the viewer loads.
    ViewOptionsPrivate *record() { return d; }

private:
    ViewOptionsPrivate *d;
};
