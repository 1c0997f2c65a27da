#include "bytenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bytenames {

namespace {

#ifndef Q_OS_WIN

// A file name's longest form (NAME_MAX on Linux).
constexpr qsizetype nameMax = 255;

// The name of a link: readable() of its target's name, cut inside its stem
// when the replacement characters make it longer than a name may be; the
// suffix stays, as the plugin and the library choose the reader by it.
QString linkName(const QByteArray &name)
{
    const QString text = readable(name);
    if (QFile::encodeName(text).size() <= nameMax)
        return text;
    const QString cut = QStringLiteral("\u2026");
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 && text.size() - dot <= 16 ? text.mid(dot) : QString();
    QString stem = text.left(text.size() - suffix.size());
    while (!stem.isEmpty() && QFile::encodeName(stem + cut + suffix).size() > nameMax)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + cut + suffix;
}

// The private folder and its links, one per target: "N/NAME" links to the
// target's bytes. The folder (mode 0700, as QTemporaryDir makes it) is
// removed when the process ends; removing it removes links, never what
// they point to. Folders are listed on a thread of their own: one lock.
class Links
{
public:
    static Links &instance()
    {
        static Links links;
        return links;
    }

    QString linkTo(const QByteArray &target, const QByteArray &name)
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto known = m_links.constFind(target); known != m_links.cend())
            return *known;
        if (!m_dir) {
            auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/solidpane-preview-XXXXXX"));
            if (!dir->isValid())
                return QString();
            m_root = dir->path();
            m_dir = std::move(dir);
        }
        // A folder of its own for each link: two targets may have one name.
        const QString holder = m_root + QLatin1Char('/') + QString::number(m_links.size());
        const QString link = holder + QLatin1Char('/') + linkName(name);
        if (::mkdir(QFile::encodeName(holder).constData(), 0700) != 0)
            return QString();
        if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
            ::rmdir(QFile::encodeName(holder).constData());
            return QString();
        }
        m_links.insert(target, link);
        m_targets.insert(link, target);
        return link;
    }

    // The bytes `path` stands for when it lies below one of the links.
    std::optional<QByteArray> resolve(const QString &path) const
    {
        const QMutexLocker lock(&m_mutex);
        if (m_root.isEmpty() || !path.startsWith(m_root + QLatin1Char('/')))
            return std::nullopt;
        const qsizetype holderEnd = path.indexOf(QLatin1Char('/'), m_root.size() + 1);
        if (holderEnd < 0)
            return std::nullopt;
        qsizetype linkEnd = path.indexOf(QLatin1Char('/'), holderEnd + 1);
        if (linkEnd < 0)
            linkEnd = path.size();
        const auto target = m_targets.constFind(path.left(linkEnd));
        if (target == m_targets.cend())
            return std::nullopt;
        return *target + QFile::encodeName(path.mid(linkEnd));
    }

    QString root() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_root;
    }

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QHash<QByteArray, QString> m_links;   // target -> link
    QHash<QString, QByteArray> m_targets; // link -> target
};

// `path` from the root, without empty and "." parts, each ".." taking the
// part before it away, as Qt cleans the paths it makes absolute.
QByteArray absolute(const QByteArray &path)
{
    QByteArray full = path;
    if (!path.startsWith('/')) {
        char *current = ::getcwd(nullptr, 0);
        full = QByteArray(current ? current : "") + '/' + path;
        ::free(current);
    }
    QList<QByteArray> parts;
    for (const QByteArray &part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

#endif

} // namespace

QString readable(const QByteArray &name)
{
    return QFile::decodeName(name);
}

bool survives(const QByteArray &path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

#ifdef Q_OS_WIN

QString openable(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QByteArray bytesOf(const QString &path)
{
    return path.toUtf8();
}

QString shown(const QString &path)
{
    return path;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString localFile(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QStringList files(const QString &folder, const std::function<bool(const QString &name)> &wanted)
{
    QStringList found;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Readable))
        if (wanted(entry.fileName()))
            found << entry.absoluteFilePath();
    return found;
}

QString linkFolder()
{
    return QString();
}

#else

QString openable(const QByteArray &path)
{
    if (path.isEmpty())
        return QString();
    const QByteArray full = absolute(path);
    if (survives(full))
        return QFile::decodeName(path);
    // A part that survives survives below the link too: the link goes to the
    // last part that does not, and the rest follows it as text.
    const QList<QByteArray> parts = full.split('/');
    qsizetype last = parts.size() - 1;
    while (last > 0 && survives(parts[last]))
        --last;
    QString link = Links::instance().linkTo(parts.mid(0, last + 1).join('/'), parts[last]);
    if (link.isEmpty())
        return QString();
    for (qsizetype i = last + 1; i < parts.size(); ++i)
        link += QLatin1Char('/') + QFile::decodeName(parts[i]);
    return link;
}

QByteArray bytesOf(const QString &path)
{
    if (const std::optional<QByteArray> target = Links::instance().resolve(path))
        return *target;
    return QFile::encodeName(path);
}

QString shown(const QString &path)
{
    return readable(bytesOf(path));
}

QString folderOf(const QString &path)
{
    const QByteArray file = absolute(bytesOf(path));
    const qsizetype slash = file.lastIndexOf('/');
    return openable(slash > 0 ? file.left(slash) : QByteArray("/"));
}

QString localFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    // The encoded path keeps the bytes that are not UTF-8 (as %FF); the
    // decoded one has lost them.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return openable(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QStringList files(const QString &folder, const std::function<bool(const QString &name)> &wanted)
{
    QStringList found;
    const QByteArray folderBytes = absolute(bytesOf(folder));
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return found;
    const int fd = ::dirfd(dir);
    const QByteArray prefix = folderBytes.endsWith('/') ? folderBytes : folderBytes + '/';
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Hidden files, "." and ".." stay out.
        if (name.startsWith('.'))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)
            || ::faccessat(fd, entry->d_name, R_OK, 0) != 0)
            continue;
        if (!wanted(readable(name)))
            continue;
        const QString path = openable(prefix + name);
        if (!path.isEmpty())
            found << path;
    }
    ::closedir(dir);
    return found;
}

QString linkFolder()
{
    return Links::instance().root();
}

#endif

} // namespace bytenames
