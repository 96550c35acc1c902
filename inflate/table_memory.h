// Memory for the decoder's Huffman tables: fixed, zero-filled blocks. The stub
// takes them from LocalAlloc; the native tests supply their own.
#pragma once
#include "engine/types.h"

void* AllocateTableMemory(uint32 bytes);  // null when no memory is left
void FreeTableMemory(void* block);
