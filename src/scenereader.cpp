/*
 * The check runs on a temporary engine, so the options set for it never reach the engine that add
 * is given.
 */
#include "scenereader.h"

#include "f3dlib.h"

#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>

SceneReader::~SceneReader() = default;

bool SceneReader::supports(const QString &loadPath, const CheckOptions &options)
{
    f3dlib::ensurePluginsLoaded();
    f3d::engine probe = f3d::engine::createNone();
    f3d::options &probeOptions = probe.getOptions();
    // An unset option keeps the new engine's default; the answer holds for add only if that engine
    // has matching options.
    if (options.forceReader)
        probeOptions.setAsString("scene.force_reader", *options.forceReader);
    if (options.skipContentCheck)
        probeOptions.setAsString("scene.skip_content_check", *options.skipContentCheck);
    return f3dlib::isSupported(probe.getScene().supports(f3dlib::toFsPath(loadPath)));
}

void SceneReader::add(f3d::engine &engine, const QString &loadPath)
{
    engine.getScene().add(f3dlib::toFsPath(loadPath));
}
