#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <psapi.h>
#else
#include <climits>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define SOLIDPANE_PLATFORM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLIDPANE_PLATFORM_ASAN 1
#endif
#endif

namespace platform {

namespace {

std::string withForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Folder part of an absolute file path in forward-slash form; a file at the
// root of a drive or of the file system keeps the slash ("C:/", "/").
std::string folderOf(const std::string &filePath)
{
    const std::string path = withForwardSlashes(filePath);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    std::string folder = path.substr(0, slash);
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':'))
        folder += '/';
    return folder;
}

#ifdef _WIN32
bool equalsIgnoringAsciiCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::wstring widen(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string narrow(const wchar_t *text, std::size_t length)
{
    if (length == 0)
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring nativeWide(const std::string &path)
{
    std::wstring wide = widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}
#endif

} // namespace

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return volume == other.volume && fileHigh == other.fileHigh && fileLow == other.fileLow && size == other.size
        && modified == other.modified && changed == other.changed;
}

std::string suffixOf(const std::string &path)
{
    const std::string forward = withForwardSlashes(path);
    const std::string name = forward.substr(forward.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

#ifdef _WIN32

Result moduleFolder(const void *address, std::size_t bufferUnits)
{
    MEMORY_BASIC_INFORMATION region{};
    HMODULE module = nullptr;
    if (VirtualQuery(address, &region, sizeof region) != 0)
        module = static_cast<HMODULE>(region.AllocationBase);
    if (!module)
        return {std::string(), GetLastError()};

    std::wstring buffer(bufferUnits, L'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), DWORD(bufferUnits));
    // A name that fills the whole buffer was cut short: its folder would be wrong.
    if (length == 0 || length >= bufferUnits) {
        const DWORD error = GetLastError();
        return {std::string(), error != 0 ? error : DWORD(ERROR_INSUFFICIENT_BUFFER)};
    }
    return {folderOf(narrow(buffer.data(), length)), 0};
}

std::string shortPathOrSelf(const std::string &absolutePath)
{
    constexpr DWORD bufferUnits = 260;
    wchar_t buffer[bufferUnits];
    const DWORD length = GetShortPathNameW(nativeWide(absolutePath).c_str(), buffer, bufferUnits);
    if (length == 0 || length >= bufferUnits)
        return absolutePath;
    const std::string shortForm = withForwardSlashes(narrow(buffer, length));
    // An 8.3 name may cut a long suffix ("step" becomes "STE"); readers choose by suffix.
    if (!equalsIgnoringAsciiCase(suffixOf(absolutePath), suffixOf(shortForm)))
        return absolutePath;
    return shortForm;
}

bool linkOrCopy(const std::string &source, const std::string &target)
{
    const std::wstring from = nativeWide(source);
    const std::wstring to = nativeWide(target);
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr))
        return true;
    return CopyFileW(from.c_str(), to.c_str(), TRUE /* fail if it exists */) != 0;
}

bool ensurePrivateFolder(const std::string &base, const std::string &relative)
{
    std::wstring folder = nativeWide(base);
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (slash > start) {
            folder += L'\\';
            folder += nativeWide(relative.substr(start, slash - start));
            if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
        start = slash + 1;
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE file)
{
    FileIdentity identity;
    FILE_BASIC_INFO times{};
    FILE_STANDARD_INFO standard{};
    bool ok = GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)
        && GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
    if (ok) {
        identity.modified = times.LastWriteTime.QuadPart;
        identity.changed = times.ChangeTime.QuadPart;
        identity.size = std::uint64_t(standard.EndOfFile.QuadPart);
        FILE_ID_INFO id{};
        if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
            identity.volume = id.VolumeSerialNumber;
            static_assert(sizeof id.FileId.Identifier == 16, "a 128-bit file id");
            std::memcpy(&identity.fileLow, id.FileId.Identifier, 8);
            std::memcpy(&identity.fileHigh, id.FileId.Identifier + 8, 8);
        } else {
            // Before Windows 8 and on some file systems: the 32-bit serial and
            // 64-bit index, the low half of the 128-bit id where both exist.
            BY_HANDLE_FILE_INFORMATION info{};
            ok = GetFileInformationByHandle(file, &info);
            identity.volume = info.dwVolumeSerialNumber;
            identity.fileLow = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
    }
    return ok ? std::optional<FileIdentity>(identity) : std::nullopt;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string &path)
{
    // Attributes only, sharing everything: a file another program holds open
    // (even for writing or deleting) can still be examined. The backup flag
    // lets a folder be opened too.
    HANDLE file = CreateFileW(nativeWide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> identity = identityOfHandle(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> openFileIdentity(int)
{
    // Only the guard asks, for the opens it records, which it does on Linux alone.
    return std::nullopt;
}

void closeInheritedDescriptorsOnExec() {}

bool limitOwnMemory(std::uint64_t bytes, std::uint64_t)
{
    // The job stays open as long as the process lives: its handle is never closed.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        || !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        return false;
    }
    return true;
}

namespace {
VOID CALLBACK parentEnded(PVOID, BOOLEAN)
{
    TerminateProcess(GetCurrentProcess(), 1);
}
} // namespace

bool endWithParent(unsigned long parentId)
{
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(parentId));
    if (!parent)
        return false;
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, parent, &parentEnded, nullptr, INFINITE, WT_EXECUTEONLYONCE)) {
        CloseHandle(parent);
        return false;
    }
    return true;
}

