// The KDE thumbnail plugin: KIO's thumbnail worker (what Dolphin's previews
// ask through KIO::PreviewJob) loads it for the types of the desktop
// entries, and it hands back the image solidpane-thumbnailer draws. Written
// against KIO::ThumbnailCreator, which KDE Frameworks 5 has from 5.100 on and
// Frameworks 6 keeps.

#include "thumbnailprocess.h"

#include <KIO/ThumbnailCreator>
#include <KPluginFactory>

#include <QtGlobal>

namespace {

// Past the thumbnailer's own largest time limit: only a program that hangs
// for good is ended from here.
constexpr int backstopMs = 3700 * 1000;

} // namespace

class SolidpaneThumbnail : public KIO::ThumbnailCreator
{
    Q_OBJECT

public:
    SolidpaneThumbnail(QObject *parent, const QVariantList &args)
        : KIO::ThumbnailCreator(parent, args)
    {
    }

    KIO::ThumbnailResult create(const KIO::ThumbnailRequest &request) override
    {
        const QString file = request.url().toLocalFile();
        const QString program = thumbnailprocess::program(QStringLiteral(SOLIDPANE_THUMBNAILER_INSTALLED));
        if (file.isEmpty() || program.isEmpty()) {
            qWarning("solidpane thumbnail: %s", file.isEmpty() ? "not a local file" : "solidpane-thumbnailer not found");
            return KIO::ThumbnailResult::fail();
        }
        // In device pixels: the worker scales what it gets to the size asked for.
        const QSize size = request.targetSize() * qMax(1.0, request.devicePixelRatio());
        QString error;
        const QImage image =
            thumbnailprocess::thumbnailOf(program, file, qMax(size.width(), size.height()), backstopMs, &error);
        if (image.isNull()) {
            qWarning("solidpane thumbnail: %s", qPrintable(error));
            return KIO::ThumbnailResult::fail();
        }
        return KIO::ThumbnailResult::pass(image);
    }
};

K_PLUGIN_CLASS_WITH_JSON(SolidpaneThumbnail, "solidpanethumbnail.json")

#include "solidpanethumbnail.moc"
