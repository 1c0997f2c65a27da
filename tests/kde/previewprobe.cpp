// kdepreviewprobe: thumbnails as Dolphin asks for them, through
// KIO::PreviewJob with the thumbnail plugins KIO enables by default, for the
// package test to run against the installed package (Qt 5, as KIO). Prints
// the plugins line, then one line per file:
//   FILE<TAB>ok<TAB>WIDTHxHEIGHT<TAB>COVERED       (pixels not transparent)
//   FILE<TAB>failed<TAB>MIME TYPE
//   kdepreviewprobe FILE...

#include <KFileItem>
#include <KIO/PreviewJob>

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList files = QApplication::arguments().mid(1);
    KFileItemList items;
    for (const QString &file : files)
        items << KFileItem(QUrl::fromLocalFile(file));
    QTextStream out(stdout);
    const QStringList plugins = KIO::PreviewJob::defaultPlugins();
    out << "plugins\t" << plugins.join(QLatin1Char(',')) << Qt::endl;

    QMap<QString, QString> lines;
    KIO::PreviewJob *job = KIO::filePreview(items, QSize(256, 256), &plugins);
    job->setIgnoreMaximumSize(true);
    job->setScaleType(KIO::PreviewJob::Scaled);
    QObject::connect(job, &KIO::PreviewJob::gotPreview, [&](const KFileItem &item, const QPixmap &preview) {
        const QImage image = preview.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                covered += qAlpha(image.pixel(x, y)) > 128;
        lines[item.localPath()] = QStringLiteral("ok\t%1x%2\t%3").arg(image.width()).arg(image.height()).arg(covered);
    });
    QObject::connect(job, &KIO::PreviewJob::failed, [&](const KFileItem &item) {
        lines[item.localPath()] = QStringLiteral("failed\t") + item.mimetype();
    });
    QObject::connect(job, &KJob::result, &app, &QApplication::quit);
    QTimer::singleShot(240000, &app, &QApplication::quit);
    app.exec();
    for (const QString &file : files)
        out << file << '\t' << lines.value(file, QStringLiteral("failed\tno answer")) << Qt::endl;
    return 0;
}
