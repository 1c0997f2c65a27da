#include "ownlimits.h"

#include "guardprotocol.h"
#include "platform/platform.h"

#include <cstdlib>
#include <new>

namespace {

// Nothing is written here: there may be no memory left to write with.
void memoryExhausted()
{
    std::_Exit(guardprotocol::memoryExitCode);
}

} // namespace

namespace ownlimits {

bool limitMemory(qint64 memoryLimitMiB)
{
    if (memoryLimitMiB <= 0)
        return true;
    // The reader's allocations fail past the limit; one that fails ends the
    // process, where throwing would let the reader carry on with half its data.
    std::set_new_handler(&memoryExhausted);
    return platform::limitOwnMemory(std::uint64_t(memoryLimitMiB) << 20);
}

} // namespace ownlimits
