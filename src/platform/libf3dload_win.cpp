// Windows, plugin file only: loads libf3d's DLL from the plugin file's own folder.
//
// The host loads the plugin file by its full path, and Windows then looks for
// the DLLs it needs in the host's folder, the system folders and PATH, not in
// the plugin's folder. So the plugin links f3d.dll delay-loaded
// (/DELAYLOAD, see CMakeLists.txt), and this hook of the delay-load helper
// answers its first use with the copy beside the plugin file; that copy's own
// dependencies are looked for in its folder too.

#include "platform/platform.h"

#include <windows.h>

#include <delayimp.h>

#include <string>

namespace {

HMODULE loadBesidePluginFile(const char *dllName)
{
    // The plugin file's folder, found as the host's folder lookup finds it;
    // the address of this function lies in the plugin file.
    const platform::Result folder =
        platform::moduleFolder(reinterpret_cast<const void *>(&loadBesidePluginFile), 32768);
    if (!folder.ok())
        return nullptr;
    const std::string path = folder.value + "/" + dllName;
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return nullptr;
    std::wstring wide(std::size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), units);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    // The DLL's folder first for its own dependencies, then the default
    // folders (the host's, the system's); never the current folder.
    return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

FARPROC WINAPI delayLoadHook(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, SOLIDPANE_LIBF3D_DLL) != 0)
        return nullptr; // the helper's own way
    // Null makes the helper try the standard search, which fails the same way
    // a DLL missing at start-up does.
    return reinterpret_cast<FARPROC>(loadBesidePluginFile(info->szDll));
}

} // namespace

bool platform::libf3dLoadable(std::string *why)
{
    // Kept once loaded: the hook's own load later finds the same module.
    static HMODULE loaded = nullptr;
    if (!loaded)
        loaded = loadBesidePluginFile(SOLIDPANE_LIBF3D_DLL);
    if (!loaded && why)
        *why = std::string(SOLIDPANE_LIBF3D_DLL) + " could not be loaded from the plugin file's folder (error "
               + std::to_string(GetLastError()) + ")";
    return loaded != nullptr;
}

// The name the delay-load helper looks for; MSVC's delayimp.h declares it const
// (since Visual Studio 2015 Update 3), MinGW-w64's does not.
#if defined(_MSC_VER)
extern "C" const PfnDliHook __pfnDliNotifyHook2 = delayLoadHook;
#else
PfnDliHook __pfnDliNotifyHook2 = delayLoadHook; // C linkage from the header's declaration
#endif
