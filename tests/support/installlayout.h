// The files an install puts below its prefix (`/usr` in the package), for the
// tests of the install and of the Debian package.
#pragma once

namespace installlayout {

struct File
{
    const char *what;
    const char *path; // below the prefix
    bool executable;
};

inline const File files[] = {
    {"preview host", "bin/solidpane-preview", true},
    {"thumbnailer", "bin/solidpane-thumbnailer", true},
    {"plugin file", "lib/solidpane/libsolidpane.so", false},
    {"guard", "lib/solidpane/solidpane-guard", true},
    {"libf3d", "lib/solidpane/libf3d.so", false},
    {"desktop entry", "share/applications/solidpane-preview.desktop", false},
    {"thumbnailer entry", "share/thumbnailers/solidpane.thumbnailer", false},
    {"MIME package", "share/mime/packages/solidpane.xml", false},
    {"icon", "share/icons/hicolor/scalable/apps/solidpane.svg", false},
};

} // namespace installlayout
