// The pure rules of disk sets: the disk number in a volume label and the
// name of a disk's segment file.
#pragma once
#include "types.h"

// The number of a "PKBACK#" label, modulo 65,536; NoDiskNumber (disk_sets.h)
// when the label is not numbered.
uint16 DiskNumberFromLabel(const char* label);

// segment (261 bytes) := ownPath with everything from its last "." replaced
// by ".EXE" (exe) or ".ZIP". 0 when the result would pass 260 characters,
// segment then unchanged.
int FormSegmentPath(char* segment, const char* ownPath, bool32 exe);
