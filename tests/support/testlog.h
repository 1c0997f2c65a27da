// The process's debug log, collected once `install` has run.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testlog {
inline QStringList lines;
inline void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    lines << message;
}
inline void install()
{
    qInstallMessageHandler(collect);
}
// The collected lines that contain `text`.
inline QStringList linesWith(const QString &text)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.contains(text))
            found << line;
    return found;
}
} // namespace testlog
