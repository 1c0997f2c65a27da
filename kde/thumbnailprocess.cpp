#include "thumbnailprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace thumbnailprocess {

QString program(const QString &installed)
{
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QStandardPaths::findExecutable(QStringLiteral("solidpane-thumbnailer"));
}

QImage thumbnailOf(const QString &program, const QString &file, int side, int timeoutMs, QString *error)
{
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("no temporary folder: %1").arg(folder.errorString());
        return QImage();
    }
    const QString output = folder.filePath(QStringLiteral("thumbnail.png"));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--size"), QString::number(side), QStringLiteral("--"), file, output});
    if (!process.waitForStarted(-1)) {
        *error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return QImage();
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        *error = QStringLiteral("%1 did not end within %2 s").arg(program).arg(timeoutMs / 1000);
        return QImage();
    }
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = said.isEmpty() ? QStringLiteral("%1 ended with status %2").arg(program).arg(process.exitCode()) : said;
        return QImage();
    }
    QImage image(output);
    if (image.isNull())
        *error = QStringLiteral("%1 wrote no image").arg(program);
    return image;
}

} // namespace thumbnailprocess
