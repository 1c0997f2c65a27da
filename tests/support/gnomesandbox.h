// A thumbnailer run as GNOME's thumbnail factory runs it: under bubblewrap,
// seeing only /usr, the linker cache, /etc/alternatives, the font cache, a
// private /tmp and the one input file, with an unpacked package's usr/ tree
// laid over the system's /usr as if the package were installed.
#pragma once

#include <QString>
#include <QStringList>

namespace gnomesandbox {

// Where the factory puts the input and output inside the sandbox; the input
// keeps the file's own suffix.
QString sandboxInput(const QString &suffix);
QString sandboxOutput();

// bwrap's arguments that make the sandbox's /usr the system's with
// `packageUsr` (an unpacked package's usr/) laid over it. Built in
// `treeFolder`: where both hold a folder, a folder of links to the system's
// entries (the system's /usr is bound at /run/host/usr), with the package's
// entries bound over placeholders. A few mounts, where binding each entry of
// /usr/bin and /usr/share/doc would take bwrap seconds. Empty when the tree
// cannot be made.
QStringList mergedUsr(const QString &packageUsr, const QString &treeFolder);

// bwrap's arguments for /bin, /lib, /lib64 and /sbin: links into /usr where
// the system has them so (a merged /usr), else the system's folders.
QStringList topLevelFolders();

// bwrap's arguments up to the thumbnailer's command line, in the factory's
// order, with `usr` (from mergedUsr) in place of its bound /usr,
// `outputFolder` bound at /tmp and `input` bound read-only at
// sandboxInput(). The factory's seccomp filter is left out (it needs a file
// descriptor of compiled filter rules; it only forbids system calls that a
// thumbnailer has no use for).
QStringList arguments(const QStringList &usr, const QString &outputFolder, const QString &input);

// What the factory removes itself after a run: the mount point of the input
// that bwrap made in the output folder.
QString inputMountPoint(const QString &outputFolder, const QString &input);

} // namespace gnomesandbox
