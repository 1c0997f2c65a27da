// libf3d alone, for the step figures: shows FILEs one after another as a
// quick-preview tool would with nothing but the library, a new context and
// engine for each (offscreen, WIDTHxHEIGHT, the plugin's display defaults),
// and prints the milliseconds from nothing to each first frame finished on
// the GPU, one line per file (-1: not shown). The first file readies the
// library's readers and is not printed.
// Usage: libf3d_sequence WIDTH HEIGHT LEAD FILE...

#include "benchsupport.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    const int width = args.value(1).toInt(), height = args.value(2).toInt();
    if (args.size() < 5 || width <= 0 || height <= 0) {
        fprintf(stderr, "usage: libf3d_sequence WIDTH HEIGHT LEAD FILE...\n");
        return 2;
    }
    benchsupport::silenceLog();
    benchsupport::libraryFirstFrameMs(args[3], width, height, benchsupport::displayDefaults());
    for (const QString &file : args.mid(4)) {
        printf("%.1f\n", benchsupport::libraryFirstFrameMs(file, width, height, benchsupport::displayDefaults()));
        fflush(stdout);
    }
    return 0;
}
