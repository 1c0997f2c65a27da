// A stand-in for f3d.dll: one exported function with a known answer.
extern "C" __declspec(dllexport) int standInAnswer()
{
    return 42;
}
