// A stand-in for the plugin file: it needs f3d.dll, which lies beside it.
extern "C" int standInAnswer();

extern "C" __declspec(dllexport) int pluginAnswer()
{
    return standInAnswer();
}
