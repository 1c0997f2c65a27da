// The stand-ins below replace the C library's functions by name: no inline
// fortified forms of them may be in the way.
#undef _FORTIFY_SOURCE

#include "openedfiles.h"

#if defined(__linux__) && defined(__GLIBC__)

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

struct State
{
    std::mutex mutex;
    bool recording = false;
    std::string mainPath;
    std::optional<platform::FileIdentity> mainIdentity;
    openedfiles::Record record;
    openedfiles::Refuse refuse = nullptr;
};

State &state()
{
    static State instance;
    return instance;
}

// Set while this thread is inside a stand-in, so that what the stand-in itself
// opens (nothing today, but the C library may) is not recorded.
thread_local bool insideStandIn = false;

template <typename Function> Function realFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Kernel views of processes and devices are no data of the file's.
bool isSystemView(std::string_view path)
{
    return path.rfind("/proc/", 0) == 0 || path.rfind("/sys/", 0) == 0;
}

// The absolute form of `path` as opened relative to `folder` (AT_FDCWD: the
// working folder); empty when it cannot be told.
std::string absolutePath(int folder, const char *path)
{
    if (!path || !*path)
        return {};
    if (path[0] == '/')
        return path;
    char base[PATH_MAX];
    if (folder == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return {};
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(folder);
        const ssize_t length = readlink(link.c_str(), base, sizeof base - 1);
        if (length <= 0)
            return {};
        base[length] = '\0';
    }
    std::string absolute = base;
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

// What an open of `path` may do while a read is recorded.
enum class Verdict { Pass, Record, Refuse };

Verdict judgeOpen(const std::string &path)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.recording || path.empty() || isSystemView(path))
        return Verdict::Pass;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return Verdict::Pass; // a missing entry fails by itself; a folder is only listed
    if (!S_ISREG(info.st_mode)) {
        if (!s.record.notRegular)
            s.record.notRegular = path;
        return Verdict::Refuse;
    }
    return Verdict::Record;
}

// The read ends at the first entry refused: the reader, told it cannot open
// the entry, may not survive it.
void refuseRead(const std::string &path)
{
    openedfiles::Refuse refuse = nullptr;
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        refuse = s.refuse;
    }
    if (refuse)
        refuse(path);
}

void recordOpened(const std::string &path, int descriptor)
{
    const std::optional<platform::FileIdentity> identity = platform::openFileIdentity(descriptor);
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.recording || !identity)
        return;
    // The file asked for, by any name, is the request's own.
    if (s.mainIdentity && identity->volume == s.mainIdentity->volume && identity->fileLow == s.mainIdentity->fileLow)
        return;
    for (const guardprotocol::NamedFile &known : s.record.files)
        if (known.path == path)
            return;
    s.record.files.push_back({path, *identity});
}

// A descriptor the reader asked for, if the entry may be opened: opened
// without blocking (a FIFO put there after the check must not hold the reader),
// examined, and given the reader's own blocking mode.
template <typename Open> int guardedOpen(int folder, const char *path, int flags, Open open)
{
    // What the reader writes (a cache, a log) is no data it reads.
    if (insideStandIn || (flags & O_ACCMODE) != O_RDONLY)
        return open(flags);
    insideStandIn = true;
    const std::string absolute = absolutePath(folder, path);
    const Verdict verdict = judgeOpen(absolute);
    int descriptor = -1;
    if (verdict == Verdict::Refuse) {
        refuseRead(absolute);
        errno = EACCES;
    } else if (verdict == Verdict::Pass) {
        descriptor = open(flags);
    } else {
        descriptor = open(flags | O_NONBLOCK);
        if (descriptor >= 0) {
            struct stat info {};
            if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
                close(descriptor);
                judgeOpen(absolute); // records the entry that took the file's place
                refuseRead(absolute);
                descriptor = -1;
                errno = EACCES;
            } else {
                if (!(flags & O_NONBLOCK))
                    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
                recordOpened(absolute, descriptor);
            }
        }
    }
    insideStandIn = false;
    return descriptor;
}

