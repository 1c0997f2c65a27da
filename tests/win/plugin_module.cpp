// A stand-in for the plugin file: it needs f3d.dll, which lies beside it. Built
// delay-loaded (SOLIDPANE_LIBF3D_DLL), it first asks whether the DLL loads, as
// the plugin's viewer factory does.
#ifdef SOLIDPANE_LIBF3D_DLL
#include "platform/platform.h"

#include <cstdio>
#include <string>
#endif

extern "C" int standInAnswer();

extern "C" __declspec(dllexport) int pluginAnswer()
{
#ifdef SOLIDPANE_LIBF3D_DLL
    std::string why;
    if (!platform::libf3dLoadable(&why)) {
        std::printf("not loadable: %s\n", why.c_str());
        std::fflush(stdout); // this module's own C runtime
        return -1;
    }
#endif
    return standInAnswer();
}
