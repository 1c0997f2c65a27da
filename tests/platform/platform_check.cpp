// Checks the platform unit on the system it was built for: natively on POSIX,
// and cross-compiled with mingw-w64 under Wine for the Windows branch.
// Qt-free on purpose (there is no Qt for the cross build). Exit code 0 = pass.

#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

} // namespace

int main()
{
    const std::string self = ownFile();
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

    fs::remove_all(folder, ignored);
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
