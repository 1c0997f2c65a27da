#include "ownlimits.h"

#include "loadrefusal.h"
#include "platform/platform.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Made before the limits are set: when the memory limit strikes there is no
// memory left to build them.
QByteArray memoryReason;
QByteArray timeReason;
QString leftoverFolder;

[[noreturn]] void endWith(const QByteArray &reason)
{
    std::fwrite(reason.constData(), 1, size_t(reason.size()), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

void memoryExhausted()
{
    endWith(memoryReason);
}

} // namespace

namespace ownlimits {

bool apply(qint64 memoryLimitMiB, int timeLimitMs, const QString &prefix, const QString &leftover)
{
    leftoverFolder = leftover;
    const auto reason = [&](LoadRefusal::Cause cause, qint64 limit) {
        return (prefix + LoadRefusal{cause, QString(), limit}.logText() + QLatin1Char('\n')).toLocal8Bit();
    };
    if (timeLimitMs > 0) {
        timeReason = reason(LoadRefusal::Cause::TimeLimit, timeLimitMs);
        std::thread([timeLimitMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeLimitMs));
            if (!leftoverFolder.isEmpty())
                QDir(leftoverFolder).removeRecursively();
            endWith(timeReason);
        }).detach();
    }
    if (memoryLimitMiB <= 0)
        return true;
    memoryReason = reason(LoadRefusal::Cause::MemoryLimit, memoryLimitMiB);
    // The reader's allocations fail past the limit; one that fails ends the
    // process, where throwing would let the reader carry on with half its data.
    std::set_new_handler(&memoryExhausted);
    return platform::limitOwnMemory(std::uint64_t(memoryLimitMiB) << 20);
}

} // namespace ownlimits
