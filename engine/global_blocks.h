// Zero-filled fixed global blocks, locked while they live: the program's
// text blocks, the loaded message table, the typed password and the aligned
// copies of the dialog templates.
#pragma once
#include "types.h"

// The block's memory, or null when none could be had.
char* LockedGlobalBlock(uint32 size);
// Unlocks and frees a block that LockedGlobalBlock gave; null does nothing.
void FreeLockedGlobalBlock(void* memory);
