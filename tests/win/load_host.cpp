// Loads a plugin file by its full path, as Qt's plugin loader does on Windows
// (LoadLibrary with the absolute name), and prints what its function answers.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_host PLUGIN.dll\n");
        return 2;
    }
    const HMODULE plugin = LoadLibraryW(argv[1]);
    if (!plugin) {
        std::printf("LoadLibrary failed: %lu\n", GetLastError());
        return 1;
    }
    // Through void (*)(), the generic function pointer type, to the real one.
    const auto answer =
        reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "pluginAnswer")));
    if (!answer) {
        std::printf("no pluginAnswer\n");
        return 1;
    }
    std::printf("pluginAnswer() = %d\n", answer());
    return 0;
}
