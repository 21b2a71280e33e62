// The start of every fuzz program of the application's parsers: the
// application object and quiet messages (see FuzzSupport.h).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    yj::fuzz::initialise();
    return 0;
}
