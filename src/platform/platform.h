// Every operating-system call of the plugin, behind one small Qt-free interface.
// The Windows branch and its POSIX twin give the same result forms, so callers
// (and the tests) never need to know which one they got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// Paths in and out are UTF-8 text; results use forward slashes.

// What a call that can fail answers: the text (empty on failure) and the
// system's error code of the failure (0 on success).
struct Result {
    std::string value;
    unsigned long error = 0;
    bool ok() const { return !value.empty(); }
};

// Absolute folder of the module (executable or shared library) whose code
// contains `address`. Take the address of a symbol with internal linkage, so
// each module that compiles this in finds its own file.
// `bufferUnits` is the size of the file-name buffer handed to the system
// (Windows counts UTF-16 units); a name that does not fit is a failure.
Result moduleFolder(const void *address, std::size_t bufferUnits = 260);

// Whether libf3d's DLL is there to call, asked before the first call into it.
// Where the plugin file links it delay-loaded (Windows, SOLIDPANE_LIBF3D_DLL
// names it), a DLL missing at the first call ends the host process instead of
// failing a call; this loads it from the plugin file's folder first and, when
// that fails, says why in `why`. Linked as usual, the system loader has
// already found it.
#ifdef SOLIDPANE_LIBF3D_DLL
bool libf3dLoadable(std::string *why);
#else
inline bool libf3dLoadable(std::string *) { return true; }
#endif

// The form of an absolute path to hand to libraries that cannot open every
// path: the 8.3 short form on Windows when it exists, fits the 260-unit buffer
// and keeps the suffix (compared without case); otherwise the path itself.
// On POSIX there are no short names and the path is returned unchanged.
std::string shortPathOrSelf(const std::string &absolutePath);

// Makes `target` a second name of the regular file `source`: a hard link when
// the file system allows it, otherwise a copy. Never overwrites `target`. A
// `source` that is a symbolic link stands for the file it resolves to (POSIX).
bool linkOrCopy(const std::string &source, const std::string &target);

// Creates the folders of `relative` (forward slashes) below the existing
// folder `base` and answers whether the result is a folder that only this user
// controls. On POSIX each created component is owner-only, and every component
// must be a real folder (not a link) owned by this user and writable by no one
// else; a folder another local user made or can change is refused. Windows
// keeps temporary folders per user, so there the folders are only created.
bool ensurePrivateFolder(const std::string &base, const std::string &relative);

// Text of the suffix of a path's file name (after the last dot), or empty.
std::string suffixOf(const std::string &path);

// What tells one file and one state of its content from another, as far as the
// system keeps it. The change time cannot be set by a program: a file
// rewritten with its size and modification time put back still differs in it.
struct FileIdentity {
    std::uint64_t volume = 0;   // POSIX st_dev; Windows the volume serial number
    std::uint64_t fileHigh = 0; // Windows: high half of the 128-bit file id; POSIX 0
    std::uint64_t fileLow = 0;  // POSIX st_ino; Windows low half of the file id
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // last write: nanoseconds (POSIX) or 100 ns units (Windows)
    std::int64_t changed = 0;   // change time (POSIX st_ctim, Windows ChangeTime), same units
    bool operator==(const FileIdentity &other) const;
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// The identity of the file at `path` (symbolic links followed) and of its
// current content; nothing when the file cannot be examined. `path` is UTF-8
// on Windows and the file name's own bytes on POSIX.
std::optional<FileIdentity> fileIdentity(const std::string &path);
// The same for a file this process has open, by its C runtime descriptor
// (POSIX; nothing on Windows, where nothing asks for it).
std::optional<FileIdentity> openFileIdentity(int descriptor);

// Marks every descriptor above standard error close-on-exec, so that a program
// started next inherits only its standard streams. Async-signal-safe: made for
// the child between fork and exec. Marks instead of closing, as a descriptor
// the caller still needs up to exec (an exec-failure pipe) stays usable.
// Windows: nothing to do, a child inherits only handles made inheritable, and
// those of the C runtime are not.
void closeInheritedDescriptorsOnExec();

// Process limits of a helper process that reads untrusted files.

// Caps the memory this process may allocate at `bytes`: the data segment limit
// on POSIX (which counts anonymous mappings too), a job object with a process
// memory limit on Windows. An allocation beyond it fails instead of taking the
// machine's memory. Answers whether the limit is in place. Under
// AddressSanitizer the limit is `bytes` above the data size at the call, as
// the sanitizer's shadow memory counts as data. On POSIX, `reserve` bytes
// more are kept for raiseOwnMemoryLimit; Windows keeps none.
bool limitOwnMemory(std::uint64_t bytes, std::uint64_t reserve = 0);

// Raises the limit of limitOwnMemory by up to `bytes` out of its reserve, for
// memory the process takes for its own work rather than for what it reads.
// Answers how much it was raised.
std::uint64_t raiseOwnMemoryLimit(std::uint64_t bytes);

// Ends this process when the process `parentId` ends, so that a helper stuck in
// a read never outlives the program that started it. Answers false when the
// parent is already gone or the system offers no way.
bool endWithParent(unsigned long parentId);

// The process's original standard output, kept for answers; standard output
// itself is pointed at standard error, so that nothing a library prints can
// mix into them. Null when it cannot be done. Call once, before other output.
std::FILE *reserveStandardOutput();

// Puts this process at the lowest priority the system gives, for work nobody
// waits for: it runs only on processor time nothing else wants. Linux:
// SCHED_IDLE, else nice 19 (other POSIX systems: nice 19); Windows:
// IDLE_PRIORITY_CLASS. An unprivileged process cannot raise it back. On
// Linux a priority belongs to a thread, and threads take their creator's:
// call it before any other thread starts. Answers whether it was lowered.
bool lowerOwnPriority();

// Installed physical memory in bytes, 0 when unknown.
std::uint64_t physicalMemory();

// The most physical memory this process has held at once, in bytes (its
// children not counted); 0 when unknown.
std::uint64_t peakResidentMemory();

// How many more bytes this process may take before the limit of
// limitOwnMemory refuses an allocation (what that limit counts: the data size
// on POSIX, the private commit on Windows); UINT64_MAX without a limit or
// when the system does not say.
std::uint64_t ownMemoryHeadroom();

} // namespace platform