template <typename Open> std::FILE *guardedFopen(const char *path, const char *mode, Open open)
{
    if (insideStandIn || !mode || mode[0] != 'r' || std::strchr(mode, '+'))
        return open();
    insideStandIn = true;
    const std::string absolute = absolutePath(AT_FDCWD, path);
    std::FILE *file = nullptr;
    switch (judgeOpen(absolute)) {
    case Verdict::Refuse:
        refuseRead(absolute);
        errno = EACCES;
        break;
    case Verdict::Pass:
        file = open();
        break;
    case Verdict::Record:
        file = open();
        if (file)
            recordOpened(absolute, fileno(file));
        break;
    }
    insideStandIn = false;
    return file;
}

// The mode argument exists only when the flags create a file.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

using OpenFunction = int (*)(const char *, int, ...);
using OpenAtFunction = int (*)(int, const char *, int, ...);
using FortifiedOpenFunction = int (*)(const char *, int);
using FortifiedOpenAtFunction = int (*)(int, const char *, int);
using FopenFunction = std::FILE *(*)(const char *, const char *);

} // namespace

// The stand-ins, one for each name under which the C library opens a path.
extern "C" {

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = realFunction<OpenFunction>("open");
    return guardedOpen(AT_FDCWD, path, flags, [&](int f) { return real(path, f, mode); });
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = realFunction<OpenFunction>("open64");
    return guardedOpen(AT_FDCWD, path, flags, [&](int f) { return real(path, f, mode); });
}

int openat(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = realFunction<OpenAtFunction>("openat");
    return guardedOpen(folder, path, flags, [&](int f) { return real(folder, path, f, mode); });
}

int openat64(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = realFunction<OpenAtFunction>("openat64");
    return guardedOpen(folder, path, flags, [&](int f) { return real(folder, path, f, mode); });
}

// What code built with _FORTIFY_SOURCE calls in place of the above.
int __open_2(const char *path, int flags)
{
    static const auto real = realFunction<FortifiedOpenFunction>("__open_2");
    return guardedOpen(AT_FDCWD, path, flags, [&](int f) { return real(path, f); });
}

int __open64_2(const char *path, int flags)
{
    static const auto real = realFunction<FortifiedOpenFunction>("__open64_2");
    return guardedOpen(AT_FDCWD, path, flags, [&](int f) { return real(path, f); });
}

int __openat_2(int folder, const char *path, int flags)
{
    static const auto real = realFunction<FortifiedOpenAtFunction>("__openat_2");
    return guardedOpen(folder, path, flags, [&](int f) { return real(folder, path, f); });
}

int __openat64_2(int folder, const char *path, int flags)
{
    static const auto real = realFunction<FortifiedOpenAtFunction>("__openat64_2");
    return guardedOpen(folder, path, flags, [&](int f) { return real(folder, path, f); });
}

std::FILE *fopen(const char *path, const char *mode)
{
    static const auto real = realFunction<FopenFunction>("fopen");
    return guardedFopen(path, mode, [&] { return real(path, mode); });
}

std::FILE *fopen64(const char *path, const char *mode)
{
    static const auto real = realFunction<FopenFunction>("fopen64");
    return guardedFopen(path, mode, [&] { return real(path, mode); });
}

} // extern "C"

namespace openedfiles {

bool available()
{
    return true;
}

void start(const std::string &mainPath, Refuse refuse)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.recording = true;
    s.refuse = refuse;
    s.mainPath = mainPath;
    s.mainIdentity = platform::fileIdentity(mainPath);
    s.record = Record();
}

Record finish()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.recording = false;
    return std::move(s.record);
}

} // namespace openedfiles

#else

namespace openedfiles {

bool available()
{
    return false;
}

void start(const std::string &, Refuse) {}

Record finish()
{
    return {};
}

} // namespace openedfiles

#endif
