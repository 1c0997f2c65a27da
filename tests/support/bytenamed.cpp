/*
 * Creates, renames and deletes files through raw byte paths with plain C calls, and spells a byte
 * string as octal escapes that a shell turns back into an argument.
 */
#include "bytenamed.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>

namespace bytenamed {

QByteArray renamedTo(const QString &file, const QByteArray &path)
{
    return std::rename(QFile::encodeName(file).constData(), path.constData()) == 0 ? path : QByteArray();
}

bool makeFolder(const QByteArray &path)
{
    // EEXIST counts as success, so a repeated call still answers true.
    return ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST;
}

bool removeTree(const QString &folder)
{
    // Children first, links not followed.
    const auto remove = [](const char *path, const struct stat *, int, FTW *) { return std::remove(path); };
    return ::nftw(QFile::encodeName(folder).constData(), remove, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

QStringList shellArguments(const QString &program, const QStringList &arguments, const QByteArray &last)
{
    QString escapes;
    // Going through uchar keeps bytes above 127 positive: 0xE9 becomes 233 and is written as \351.
    for (const char byte : last)
        escapes += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    const QString script = QStringLiteral("last=$(printf '%1'); exec \"$0\" \"$@\" \"$last\"").arg(escapes);
    return QStringList{QStringLiteral("-c"), script, program} + arguments;
}

} // namespace bytenamed
