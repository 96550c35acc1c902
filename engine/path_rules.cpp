// Pure path rules on 8-bit ANSI paths: a slash and a backslash both separate.
#include "output_files.h"

char* FileNamePart(char* path) {
    uint32 length = 0;
    while (path[length]) length++;
    // From the last character down to the second: a separator in the first
    // position does not count.
    for (uint32 i = length; i > 1; i--) {
        char c = path[i - 1];
        if (c == '\\' || c == '/') return path + i;
    }
    return path;
}
