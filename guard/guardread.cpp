#include "guardread.h"

#include <f3d/animation.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/types.h>

#include <exception>

namespace guardread {

std::filesystem::path libraryPath(const std::string &bytes)
{
#ifdef _WIN32
    return std::filesystem::u8path(bytes);
#else
    return std::filesystem::path(bytes);
#endif
}

std::vector<guardprotocol::Way> waysOf(const guardprotocol::Request &request)
{
    return guardprotocol::waysFor(request.stepRetry, !request.alias.empty());
}

namespace {

void setReadingOptions(f3d::options &options, const guardprotocol::Request &request)
{
    if (request.skipContentCheck)
        options.setAsString("scene.skip_content_check", *request.skipContentCheck);
    if (request.forceReader)
        options.setAsString("scene.force_reader", *request.forceReader);
}

} // namespace

guardprotocol::Answer check(const guardprotocol::Request &request)
{
    using guardprotocol::Answer;
    Answer answer;
    answer.id = request.id;
    try {
        f3d::engine engine = f3d::engine::createNone();
        setReadingOptions(engine.getOptions(), request);
        // 0: a reader takes it; 1: no reader for the extension; 2: none for the content.
        int availability = static_cast<int>(engine.getScene().supports(libraryPath(request.path)));
        answer.way = guardprotocol::Way::Direct;
        if (availability != 0 && !request.alias.empty()) {
            availability = static_cast<int>(engine.getScene().supports(libraryPath(request.alias)));
            answer.way = guardprotocol::Way::Alias;
        }
        if (availability == 0) {
            answer.kind = Answer::Kind::Checked;
            return answer;
        }
        answer.cause = availability == 1 ? Answer::Cause::UnsupportedExtension : Answer::Cause::UnsupportedContent;
        answer.reason = availability == 1 ? "no reader for the extension" : "no reader recognises the content";
    } catch (const std::exception &e) {
        // The check itself failed: the read that follows judges the file.
        answer.kind = Answer::Kind::Checked;
        answer.way = guardprotocol::Way::Direct;
        answer.reason = e.what();
    } catch (...) {
        answer.kind = Answer::Kind::Checked;
        answer.way = guardprotocol::Way::Direct;
    }
    return answer;
}

void loadPlugins()
{
    f3d::engine::autoloadPlugins();
}

void addWay(f3d::engine &engine, const guardprotocol::Request &request, guardprotocol::Way way)
{
    f3d::options &options = engine.getOptions();
    // All animations, as the 3D view starts them.
    options.setAsString("scene.animation.indices", "-1");
    if (request.skipContentCheck)
        options.setAsString("scene.skip_content_check", *request.skipContentCheck);
    if (guardprotocol::forcesStep(way))
        options.setAsString("scene.force_reader", guardprotocol::stepReader);
    else if (request.forceReader)
        options.setAsString("scene.force_reader", *request.forceReader);
    else
        options.removeValue("scene.force_reader");
    engine.getScene().add(libraryPath(guardprotocol::usesAlias(way) ? request.alias : request.path));
}

guardprotocol::Answer read(const guardprotocol::Request &request, f3d::scene_info_t *info)
{
    guardprotocol::Answer answer;
    answer.id = request.id;
    answer.kind = guardprotocol::Answer::Kind::Refused;
    for (const guardprotocol::Way way : waysOf(request)) {
        try {
            f3d::engine engine = f3d::engine::createNone();
            addWay(engine, request, way);
            f3d::scene &scene = engine.getScene();
            scene.getSceneHierarchy();
            f3d::animation &animation = scene.getAnimation();
            if (animation.count() > 0 && animation.getTimeRange().second > 0)
                animation.loadTime(0);
            if (info)
                *info = scene.getSceneInfo();
            answer.kind = guardprotocol::Answer::Kind::Read;
            answer.way = way;
            answer.reason.clear();
            return answer;
        } catch (const std::exception &e) {
            answer.reason = e.what();
        } catch (...) {
            answer.reason = "unknown error";
        }
    }
    return answer;
}

} // namespace guardread
