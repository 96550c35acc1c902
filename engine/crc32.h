// CRC-32 of the ZIP format (reflected, polynomial 0xEDB88320). The start
// value 0xFFFFFFFF and the final complement are the callers' business.
#pragma once
#include "types.h"

extern uint32 CrcTable[256];  // entry i is ComputeCrcEntry(i); built at start-up
extern uint32 RunningCrc;     // the running register of the one range being checked

uint32 ComputeCrcEntry(uint32 byte);
void BuildCrcTable();
void UpdateCrc(const uint8* data, uint32 count);
