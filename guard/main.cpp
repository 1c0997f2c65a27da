// solidpane-guard: reads the files the plugin is about to show, one request per
// line on standard input, in a process of its own under a memory limit, and
// answers on standard output whether and which way the library read each one.
// A reader that crashes or never returns takes only this process down.
// Usage: solidpane-guard [--memory-limit-mib N] [--parent PID] [--idle-priority]
// --idle-priority: reads at the lowest priority the system gives, for files
// judged ahead that nobody waits for yet.

#include "guarddraw.h"
#include "guardprotocol.h"
#include "guardread.h"
#include "openedfiles.h"
#include "platform/platform.h"

#include <f3d/log.h>
#include <f3d/types.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// An allocation refused under the limit ends the process with a status that
// says so; throwing instead would let the reader carry on with half its data.
void memoryExhausted()
{
    std::_Exit(guardprotocol::memoryExitCode);
}

bool parseCount(const char *text, unsigned long long *value)
{
    char *end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return end && end != text && *end == '\0';
}

// Where answers go, and the request being read, for an answer that cannot wait
// for the read to end.
std::FILE *answers = nullptr;
std::uint64_t currentId = 0;

void sendAnswer(const guardprotocol::Answer &answer)
{
    const std::string line = guardprotocol::encode(answer);
    std::fwrite(line.data(), 1, line.size(), answers);
    std::fflush(answers);
}

// A file that names an entry that is not a regular file is refused at once,
// and the guard ends: the reader was told it cannot open the entry, and may
// not survive that. The plugin starts a fresh guard for the next file.
void refuseForEntry(const std::string &entry)
{
    guardprotocol::Answer refused;
    refused.id = currentId;
    refused.kind = guardprotocol::Answer::Kind::Refused;
    refused.cause = guardprotocol::Answer::Cause::NamedNotAFile;
    refused.reason = entry;
    sendAnswer(refused);
    std::_Exit(0);
}

// A read answer names the other files the reader opened; an entry that is
// not a regular file refuses the file that names it, whatever the reader made
// of the open it was refused.
guardprotocol::Answer withNamedFiles(guardprotocol::Answer answer, openedfiles::Record record)
{
    if (record.notRegular) {
        answer.kind = guardprotocol::Answer::Kind::Refused;
        answer.cause = guardprotocol::Answer::Cause::NamedNotAFile;
        answer.reason = *record.notRegular;
    } else if (answer.kind == guardprotocol::Answer::Kind::Read) {
        answer.named = std::move(record.files);
    }
    return answer;
}

int usage(const char *why)
{
    std::fprintf(stderr,
                 "solidpane-guard: %s\nusage: solidpane-guard [--memory-limit-mib N] [--parent PID] [--idle-priority]\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long long memoryLimitMiB = 0;
    unsigned long long parent = 0;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--idle-priority") {
            idle = true;
            continue;
        }
        unsigned long long *target = arg == "--memory-limit-mib" ? &memoryLimitMiB : arg == "--parent" ? &parent : nullptr;
        if (!target)
            return usage(("unknown argument " + arg).c_str());
        if (i + 1 >= argc || !parseCount(argv[++i], target))
            return usage((arg + " needs a number").c_str());
    }
    if (memoryLimitMiB > (~0ull >> 20))
        return usage("--memory-limit-mib is too large");
    // First, while this is the only thread: the library's threads take the
    // priority of the thread that starts them. A guard that cannot lower it
    // still reads, only less politely.
    if (idle && !platform::lowerOwnPriority())
        std::fprintf(stderr, "solidpane-guard: the priority could not be lowered\n");

    answers = platform::reserveStandardOutput();
    if (!answers)
        return usage("cannot keep standard output for answers");
    if (parent != 0 && !platform::endWithParent(static_cast<unsigned long>(parent)))
        return 3;
    // A guard without its limit would let a file take the machine's memory.
    if (memoryLimitMiB > 0 && !platform::limitOwnMemory(memoryLimitMiB << 20, guarddraw::contextReserve)) {
        std::fprintf(stderr, "solidpane-guard: the memory limit of %llu MiB could not be set\n", memoryLimitMiB);
        return guardprotocol::limitExitCode;
    }
    std::set_new_handler(&memoryExhausted);

    // The library's messages are not answers; its refusals come as exceptions.
    f3d::log::setVerboseLevel(f3d::log::VerboseLevel::QUIET, true);
    f3d::log::forward([](f3d::log::VerboseLevel, const std::string &) {});
    guardread::loadPlugins();

    std::fprintf(answers, "%s\n", std::string(guardprotocol::readyLine).c_str());
    std::fflush(answers);

    const auto answer = [memoryLimitMiB](const guardprotocol::LineCutter::Line &line) {
        const std::optional<guardprotocol::Request> request =
            line.cut ? std::nullopt : guardprotocol::decodeRequest(line.text);
        if (!request) {
            // Said at once: the plugin waits for nothing this guard will not read.
            sendAnswer(guardprotocol::errorFor(line.text, line.cut));
            return;
        }
        const auto received = std::chrono::steady_clock::now();
        guardprotocol::Answer taken;
        taken.id = request->id;
        taken.kind = guardprotocol::Answer::Kind::Taken;
        sendAnswer(taken);
        currentId = request->id;
        openedfiles::start(request->path, &refuseForEntry);
        const guardprotocol::Answer checked = request->check ? guardread::check(*request) : taken;
        if (request->check)
            sendAnswer(checked);
        if (checked.kind != guardprotocol::Answer::Kind::Refused) {
            f3d::scene_info_t info;
            guardprotocol::Answer verdict = guardread::read(*request, &info);
            // The library reports an allocation refused under the limit as its
            // own error; it is the limit all the same.
            if (verdict.kind == guardprotocol::Answer::Kind::Refused && verdict.reason == "std::bad_alloc"
                && memoryLimitMiB > 0)
                memoryExhausted();
            // What the drawing opens (the renderer's own files) is not the file's.
            openedfiles::Record named = openedfiles::finish();
            if (verdict.kind == guardprotocol::Answer::Kind::Read && !named.notRegular)
                verdict = guarddraw::judge(*request, verdict.way, info, received, answers);
            sendAnswer(withNamedFiles(std::move(verdict), std::move(named)));
        } else {
            openedfiles::finish();
        }
#ifdef __GLIBC__
        // What a large file took goes back to the system while the guard waits.
        malloc_trim(0);
#endif
    };
    // Byte by byte from the buffered stream: a request that never ends holds
    // no more than the line bound.
    guardprotocol::LineCutter lines;
    for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin)) {
        const char byte = char(c);
        for (const guardprotocol::LineCutter::Line &line : lines.feed(std::string_view(&byte, 1)))
            answer(line);
    }
    return 0;
}
