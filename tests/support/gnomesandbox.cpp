#include "gnomesandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gnomesandbox {

namespace {

const QString hostUsr = QStringLiteral("/run/host/usr");

// Fills `tree` (the sandbox's `destination`) with the entries of the system's
// folder `host` as links into hostUsr, and those of `package` as placeholders
// that `binds` mounts the package's entries on; folders both hold are merged
// the same way.
bool merge(const QString &host, const QString &package, const QString &tree, const QString &destination,
           QStringList &binds)
{
    if (!QDir().mkpath(tree))
        return false;
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList names = QDir(host).entryList(all) + QDir(package).entryList(all);
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        const QFileInfo fromHost(QDir(host).filePath(name));
        const QFileInfo fromPackage(QDir(package).filePath(name));
        const QString inTree = QDir(tree).filePath(name);
        const QString target = destination + "/" + name;
        const bool hostFolder = fromHost.isDir() && !fromHost.isSymLink();
        if (!fromPackage.exists() && !fromPackage.isSymLink()) {
            // A link of the system's points where it did (resolved: inside
            // the sandbox that is the merged /usr); anything else into the
            // bound system /usr.
            const QString linkTo = fromHost.isSymLink() ? fromHost.symLinkTarget() : hostUsr + target.mid(4);
            if (!QFile::link(linkTo, inTree))
                return false;
        } else if (fromPackage.isDir() && !fromPackage.isSymLink() && hostFolder) {
            if (!merge(fromHost.filePath(), fromPackage.filePath(), inTree, target, binds))
                return false;
        } else {
            const bool made = fromPackage.isDir() ? QDir().mkpath(inTree) : QFile(inTree).open(QIODevice::WriteOnly);
            if (!made)
                return false;
            binds << "--ro-bind" << fromPackage.filePath() << target;
        }
    }
    return true;
}

} // namespace

QString sandboxInput(const QString &suffix)
{
    return "/tmp/gnome-desktop-file-to-thumbnail." + suffix;
}

QString sandboxOutput()
{
    return QStringLiteral("/tmp/gnome-desktop-thumbnailer.png");
}

QStringList mergedUsr(const QString &packageUsr, const QString &treeFolder)
{
    QStringList binds;
    if (!merge("/usr", packageUsr, treeFolder, "/usr", binds))
        return {};
    return QStringList{"--ro-bind", "/usr", hostUsr, "--ro-bind", treeFolder, "/usr"} + binds;
}

QStringList topLevelFolders()
{
    QStringList out;
    // These may be links into /usr (a merged-/usr system) or folders.
    for (const char *name : {"bin", "lib64", "lib", "sbin"}) {
        const QString folder = "/" + QString::fromLatin1(name);
        const QFileInfo top(folder);
        if (!top.exists())
            continue;
        if (top.isSymLink())
            out << "--symlink" << "/usr/" + folder << folder;
        else
            out << "--ro-bind" << folder << folder;
    }
    return out;
}

QStringList arguments(const QStringList &usr, const QString &outputFolder, const QString &input)
{
    QStringList out = usr;
    out << "--ro-bind-try" << "/etc/ld.so.cache" << "/etc/ld.so.cache";
    out << topLevelFolders();
    out << "--ro-bind-try" << "/var/cache/fontconfig" << "/var/cache/fontconfig"
        << "--ro-bind-try" << "/etc/alternatives" << "/etc/alternatives"
        << "--proc" << "/proc" << "--dev" << "/dev" << "--chdir" << "/"
        << "--setenv" << "GIO_USE_VFS" << "local" << "--unshare-all" << "--die-with-parent"
        << "--bind" << outputFolder << "/tmp"
        << "--ro-bind" << input << sandboxInput(QFileInfo(input).suffix());
    return out;
}

QString inputMountPoint(const QString &outputFolder, const QString &input)
{
    return QDir(outputFolder).filePath(QFileInfo(sandboxInput(QFileInfo(input).suffix())).fileName());
}

} // namespace gnomesandbox
