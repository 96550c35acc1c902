// The command-line rules of the start-up: the program name cut off by the
// entry point, the "-info" search and the one switch (ParseCommandLine,
// declared in startup.h). Pure: the native tests run them as the stub does.
#pragma once
#include "types.h"

// The rest of the line behind the program name.
char* SkipProgramName(char* line);
// True when "-info", in exactly this case, stands anywhere in the rest.
bool32 HasInfoRequest(const char* rest);
