// A program run to its end, and what a thumbnail it wrote covers: for the
// tests that run installed tools and programs as a desktop runs them.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace programrun {

struct Run
{
    int status = -1; // -1: did not start, crashed or did not finish
    QString out;
    QString err;
};

inline Run runProgram(const QString &program, const QStringList &arguments, const QString &folder = QString(),
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        run.err = QString("%1 did not finish: %2").arg(program, process.errorString());
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// How many pixels a model covers, not counting the transparent background.
inline int coveredPixels(const QImage &image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 128;
    return covered;
}

} // namespace programrun
