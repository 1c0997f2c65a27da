#include "animationmath.h"

#include <algorithm>
#include <cmath>

namespace animationmath {

TickResult advance(double time, double step, double duration, bool loop, bool reverse)
{
    TickResult result;
    if (reverse) {
        result.time = time - step;
        if (loop) {
            if (result.time < 0)
                result.time = duration - std::fmod(-result.time, duration);
        } else if (result.time <= 0) {
            result.time = 0;
            result.stopped = true;
        }
    } else {
        result.time = time + step;
        if (loop) {
            result.time = std::fmod(result.time, duration);
        } else if (result.time >= duration) {
            result.time = duration;
            result.stopped = true;
        }
    }
    return result;
}

double keyFrameTolerance(double duration)
{
    return std::max(std::min(duration * 0.00001, 0.0001), 0.000000001);
}

double clampTime(double time, double duration)
{
    if (std::isnan(time))
        return 0;
    return std::clamp(time, 0.0, std::max(duration, 0.0));
}

double keyFrameTarget(std::vector<double> keyTimes, double time, double duration, int direction, bool loop)
{
    const double epsilon = keyFrameTolerance(duration);
    keyTimes.erase(std::remove_if(keyTimes.begin(), keyTimes.end(), [](double k) { return !std::isfinite(k); }),
                   keyTimes.end());
    for (double &k : keyTimes)
        k = clampTime(k, duration);
    std::sort(keyTimes.begin(), keyTimes.end());

    if (!keyTimes.empty()) {
        if (direction > 0) {
            const auto next = std::find_if(keyTimes.begin(), keyTimes.end(),
                                           [&](double k) { return k > time + epsilon; });
            if (next != keyTimes.end())
                return *next;
            return loop ? keyTimes.front() : keyTimes.back();
        }
        const auto previous = std::find_if(keyTimes.rbegin(), keyTimes.rend(),
                                           [&](double k) { return k < time - epsilon; });
        if (previous != keyTimes.rend())
            return *previous;
        return loop ? keyTimes.back() : keyTimes.front();
    }

    if (loop && direction > 0 && time >= duration - epsilon)
        return 0;
    if (loop && direction < 0 && time <= epsilon)
        return duration;
    return clampTime(time + direction * std::max(duration / 20, 0.05), duration);
}

} // namespace animationmath
