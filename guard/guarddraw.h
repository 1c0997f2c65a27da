// The first frame of a file the guard has read: the 3D view draws in its own
// process what the guard only read, and a scene of many parts, or of many
// millions of triangles, can take more memory and time to draw than to read.
// The guard draws such a scene once on a windowless context of its own, under
// the same memory limit and within the request's time, before the view does.
// A scene of ordinary size is not drawn: its first frame is cheap.
#pragma once

#include "guardprotocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace f3d {
struct scene_info_t;
}

namespace guarddraw {

// Below both, the first frame takes less than reading did, at most half as
// much memory again, and under 2 s on a software renderer (10 M triangles in
// one mesh: read in 1.4 s, drawn in 1.9 s with 276 MiB more). Parts cost far
// more than triangles: 1,000 parts of 20,000 triangles read in 0.3 s and
// take 2.2 s and 345 MiB to draw.
constexpr std::int64_t cellsWorthDrawing = 20000000;
constexpr int actorsWorthDrawing = 1000;

// What the guard's drawing context itself takes (a software renderer's
// threads and code, 93 MiB here with four threads) is not the file's: the
// memory limit is raised by it, out of a reserve of this much.
constexpr std::uint64_t contextReserve = std::uint64_t(256) << 20;

// Whether the scene is large enough that its first frame is judged.
bool worthDrawing(const f3d::scene_info_t &info);

// The least the library's context takes to draw the scene, beyond what
// reading it took: about 12 bytes a triangle and 4 KiB a part on a software
// renderer, where it all lies in the process's own memory.
std::uint64_t leastDrawingBytes(const f3d::scene_info_t &info);

// Judges the first frame of the file that `request` names, read the way
// `way` says and holding what `info` says: the Read answer when drawing it
// stays within the limits (or it is not worth drawing), else the Refused
// answer with a drawing cause. `received` is when the request came. When
// the drawing takes too long, or runs out of memory inside the library, the
// refusal is written to `answers` from where that happens, and the process
// ends: a frame cannot be stopped halfway.
guardprotocol::Answer judge(const guardprotocol::Request &request, guardprotocol::Way way,
                            const f3d::scene_info_t &info, std::chrono::steady_clock::time_point received,
                            std::FILE *answers);

} // namespace guarddraw
