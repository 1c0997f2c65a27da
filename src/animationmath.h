// Time arithmetic of animation playback: one timer tick, and the target of a
// key-frame step. Plain functions, so the numbers can be checked without an engine.
#pragma once

#include <vector>

namespace animationmath {

struct TickResult
{
    double time = 0;
    bool stopped = false; // reached an end without looping
};

// Advances `time` by `step` seconds (already scaled by the speed) within 0..duration,
// backwards when `reverse`, wrapping around when `loop`.
TickResult advance(double time, double step, double duration, bool loop, bool reverse);

// How close two times must be to count as the same key frame.
double keyFrameTolerance(double duration);

// The time a step to the next (direction > 0) or previous (direction < 0) key
// frame lands on. Key times that are not finite are dropped, the rest clamped
// into 0..duration. Without key times the step is a twentieth of the duration
// (at least 0.05 s); looping wraps at the ends.
double keyFrameTarget(std::vector<double> keyTimes, double time, double duration, int direction, bool loop);

// `time` clamped to 0..duration; not a number becomes 0.
double clampTime(double time, double duration);

} // namespace animationmath
