// Disk sets: the archive opened as the own file, disks brought in by label.
#pragma once
#include "types.h"

const uint16 NoDiskNumber = 65535;

void OpenArchive();
void SwitchDisk(uint16 wanted, bool32 exe);
uint16 ReadDiskNumber(const char* drive);
