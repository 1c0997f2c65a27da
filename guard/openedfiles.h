// The files a reader opens besides the one it was asked to read: a glTF's
// buffers and textures, an OBJ's materials. The guard records them while it
// reads, so that its verdict names every file the read depended on and the
// plugin can see when one of them changed afterwards. A named entry that is
// not a regular file (a FIFO, a device, a socket) is never opened: a FIFO
// blocks its reader for good and a device never ends.
// The record comes from the guard program's own open functions, which stand in
// front of the C library's for every library it loads (Linux with glibc).
#pragma once

#include "guardprotocol.h"

#include <optional>
#include <string>
#include <vector>

namespace openedfiles {

// Whether this build records opens; false where the program cannot stand in
// front of the C library.
bool available();

// Called when the reader opens an entry that is not a regular file, with its
// path; the read ends there, as the reader may not survive the refusal.
using Refuse = void (*)(const std::string &entry);

// Starts a record for a read of `mainPath`, which itself is not recorded.
void start(const std::string &mainPath, Refuse refuse);

struct Record
{
    std::vector<guardprotocol::NamedFile> files; // in the order first opened
    std::optional<std::string> notRegular;       // the first entry refused, by its path
};

// Ends the record and hands it over.
Record finish();

} // namespace openedfiles
