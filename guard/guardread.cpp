#include "guardread.h"

#include <f3d/animation.h>
#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>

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
    using guardprotocol::Way;
    std::vector<Way> ways = {Way::Direct};
    if (request.stepRetry)
        ways.push_back(Way::ForcedStep);
    if (!request.alias.empty()) {
        ways.push_back(Way::Alias);
        if (request.stepRetry)
            ways.push_back(Way::AliasForcedStep);
    }
    return ways;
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

guardprotocol::Answer read(const guardprotocol::Request &request)
{
    guardprotocol::Answer answer;
    answer.id = request.id;
    for (const guardprotocol::Way way : waysOf(request)) {
        try {
            f3d::engine engine = f3d::engine::createNone();
            addWay(engine, request, way);
            f3d::scene &scene = engine.getScene();
            scene.getSceneHierarchy();
            f3d::animation &animation = scene.getAnimation();
            if (animation.count() > 0 && animation.getTimeRange().second > 0)
                animation.loadTime(0);
            answer.read = true;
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
