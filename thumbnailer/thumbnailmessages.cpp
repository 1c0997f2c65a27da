#include "thumbnailmessages.h"

#include "thumbnailsettings.h"

#include <QCoreApplication>
#include <QTextStream>

namespace thumbnailmessages {

const char *const program = "solidpane-thumbnailer";

void say(const QString &text)
{
    QTextStream(stderr) << program << ": " << text << Qt::endl;
}

void refuse(const QString &file, const QString &text)
{
    say(QStringLiteral("%1: no thumbnail: %2").arg(file, text));
}

QString textOf(const LoadRefusal &refusal)
{
    if (refusal.cause != LoadRefusal::Cause::TimeLimit)
        return refusal.userText();
    return QCoreApplication::translate("LoadRefusal", "Drawing it took longer than %1 s (%2 in solidpane.ini).")
        .arg(QString::number(double(refusal.limit) / 1000.0), QLatin1String(thumbnailsettings::timeLimitKey));
}

} // namespace thumbnailmessages
