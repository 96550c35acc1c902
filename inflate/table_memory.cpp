// The stub's table memory for the decoder: fixed, zero-filled LocalAlloc
// blocks, one per Huffman table.
#include "engine/win32.h"
#include "table_memory.h"

void* AllocateTableMemory(uint32 bytes) {
    return LocalAlloc(LPTR, bytes);
}

void FreeTableMemory(void* block) {
    LocalFree(block);
}
