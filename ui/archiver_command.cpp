// Forms the archiver's command line from the registered open command and the
// self-extractor's own path. The hand-off (help_handoff.cpp) calls it on the
// value it read from the registry, in place.
#include "archiver_command.h"
#include "engine/byte_helpers.h"

// Characters of the program part before its blank, or -1 for an opening
// quote that is never closed. A program path in quotes may hold blanks, so
// there the cut at the first blank would fall inside the path.
static int32 ProgramPartLength(const char* value) {
    uint32 i = 0;
    if (value[0] == '"') {
        for (i = 1; value[i] != '"'; i++) {
            if (value[i] == 0) return -1;
        }
        return static_cast<int32>(i + 1);
    }
    while (value[i] && value[i] != ' ') i++;
    return static_cast<int32>(i);
}

bool32 FormArchiverCommand(char* command, const char* ownPath, bool32 zipName) {
    int32 program = ProgramPartLength(command);
    if (program < 0) return 0;
    char* out = command + program;
    *out++ = ' ';
    *out++ = '"';
    uint32 length = TextLength(ownPath);
    CopyBytes(out, ownPath, length);
    out += length;
    // A disk set of ".ZIP" segments: the archiver gets the segment file of
    // the same name, not the self-extractor.
    if (zipName && length >= 3) CopyBytes(out - 3, "zip", 3);
    *out++ = '"';
    *out = 0;
    return 1;
}
