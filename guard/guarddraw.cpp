#include "guarddraw.h"

#include "guardread.h"
#include "platform/platform.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/scene.h>
#include <f3d/types.h>
#include <f3d/window.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace guarddraw {

namespace {

using Clock = std::chrono::steady_clock;

// About the size of a preview pane; the frame's pixels cost little beside
// the scene's geometry.
constexpr int frameWidth = 1024;
constexpr int frameHeight = 768;
// A software renderer starts a thread per processor, and each one's stack
// counts against the data limit (16 MiB a thread here); four draw as fast
// as fifteen.
constexpr unsigned rendererThreads = 4;
// A crash while drawing with less than this left under the limit is taken
// for an allocation the library did not check.
constexpr std::uint64_t lowHeadroomBytes = std::uint64_t(48) << 20;
// How often the headroom is looked at while drawing.
constexpr std::chrono::milliseconds headroomPeriod(20);

// Whoever ends a drawing first answers for it: the frame finished, the clock,
// or the memory. The two answers that come from elsewhere are made before the
// drawing starts: when they are needed, no memory may be left to make them.
enum State { Idle, Drawing, Answered };
std::atomic<int> state{Idle};
std::FILE *answerFile = nullptr;
std::string memoryLine;
std::string timeLine;
std::atomic<std::uint64_t> headroom{UINT64_MAX};

bool claim()
{
    int expected = Drawing;
    return state.compare_exchange_strong(expected, Answered);
}

[[noreturn]] void waitForTheEnd()
{
    // Another thread has answered and ends the process.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void answerAndEnd(const std::string &line, int status)
{
#ifdef _WIN32
    _write(_fileno(answerFile), line.data(), unsigned(line.size()));
#else
    const ssize_t written = ::write(fileno(answerFile), line.data(), line.size());
    static_cast<void>(written);
#endif
    std::_Exit(status);
}

void outOfMemory()
{
    if (!claim())
        waitForTheEnd();
    answerAndEnd(memoryLine, guardprotocol::memoryExitCode);
}

#ifndef _WIN32
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

void crashed(int signal)
{
    if (headroom.load() < lowHeadroomBytes && claim())
        answerAndEnd(memoryLine, guardprotocol::memoryExitCode);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

// Watches one drawing at a time: samples the headroom, and answers for the
// drawing when its deadline passes.
class Watch
{
public:
    void arm(Clock::time_point deadline)
    {
        ensureThread();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = deadline;
        m_armed = true;
        m_wake.notify_one();
    }

    void disarm()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
    }

private:
    void ensureThread()
    {
        if (!m_started) {
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            if (Clock::now() >= m_deadline) {
                m_armed = false;
                if (claim())
                    answerAndEnd(timeLine, 0);
                continue;
            }
            lock.unlock();
            // A look that fails (no memory left to open the file) keeps the last one.
            const std::uint64_t left = platform::ownMemoryHeadroom();
            if (left != UINT64_MAX)
                headroom = left;
            lock.lock();
            m_wake.wait_until(lock, std::min(m_deadline, Clock::now() + headroomPeriod));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_deadline;
    bool m_armed = false;
    bool m_started = false;
};

// Neither is ever destroyed: the watch's thread waits on it to the end, and
// a context is not worth taking down as the process ends.
Watch &watch = *new Watch;

// The guard's own windowless context, made at its first drawing and kept.
std::unique_ptr<f3d::engine> &engineSlot()
{
    static auto *engine = new std::unique_ptr<f3d::engine>;
    return *engine;
}

// The context to draw on; null when this system offers none: the scene's
// size alone decides then.
f3d::engine *drawingEngine()
{
    static bool tried = false;
    std::unique_ptr<f3d::engine> &engine = engineSlot();
    if (tried)
        return engine.get();
    tried = true;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::string threads = std::to_string(std::min(rendererThreads, processors));
#ifdef _WIN32
    if (!std::getenv("LP_NUM_THREADS"))
        _putenv_s("LP_NUM_THREADS", threads.c_str());
#else
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
#endif
    const std::uint64_t before = platform::ownMemoryHeadroom();
    try {
        engine = std::make_unique<f3d::engine>(f3d::engine::createEGL());
        engine->getWindow().setSize(frameWidth, frameHeight);
    } catch (...) {
        engine.reset();
    }
    const std::uint64_t after = platform::ownMemoryHeadroom();
    if (engine && before != UINT64_MAX && after < before)
        platform::raiseOwnMemoryLimit(before - after);
    return engine.get();
}

guardprotocol::Answer refusal(const guardprotocol::Request &request, guardprotocol::Answer::Cause cause,
                              std::string reason)
{
    guardprotocol::Answer answer;
    answer.id = request.id;
    answer.kind = guardprotocol::Answer::Kind::Refused;
    answer.cause = cause;
    answer.reason = std::move(reason);
    return answer;
}

std::string mib(std::uint64_t bytes)
{
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// The refusal when even the least the drawing takes is more than is left.
std::optional<guardprotocol::Answer> beyondHeadroom(const guardprotocol::Request &request,
                                                    const f3d::scene_info_t &info)
{
    const std::uint64_t least = leastDrawingBytes(info);
    const std::uint64_t left = platform::ownMemoryHeadroom();
    if (least <= left)
        return std::nullopt;
    return refusal(request, guardprotocol::Answer::Cause::DrawingMemory,
                   "drawing the first frame takes at least " + mib(least) + ", " + mib(left) + " are left");
}

// How long before the request's time limit the guard gives up drawing, so
// that its answer reaches the client before the client's own limit strikes.
std::chrono::milliseconds answerMargin(std::uint32_t timeLimitMs)
{
    return std::chrono::milliseconds(std::min<std::uint32_t>(500, timeLimitMs / 10));
}

// Sets the handlers of a drawing, and back.
class DrawingHandlers
{
public:
    DrawingHandlers() : m_newHandler(std::set_new_handler(&outOfMemory))
    {
#ifndef _WIN32
        struct sigaction action {};
        action.sa_handler = &crashed;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(crashSignals); ++i)
            sigaction(crashSignals[i], &action, &m_previous[i]);
#endif
    }
    ~DrawingHandlers()
    {
#ifndef _WIN32
        for (std::size_t i = 0; i < std::size(crashSignals); ++i)
            sigaction(crashSignals[i], &m_previous[i], nullptr);
#endif
        std::set_new_handler(m_newHandler);
    }
    DrawingHandlers(const DrawingHandlers &) = delete;
    DrawingHandlers &operator=(const DrawingHandlers &) = delete;

private:
    std::new_handler m_newHandler;
#ifndef _WIN32
    struct sigaction m_previous[std::size(crashSignals)] {};
#endif
};

} // namespace

bool worthDrawing(const f3d::scene_info_t &info)
{
    return info.numberOfCells >= cellsWorthDrawing || info.numberOfActors >= actorsWorthDrawing;
}

std::uint64_t leastDrawingBytes(const f3d::scene_info_t &info)
{
    return std::uint64_t(std::max<std::int64_t>(0, info.numberOfCells)) * 12
        + std::uint64_t(std::max(0, info.numberOfActors)) * 4096;
}

guardprotocol::Answer judge(const guardprotocol::Request &request, guardprotocol::Way way,
                            const f3d::scene_info_t &info, std::chrono::steady_clock::time_point received,
                            std::FILE *answers)
{
    guardprotocol::Answer read;
    read.id = request.id;
    read.kind = guardprotocol::Answer::Kind::Read;
    read.way = way;
    if (!worthDrawing(info))
        return read;

#ifdef __GLIBC__
    // What the read took goes back before the scene is added again.
    malloc_trim(0);
#endif
    const std::string limit = std::to_string(request.timeLimitMs) + " ms";
    memoryLine = guardprotocol::encode(
        refusal(request, guardprotocol::Answer::Cause::DrawingMemory, "out of memory while drawing the first frame"));
    timeLine = guardprotocol::encode(refusal(request, guardprotocol::Answer::Cause::DrawingTime,
                                             "the first frame took longer than the request's " + limit));
    answerFile = answers;
    headroom = UINT64_MAX;
    state = Drawing;

    std::optional<guardprotocol::Answer> answer;
    {
        const DrawingHandlers handlers;
        watch.arm(request.timeLimitMs > 0 ? received + std::chrono::milliseconds(request.timeLimitMs)
                                                - answerMargin(request.timeLimitMs)
                                          : Clock::time_point::max());
        f3d::engine *engine = drawingEngine();
        try {
            if (engine)
                guardread::addWay(*engine, request, way);
            // Read on the drawing context, the scene's memory is counted as the view's will be.
            answer = beyondHeadroom(request, info);
            if (engine && !answer) {
                f3d::window &window = engine->getWindow();
                window.getCamera().resetToBounds();
                window.render();
            }
        } catch (const std::exception &e) {
            answer = refusal(request, guardprotocol::Answer::Cause::Library,
                             std::string("drawing the first frame failed: ") + e.what());
        } catch (...) {
            answer = refusal(request, guardprotocol::Answer::Cause::Library, "drawing the first frame failed");
        }
        watch.disarm();
        int expected = Drawing;
        if (!state.compare_exchange_strong(expected, Idle))
            waitForTheEnd();
        if (engine) {
            try {
                engine->getScene().clear();
            } catch (...) {
                // A scene that would not go would be drawn again with the next one.
                engineSlot().reset();
            }
        }
    }
    return answer.value_or(read);
}

} // namespace guarddraw
