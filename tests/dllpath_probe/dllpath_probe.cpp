// A module of its own for the folder lookup: from in here, getDLLPath must
// answer this module's folder.
#include "host/dllpath.h"

extern "C" __attribute__((visibility("default"))) void dllpath_probe(QString *folder)
{
    *folder = skimo::getDLLPath();
}
