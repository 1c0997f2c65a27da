// Reads a file into a windowless engine the way the 3D view adds it, trying the
// ways a request allows in their order. Shared by the guard and the thumbnailer.
#pragma once

#include "guardprotocol.h"

#include <filesystem>
#include <string>
#include <vector>

namespace f3d {
class engine;
struct scene_info_t;
}

namespace guardread {

// The library's path for the bytes of a request's path.
std::filesystem::path libraryPath(const std::string &bytes);

// The ways a request allows, in the order they are tried.
std::vector<guardprotocol::Way> waysOf(const guardprotocol::Request &request);

// The library's check of whether some reader takes the file (and, when the
// path is refused, its alias), without adding it: a Checked answer naming
// the path that passed, or the refusal with its cause. Reads as much of the
// file as the readers' checks do.
guardprotocol::Answer check(const guardprotocol::Request &request);

// Loads the library's reader plugins; call once before reading.
void loadPlugins();

// Sets the options that decide how `engine` reads, then adds the file the way
// `way` says. Throws what the library throws.
void addWay(f3d::engine &engine, const guardprotocol::Request &request, guardprotocol::Way way);

// Reads the file on a fresh windowless engine for each way in turn, and walks
// what the 3D view asks of a freshly added scene (its node tree and animation
// time), so that a reader fault shows here. The first way that works is the
// answer, with what the scene holds in `info` when given; otherwise the last
// refusal.
guardprotocol::Answer read(const guardprotocol::Request &request, f3d::scene_info_t *info = nullptr);

} // namespace guardread
