#include "renderchild.h"

#include "externalfiles.h"
#include "headlessview.h"
#include "ownlimits.h"
#include "pointsprites.h"
#include "thumbnailmessages.h"
#include "thumbnailsettings.h"
#include "thumbnailsize.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace renderchild {

namespace {

using thumbnailmessages::refuse;

bool isStepSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("step") || suffix == QLatin1String("stp");
}

// The file as the 3D view reads it. The library opens any path by its bytes
// here, so no ASCII alias is offered.
guardprotocol::Request requestFor(const QString &file)
{
    guardprotocol::Request request;
    request.path = QFile::encodeName(file).toStdString();
    request.stepRetry = isStepSuffix(file);
    return request;
}

// Files it names beside itself are not there in a sandbox that shows only
// the file: a note for the reasons, empty when all are there.
QString missingNoteFor(const QString &file)
{
    const QStringList missing = externalfiles::unreadable(file);
    return missing.isEmpty() ? QString()
                             : QStringLiteral(" (the files it names beside itself cannot be read here: %1; a "
                                              "sandboxed thumbnailer, as GNOME's, sees only the file itself)")
                                   .arg(missing.join(QStringLiteral(", ")));
}

// The model drawn from a little farther than the 3D view's default view, to
// be framed with a margin; a model that still reaches the edge (an animated
// one whose start pose leaves the frame) is drawn from farther again. False,
// with the reason, when the library renders nothing.
bool renderWhole(HeadlessView &view, int side, QImage *rendered, QRect *bounds, QString *error)
{
    double zoom = 0.8;
    for (int attempt = 0; attempt < 3; ++attempt, zoom *= 0.6) {
        *rendered = view.render(side, zoom, error);
        if (rendered->isNull())
            return false;
        *bounds = thumbnailsize::drawnBounds(*rendered);
        if (!thumbnailsize::touchesEdge(*bounds, rendered->size()))
            break;
    }
    return true;
}

// A cloud is drawn again with points sized for its spread in the thumbnail
// (pointsprites.h). The points as first drawn are still a thumbnail when
// that fails.
void drawCloudToScale(HeadlessView &view, const ThumbnailArgs &args, const thumbnailsize::Plan &plan,
                      QImage *rendered, QRect *bounds)
{
    const HeadlessView::Counts counts = view.counts();
    if (!pointsprites::drawToScale(counts.points, counts.cells, *rendered, *bounds))
        return;
    const double diameter = pointsprites::diameter(plan.outputSide, counts.points, *bounds);
    QImage redrawn;
    QRect redrawnBounds;
    QString error;
    if (!view.drawPointsOfSize(diameter * plan.renderSide / plan.outputSide, &error)
        || !renderWhole(view, plan.renderSide, &redrawn, &redrawnBounds, &error)) {
        thumbnailmessages::say(QStringLiteral("%1: points not drawn to scale: %2").arg(args.input, error));
        return;
    }
    *rendered = redrawn;
    *bounds = redrawnBounds;
    if (args.verbose)
        thumbnailmessages::say(QStringLiteral("%1: %2 points drawn %3 pixels across")
                                   .arg(args.input)
                                   .arg(counts.points)
                                   .arg(diameter));
}

} // namespace

int run(const ThumbnailArgs &args)
{
    const thumbnailsettings::Settings settings =
        thumbnailsettings::readFor(args.pluginFolder, QFileInfo(args.renderInto).absolutePath());
    if (!ownlimits::limitMemory(settings.memoryLimitMiB)) {
        thumbnailmessages::say(
            QStringLiteral("the memory limit of %1 MiB could not be set").arg(settings.memoryLimitMiB));
        return 1;
    }

    HeadlessView view;
    QString error;
    if (!view.create(settings.upDirection, &error)) {
        thumbnailmessages::say(QStringLiteral("cannot render without a display: %1 (Mesa's EGL, the Debian "
                                              "package libegl-mesa0, renders without one)")
                                   .arg(error));
        return 1;
    }
    const QString file = QFileInfo(args.input).absoluteFilePath();
    const QString missingNote = missingNoteFor(file);
    if (!view.addFirstWay(requestFor(file), &error)) {
        if (args.verbose)
            thumbnailmessages::say(QStringLiteral("%1: the library's reason: %2").arg(args.input, error));
        refuse(args.input, LoadRefusal{LoadRefusal::Cause::LibraryError, QString(), 0}.userText() + missingNote);
        return 1;
    }
    if (!missingNote.isEmpty())
        thumbnailmessages::say(QStringLiteral("%1: drawn without what it names beside itself%2").arg(args.input, missingNote));

    const thumbnailsize::Plan plan = thumbnailsize::plan(args.size);
    QImage rendered;
    QRect bounds;
    if (!renderWhole(view, plan.renderSide, &rendered, &bounds, &error)) {
        refuse(args.input, QStringLiteral("the 3D library could not draw it: %1").arg(error));
        return 1;
    }
    drawCloudToScale(view, args, plan, &rendered, &bounds);
    // A file manager stores whatever image it gets, and shows a blank square
    // for good; without one its icon for the type stays.
    if (bounds.isNull()) {
        refuse(args.input, QStringLiteral("nothing to draw: the file reads, but no part of it is visible%1")
                               .arg(missingNote));
        return 1;
    }
    const QImage thumbnail = thumbnailsize::fit(thumbnailsize::framed(rendered, bounds, plan.outputSide), plan.outputSide);
    QSaveFile out(args.renderInto);
    if (!out.open(QIODevice::WriteOnly) || !thumbnail.save(&out, "PNG") || !out.commit()) {
        thumbnailmessages::say(QStringLiteral("cannot write %1: %2").arg(args.renderInto, out.errorString()));
        return 1;
    }
    return 0;
}

} // namespace renderchild
