// A module of its own, loaded by platform_check: the folder lookup called from
// inside it must answer this module's folder, not the program's.
#include "platform/platform.h"

#include <string>

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
void anchor() {}
std::string answer;
} // namespace

PROBE_EXPORT const char *probe_module_folder()
{
    answer = platform::moduleFolder(reinterpret_cast<const void *>(&anchor)).value;
    return answer.c_str();
}
