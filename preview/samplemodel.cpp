// Writes the sample model that scripts/preview.sh shows when it is given no
// file: a small animated machine of coloured parts, in glTF.
// Usage: solidpane-sample OUTPUT.gltf

#include "sampleassembly.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: solidpane-sample OUTPUT.gltf" << Qt::endl;
        return 2;
    }
    const QString path = args.at(1);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || sampleassembly::write(path).isEmpty()) {
        QTextStream(stderr) << "solidpane-sample: could not write " << path << Qt::endl;
        return 1;
    }
    return 0;
}