std::FILE *reserveStandardOutput()
{
    const int answers = _dup(_fileno(stdout));
    if (answers < 0 || _dup2(_fileno(stderr), _fileno(stdout)) != 0)
        return nullptr;
    _setmode(answers, _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    return _fdopen(answers, "wb");
}

bool lowerOwnPriority()
{
    // The class holds for every thread of the process, present and future.
    return SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS) != 0;
}

std::uint64_t physicalMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::uint64_t raiseOwnMemoryLimit(std::uint64_t)
{
    return 0;
}

std::uint64_t ownMemoryHeadroom()
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)
        || !(limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
        || !K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                                    sizeof counters))
        return UINT64_MAX;
    const std::uint64_t limit = limits.ProcessMemoryLimit;
    return limit > counters.PrivateUsage ? limit - counters.PrivateUsage : 0;
}

std::uint64_t peakResidentMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize
                                                                                    : 0;
}

#else

Result moduleFolder(const void *address, std::size_t bufferUnits)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {std::string(), ENOENT};

    std::string file = info.dli_fname;
    if (file.find('/') == std::string::npos) {
        // The main program found through PATH: only the kernel knows its folder.
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return {std::string(), static_cast<unsigned long>(errno)};
        file.assign(exe, std::size_t(n));
    }
    std::error_code error;
    // Lexical: symbolic links stay as they are, as the module was loaded.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error)
        return {std::string(), static_cast<unsigned long>(error.value())};
    const std::string name = absolute.lexically_normal().string();
    if (name.size() + 1 > bufferUnits)
        return {std::string(), ENAMETOOLONG};
    return {folderOf(name), 0};
}

std::string shortPathOrSelf(const std::string &absolutePath)
{
    return absolutePath;
}

bool linkOrCopy(const std::string &source, const std::string &target)
{
    // Following a symbolic link: a hard link to the link itself would, for a
    // relative one, name a file from the alias folder instead.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    std::error_code error;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error)
        && !error;
}

bool ensurePrivateFolder(const std::string &base, const std::string &relative)
{
    std::string folder = base;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (slash > start) {
            folder += '/';
            folder += relative.substr(start, slash - start);
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            struct stat info {};
            if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
                || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
                return false;
        }
        start = slash + 1;
    }
    return true;
}

