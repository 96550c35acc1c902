// Disk-set rules shared by SwitchDisk and ReadDiskNumber: a label such as
// "PKBACK# 001" names disk 1; a disk's segment is the program's own file name
// with the extension ".EXE" or ".ZIP".
#include "disk_label.h"
#include "byte_helpers.h"
#include "disk_sets.h"

static const uint32 PathLimit = 260;

// "PKBACK#" exactly, then a "." or a blank, then somewhere later the digits.
uint16 DiskNumberFromLabel(const char* label) {
    if (BytesDiffer(label, "PKBACK#", 7)) return NoDiskNumber;
    const char* p = label;
    while (*p && *p != '.' && *p != ' ') p++;
    if (*p == 0) return NoDiskNumber;
    while (*p && (*p < '0' || *p > '9')) p++;
    if (*p == 0) return NoDiskNumber;
    uint32 number = 0;
    for (; *p >= '0' && *p <= '9'; p++) number = (number * 10 + static_cast<uint32>(*p - '0')) & 0xFFFF;
    return static_cast<uint16>(number);
}

// The search for the last "." does not go before the first character. A name
// without any "." gets the extension appended.
int FormSegmentPath(char* segment, const char* ownPath, bool32 exe) {
    uint32 length = 0;
    while (ownPath[length]) length++;
    uint32 stem = length;
    for (uint32 i = length; i > 0; i--) {
        if (ownPath[i - 1] == '.') {
            stem = i - 1;
            break;
        }
    }
    if (stem + 4 > PathLimit) return 0;
    CopyBytes(segment, ownPath, stem);
    CopyBytes(segment + stem, exe ? ".EXE" : ".ZIP", 5);
    return 1;
}
