// The process entry point and the main function.
#include "engine/win32.h"
#include "startup.h"

// Cuts the program name off the command line by the stub's own rule: a
// leading double quote makes the delimiter a double quote, else a blank; the
// first character is never examined; one delimiter is stepped over.
static char* SkipProgramName(char* line) {
    char delimiter = line[0] == '"' ? '"' : ' ';
    if (line[0] == 0) return line;
    char* p = line + 1;
    while (*p && *p != delimiter) p++;
    if (*p == delimiter) p++;
    return p;
}

int SelfExtractorMain(OpaqueHandle instance, OpaqueHandle previous, char* rest, int show) {
    return 0;
}

extern "C" void __stdcall EntryPoint() {
    char* rest = SkipProgramName(GetCommandLineA());
    ExitProcess(SelfExtractorMain(GetModuleHandleA(nullptr), nullptr, rest, 0));
}