namespace {

FileIdentity identityOfStatus(const struct stat &info)
{
    const auto nanoseconds = [](const timespec &time) {
        return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
    };
    FileIdentity identity;
    identity.volume = std::uint64_t(info.st_dev);
    identity.fileLow = std::uint64_t(info.st_ino);
    identity.size = std::uint64_t(info.st_size);
    identity.modified = nanoseconds(info.st_mtim);
    identity.changed = nanoseconds(info.st_ctim);
    return identity;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return identityOfStatus(info);
}

std::optional<FileIdentity> openFileIdentity(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return identityOfStatus(info);
}

void closeInheritedDescriptorsOnExec()
{
#if defined(__linux__) && defined(SYS_close_range)
    // Linux 5.11 and later, in one call.
    constexpr unsigned int closeRangeCloexec = 1u << 2; // CLOSE_RANGE_CLOEXEC
    if (::syscall(SYS_close_range, 3u, ~0u, closeRangeCloexec) == 0)
        return;
#endif
    // Descriptors are numbered below the soft limit (without one, below the
    // kernel's default ceiling); one opened before the limit was lowered can
    // lie above it and is missed.
    struct rlimit descriptors {};
    rlim_t end = 1 << 20;
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY
        && descriptors.rlim_cur < rlim_t(INT_MAX))
        end = descriptors.rlim_cur;
    for (int fd = 3; rlim_t(fd) < end; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

namespace {
// This process's data size (VmData) in bytes, 0 when unknown.
std::uint64_t dataSize()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    unsigned long long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmData: %llu kB", &kib) == 1)
            break;
    std::fclose(status);
    return std::uint64_t(kib) * 1024;
}
} // namespace

bool limitOwnMemory(std::uint64_t bytes, std::uint64_t reserve)
{
    // The data limit counts the heap and private anonymous mappings (Linux 4.7
    // and later), not the libraries' code or reserved address space.
#ifdef SOLIDPANE_PLATFORM_ASAN
    // The sanitizer's shadow memory is mapped at start and counts as data; so
    // do its allocator's red zones and quarantine, which then count against
    // `bytes` as well.
    const std::uint64_t base = dataSize();
    if (base == 0)
        return false;
    bytes = bytes > UINT64_MAX - base ? UINT64_MAX : bytes + base;
#endif
    const auto clamped = [](std::uint64_t value) {
        return value >= std::uint64_t(RLIM_INFINITY) ? RLIM_INFINITY - 1 : rlim_t(value);
    };
    struct rlimit limit {};
    limit.rlim_cur = clamped(bytes);
    limit.rlim_max = clamped(bytes > UINT64_MAX - reserve ? UINT64_MAX : bytes + reserve);
    return ::setrlimit(RLIMIT_DATA, &limit) == 0;
}

std::uint64_t raiseOwnMemoryLimit(std::uint64_t bytes)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return 0;
    const rlim_t raised = limit.rlim_cur + rlim_t(std::min<std::uint64_t>(bytes, limit.rlim_max - limit.rlim_cur));
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = raised;
    return ::setrlimit(RLIMIT_DATA, &limit) == 0 ? std::uint64_t(raised - before) : 0;
}

bool endWithParent(unsigned long parentId)
{
#ifdef __linux__
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The parent may have gone before the request was made.
    return static_cast<unsigned long>(::getppid()) == parentId;
#else
    (void)parentId;
    return false;
#endif
}

std::FILE *reserveStandardOutput()
{
    std::fflush(stdout);
    const int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return nullptr;
    return ::fdopen(answers, "w");
}

std::uint64_t peakResidentMemory()
{
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // Kilobytes on Linux.
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

std::uint64_t ownMemoryHeadroom()
{
    struct rlimit limit {};
    const std::uint64_t used = dataSize();
    if (::getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used == 0)
        return UINT64_MAX;
    return std::uint64_t(limit.rlim_cur) > used ? std::uint64_t(limit.rlim_cur) - used : 0;
}

bool lowerOwnPriority()
{
#ifdef SCHED_IDLE
    // Linux's own: below every nice level, where nice 19 still takes a share.
    struct sched_param none {};
    if (::sched_setscheduler(0, SCHED_IDLE, &none) == 0)
        return true;
#endif
    // Only ever lowered: an unprivileged process may always do that.
    return ::setpriority(PRIO_PROCESS, 0, 19) == 0;
}

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

#endif

} // namespace platform
