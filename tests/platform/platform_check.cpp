// Checks the platform unit on the system it was built for: natively on POSIX,
// and cross-compiled with mingw-w64 under Wine for the Windows branch.
// Qt-free on purpose (there is no Qt for the cross build). Exit code 0 = pass.

#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace fs = std::filesystem;

#ifdef SOLIDPANE_SANITIZED
// An allocation refused under the memory limit answers null, as it does
// without the sanitizer, instead of ending the process with a report.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

int failures = 0;

void check(bool ok, const std::string &what, const std::string &detail = std::string())
{
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    if (!ok)
        ++failures;
}

void anchor() {}

// UTF-8 text to a path and back, whatever the platform's native encoding.
fs::path pathOf(const std::string &utf8) { return fs::u8path(utf8); }
std::string textOf(const fs::path &path) { return path.generic_u8string(); }

std::string ownFile()
{
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    return textOf(fs::path(std::wstring(buffer, n)));
#else
    return textOf(fs::read_symlink("/proc/self/exe"));
#endif
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

#ifdef _WIN32
const char *const probeName = "platform_probe.dll";
using ProbeFunction = const char *(*)();
ProbeFunction loadProbe(const fs::path &file)
{
    HMODULE module = LoadLibraryW(file.wstring().c_str());
    return module ? reinterpret_cast<ProbeFunction>(reinterpret_cast<void *>(GetProcAddress(module, "probe_module_folder"))) : nullptr;
}
const unsigned long truncatedError = ERROR_INSUFFICIENT_BUFFER;
#else
const char *const probeName = "libplatform_probe.so";
using ProbeFunction = const char *(*)();
ProbeFunction loadProbe(const fs::path &file)
{
    void *module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<ProbeFunction>(dlsym(module, "probe_module_folder")) : nullptr;
}
const unsigned long truncatedError = ENAMETOOLONG;
#endif


// Child processes for the checks of the process limits, started from this
// program itself with a role as first argument.
#ifdef _WIN32
using ProcessId = unsigned long;
ProcessId ownId() { return GetCurrentProcessId(); }

std::wstring quoted(const std::string &arg)
{
    return L"\"" + fs::u8path(arg).wstring() + L"\"";
}

// Starts `args` (the program first) with standard output and error in the
// files named (none: inherited) and answers its exit status, or -1; with
// `wait` false it answers 0 once started.
int runProcess(const std::vector<std::string> &args, const std::string &out = {}, const std::string &err = {},
               bool wait = true)
{
    std::wstring line;
    for (const std::string &arg : args)
        line += (line.empty() ? L"" : L" ") + quoted(arg);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const std::string &name) {
        return name.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(fs::u8path(name).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE outFile = open(out), errFile = open(err);
    if (outFile != INVALID_HANDLE_VALUE || errFile != INVALID_HANDLE_VALUE) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = outFile != INVALID_HANDLE_VALUE ? outFile : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = errFile != INVALID_HANDLE_VALUE ? errFile : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                        &process);
    for (HANDLE file : {outFile, errFile})
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    if (!started)
        return -1;
    DWORD status = 0;
    if (wait) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

bool alive(ProcessId id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#else
using ProcessId = pid_t;
ProcessId ownId() { return getpid(); }

int runProcess(const std::vector<std::string> &args, const std::string &out = {}, const std::string &err = {},
               bool wait = true)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0)
        return -1;
    int status = 0;
    if (!wait)
        return 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A process that ended but was not reaped yet counts as gone.
bool alive(ProcessId id)
{
    if (kill(id, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

bool underWine()
{
    return false;
}

// This process's data size (VmData) in bytes.
std::uint64_t dataSize()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmData:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

// Starts this program with `role` after a fork, its standard output in `out`,
// having marked the inherited descriptors first when `mark` is set.
int runForked(const std::string &self, const char *role, const std::string &out, bool mark)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || dup2(file, STDOUT_FILENO) < 0)
            _exit(126);
        if (mark)
            platform::closeInheritedDescriptorsOnExec();
        execl(self.c_str(), self.c_str(), role, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// Whether the calling thread runs at what lowerOwnPriority sets.
bool runsAtLowestPriority()
{
#ifdef _WIN32
    return GetPriorityClass(GetCurrentProcess()) == IDLE_PRIORITY_CLASS;
#else
#ifdef SCHED_IDLE
    if (sched_getscheduler(0) == SCHED_IDLE)
        return true;
#endif
    return getpriority(PRIO_PROCESS, 0) == 19;
#endif
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// More than the child's limit, in pages that are written, so that no system
// can merely promise it.
constexpr std::size_t childLimit = std::size_t(64) << 20;
constexpr std::size_t overLimit = std::size_t(256) << 20;

int childRole(const std::string &self, int argc, char **argv)
{
    const std::string role = argv[1];
    if (role == "--reserve-stdout") {
        std::FILE *answers = platform::reserveStandardOutput();
        if (!answers)
            return 3;
        std::printf("noise\n");
        std::fflush(stdout);
        std::fputs("answer\n", answers);
        std::fflush(answers);
        return 0;
    }
    if (role == "--lower-priority") {
        // The process, and a thread it starts afterwards, at the lowest priority.
        if (!platform::lowerOwnPriority())
            return 3;
        bool threadLowered = false;
        std::thread([&threadLowered] { threadLowered = runsAtLowestPriority(); }).join();
        if (!runsAtLowestPriority())
            return 4;
        return threadLowered ? 0 : 5;
    }
    if (role == "--limit-memory") {
        if (!platform::limitOwnMemory(childLimit))
            return 3;
        void *block = std::malloc(overLimit);
        if (!block)
            return 0;
        std::memset(block, 1, overLimit);
        std::free(block);
        return 1;
    }
#ifndef _WIN32
    if (role == "--limit-with-reserve") {
        // The reserve lifts the limit only when asked to, and by no more than it holds.
        if (!platform::limitOwnMemory(childLimit, overLimit))
            return 3;
        const std::uint64_t headroom = platform::ownMemoryHeadroom();
        if (headroom == 0 || headroom > childLimit)
            return 4;
        if (void *block = std::malloc(overLimit)) {
            std::free(block);
            return 5;
        }
        if (platform::raiseOwnMemoryLimit(2 * overLimit) != overLimit)
            return 6;
        void *block = std::malloc(overLimit);
        if (!block)
            return 7;
        std::memset(block, 1, overLimit);
        std::free(block);
        return platform::raiseOwnMemoryLimit(1) == 0 ? 0 : 8;
    }
    if (role == "--limit-below-hard") {
        // A limit the hard limit does not allow is refused, not cut down.
        struct rlimit hard {};
        getrlimit(RLIMIT_DATA, &hard);
        hard.rlim_cur = hard.rlim_max = rlim_t(dataSize() + (childLimit >> 1));
        if (setrlimit(RLIMIT_DATA, &hard) != 0)
            return 3;
        return platform::limitOwnMemory(childLimit) ? 1 : 0;
    }
    if (role == "--list-descriptors") {
        // The descriptors open after exec, the listing's own one included.
        for (const fs::directory_entry &entry : fs::directory_iterator("/proc/self/fd"))
            std::printf("%s\n", entry.path().filename().c_str());
        return 0;
    }
#endif
    if (role == "--orphan" && argc == 3) {
        // Starts a grandchild that is to end with this process, waits until it
        // says it is set, and ends.
        const std::string pidFile = argv[2];
        if (runProcess({self, "--end-with-parent", std::to_string(ownId()), pidFile}, {}, {}, false) != 0)
            return 3;
        for (int i = 0; i < 200 && readAll(pathOf(pidFile)).empty(); ++i)
            sleepMs(50);
        return 0;
    }
    if (role == "--end-with-parent" && argc == 4) {
        const bool set = platform::endWithParent(std::stoul(argv[2]));
        writeFile(pathOf(argv[3]), set ? std::to_string(ownId()) : std::string("failed"));
        // Long enough to be seen alive, short enough not to linger when the check fails.
        sleepMs(set ? 20000 : 0);
        return set ? 0 : 3;
    }
    return 2;
}

void checkProcessLimits(const std::string &self, const fs::path &folder)
{
    check(platform::physicalMemory() > (std::uint64_t(64) << 20), "installed memory is known",
          std::to_string(platform::physicalMemory()));
    const std::uint64_t peakBefore = platform::peakResidentMemory();
    std::vector<char> touched(std::size_t(96) << 20, 1);
    const std::uint64_t peakAfter = platform::peakResidentMemory();
    check(peakBefore > 0 && peakAfter >= peakBefore + (std::uint64_t(64) << 20), "peak resident memory grows",
          std::to_string(peakBefore) + " then " + std::to_string(peakAfter) + " (" + std::to_string(touched[7]) + ")");

    // Answers to the reserved output only; what else is printed goes to standard error.
    const std::string out = textOf(folder / "out.txt"), err = textOf(folder / "err.txt");
    const int reserved = runProcess({self, "--reserve-stdout"}, out, err);
    check(reserved == 0 && readAll(pathOf(out)) == "answer\n" && readAll(pathOf(err)).find("noise") != std::string::npos,
          "standard output kept for answers", "status " + std::to_string(reserved) + ", out \"" + readAll(pathOf(out)) + "\"");

    const int limited = runProcess({self, "--limit-memory"});
    if (limited == 1 && underWine())
        std::printf("NOTE Wine does not hold a job's process memory limit: a 256 MiB block under a 64 MiB limit was "
                    "allocated\n");
    else
        check(limited == 0, "memory limit refuses a larger block", "status " + std::to_string(limited));
    const int lowered = runProcess({self, "--lower-priority"});
    check(lowered == 0, "lowest priority for the process and the threads it starts", "status " + std::to_string(lowered));
#ifndef _WIN32
    const int raised = runProcess({self, "--limit-with-reserve"});
    check(raised == 0, "memory limit raised out of its reserve", "status " + std::to_string(raised));
    const int belowHard = runProcess({self, "--limit-below-hard"});
    check(belowHard == 0, "memory limit above the hard limit is refused", "status " + std::to_string(belowHard));
#endif

    // Named in ASCII: Windows hands a child its arguments in the ANSI code page.
    const std::string pidFile = textOf(fs::temp_directory_path() / ("solidpane-check-" + std::to_string(ownId()) + ".pid"));
    const int orphaned = runProcess({self, "--orphan", pidFile});
    const std::string written = readAll(pathOf(pidFile));
    check(orphaned == 0 && !written.empty() && written != "failed", "helper told to end with its parent",
          "status " + std::to_string(orphaned) + ", \"" + written + "\"");
    if (orphaned == 0 && !written.empty() && written != "failed") {
        const ProcessId grandchild = ProcessId(std::stoul(written));
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !alive(grandchild);
            if (!gone)
                sleepMs(50);
        }
        check(gone, "helper ends with its parent", "process " + written);
    }
    std::error_code ignored;
    fs::remove(pathOf(pidFile), ignored);
    // Told to end with a process that is not its parent, or is gone, it says so.
    check(!platform::endWithParent(0x7ffffff0ul), "no parent to end with");
}

// Puts the file's modification time back to `modified` (the identity's units).
bool setModified(const fs::path &file, std::int64_t modified)
{
#ifdef _WIN32
    HANDLE handle = CreateFileW(file.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME time{DWORD(std::uint64_t(modified)), DWORD(std::uint64_t(modified) >> 32)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
#else
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(modified / 1000000000), long(modified % 1000000000)}};
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
#endif
}

std::string describe(const std::optional<platform::FileIdentity> &id)
{
    if (!id)
        return "none";
    return std::to_string(id->volume) + "/" + std::to_string(id->fileHigh) + ":" + std::to_string(id->fileLow) + " size "
        + std::to_string(id->size) + " modified " + std::to_string(id->modified) + " changed " + std::to_string(id->changed);
}

void checkFileIdentity(const fs::path &folder)
{
    const fs::path file = folder / "identity.ply", other = folder / "other.ply";
    writeFile(file, "ply first\n");
    writeFile(other, "ply first\n");
    check(!platform::fileIdentity(textOf(folder / "missing.ply")), "missing file has no identity");
    const auto first = platform::fileIdentity(textOf(file));
    const auto again = platform::fileIdentity(textOf(file));
    check(first && again && *first == *again && first->size == 10, "same file, same identity", describe(first));
    if (!first)
        return;
    const auto another = platform::fileIdentity(textOf(other));
    check(another && *another != *first, "another file, another identity", describe(another));
#ifndef _WIN32
    {
        std::FILE *open = std::fopen(textOf(file).c_str(), "rb");
        const auto opened = open ? platform::openFileIdentity(fileno(open)) : std::nullopt;
        if (open)
            std::fclose(open);
        check(opened && *opened == *first, "an open file has the identity of its path", describe(opened));
    }
#endif
#ifndef _WIN32
    const fs::path link = folder / "link.ply";
    fs::create_symlink(file.filename(), link);
    const auto linked = platform::fileIdentity(textOf(link));
    check(linked && *linked == *first, "a link stands for its file", describe(linked));
#endif

    // Rewritten in place with the same size, its modification time put back:
    // only the change time tells (it moves on in steps of the system's clock tick).
    sleepMs(50);
    {
        std::fstream rewrite(file, std::ios::in | std::ios::out | std::ios::binary);
        rewrite << "ply other";
    }
    const bool restored = setModified(file, first->modified);
    const auto rewritten = platform::fileIdentity(textOf(file));
    check(restored && rewritten && rewritten->volume == first->volume && rewritten->fileLow == first->fileLow
              && rewritten->fileHigh == first->fileHigh && rewritten->size == first->size
              && rewritten->modified == first->modified,
          "rewritten file keeps its id, size and modification time", describe(rewritten));
    if (rewritten && rewritten->changed == first->changed && underWine())
        std::printf("NOTE Wine does not keep a change time apart from the modification time: the rewritten file "
                    "has the identity it had\n");
    else
        check(rewritten && rewritten->changed != first->changed && *rewritten != *first,
              "rewritten file has another change time", describe(rewritten));
}

#ifndef _WIN32
// A child inherits the descriptors opened without close-on-exec unless they
// are marked; its standard streams stay.
void checkInheritedDescriptors(const std::string &self, const fs::path &folder)
{
    const int low = open(self.c_str(), O_RDONLY);
    const int opened = fcntl(low, F_DUPFD, 100);
    const int high = dup2(low, 251);
    close(low);
    const std::string out = textOf(folder / "descriptors.txt");
    for (const bool mark : {false, true}) {
        const int status = runForked(self, "--list-descriptors", out, mark);
        std::vector<std::string> listed;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);)
            listed.push_back(line);
        const auto has = [&](int fd) { return std::find(listed.begin(), listed.end(), std::to_string(fd)) != listed.end(); };
        std::string detail = "status " + std::to_string(status) + ", open:";
        for (const std::string &fd : listed)
            detail += " " + fd;
        const bool streams = status == 0 && has(0) && has(1) && has(2);
        if (mark)
            check(streams && !has(opened) && !has(high), "marked descriptors are not inherited", detail);
        else
            check(streams && has(opened) && has(high), "unmarked descriptors are inherited", detail);
    }
    close(opened);
    close(high);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    const std::string self = ownFile();
    if (argc > 1)
        return childRole(self, argc, argv);
    const std::string selfFolder = textOf(pathOf(self).parent_path());

    // The folder of the program itself.
    const platform::Result own = platform::moduleFolder(reinterpret_cast<const void *>(&anchor));
    check(own.ok() && own.value == selfFolder, "program folder", own.value + " vs " + selfFolder);

    // A name that does not fit the buffer is a failure, not a wrong folder.
    const platform::Result cut = platform::moduleFolder(reinterpret_cast<const void *>(&anchor), 8);
    check(!cut.ok() && cut.error == truncatedError, "truncated module name fails",
          "error " + std::to_string(cut.error));

    // A folder with non-ASCII characters, for the module and the path functions.
    const fs::path folder = fs::temp_directory_path() / pathOf("solidpane check \xc3\xa9t\xc3\xa9 " + std::to_string(
#ifdef _WIN32
        GetCurrentProcessId()
#else
        getpid()
#endif
        ));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    const std::string folderText = textOf(fs::absolute(folder));

    // Called from inside another module, the lookup answers that module's folder.
    const fs::path probe = folder / probeName;
    fs::copy_file(pathOf(selfFolder) / probeName, probe);
    ProbeFunction probeFolder = loadProbe(probe);
    check(probeFolder != nullptr, "probe module loads");
    if (probeFolder) {
        const std::string answer = probeFolder();
        check(answer == folderText, "module folder", answer + " vs " + folderText);
    }

    // Short paths: an upper-case suffix survives the 8.3 form; a four-letter suffix does not.
    const fs::path model = folder / pathOf("Mod\xc3\xa8le.STL");
    writeFile(model, "solid x\nendsolid x\n");
    const std::string modelText = textOf(fs::absolute(model));
    const std::string shortModel = platform::shortPathOrSelf(modelText);
#ifdef _WIN32
    const bool ascii = std::all_of(shortModel.begin(), shortModel.end(), [](char c) { return (unsigned char)c < 0x80; });
    check(shortModel != modelText && ascii, "short form of a non-ASCII path", shortModel);
    check(shortModel.find('\\') == std::string::npos, "short form uses forward slashes", shortModel);
    check(platform::suffixOf(shortModel) == "STL", "short form keeps the suffix", shortModel);
    check(readAll(pathOf(shortModel)) == readAll(model), "short form opens the file", shortModel);
#else
    check(shortModel == modelText, "no short form on POSIX", shortModel);
#endif
    const fs::path step = folder / pathOf("assembly part.step");
    writeFile(step, "ISO-10303-21;");
    const std::string stepText = textOf(fs::absolute(step));
    check(platform::shortPathOrSelf(stepText) == stepText, "cut suffix keeps the long path",
          platform::shortPathOrSelf(stepText));
    check(platform::shortPathOrSelf(textOf(folder / "missing.stl")) == textOf(folder / "missing.stl"),
          "missing file keeps its path");

    // Second names: a link (or copy) with the same content, never over an existing file.
    const std::string alias = textOf(fs::absolute(folder / "skimo_f3d_00.stl"));
    check(platform::linkOrCopy(modelText, alias), "alias made");
    check(readAll(pathOf(alias)) == readAll(model), "alias has the content");
    check(!platform::linkOrCopy(stepText, alias), "existing alias is not overwritten");
    check(readAll(pathOf(alias)) == readAll(model), "alias content unchanged");
    check(!platform::linkOrCopy(textOf(folder / "missing.stl"), textOf(folder / "other.stl")),
          "missing source fails");
#ifndef _WIN32
    // A relative symbolic link names its file from its own folder: the second
    // name, made elsewhere, must be one of the file itself.
    const fs::path linked = folder / "linked.STL";
    fs::create_symlink(model.filename(), linked);
    fs::create_directories(folder / "elsewhere");
    const fs::path viaLink = folder / "elsewhere" / "skimo_f3d_01.stl";
    check(platform::linkOrCopy(textOf(fs::absolute(linked)), textOf(fs::absolute(viaLink))), "alias of a link made");
    check(!fs::is_symlink(viaLink) && readAll(viaLink) == readAll(model), "alias of a link has the file's content");
#endif

    check(platform::suffixOf("C:/a.b/file") == "", "suffix: none");
    check(platform::suffixOf("/x/archive.tar.GZ") == "GZ", "suffix: last dot");

    checkFileIdentity(folder);
#ifndef _WIN32
    checkInheritedDescriptors(self, folder);
#endif
    checkProcessLimits(self, folder);

    fs::remove_all(folder, ignored);
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
