// Zero-filled fixed global blocks for the main function, the message table
// and both dialogs (see global_blocks.h).
#include "engine/win32.h"
#include "global_blocks.h"

char* LockedGlobalBlock(uint32 size) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    return block ? static_cast<char*>(GlobalLock(block)) : nullptr;
}

void FreeLockedGlobalBlock(void* memory) {
    if (!memory) return;
    HGLOBAL block = GlobalHandle(memory);
    GlobalUnlock(block);
    GlobalFree(block);
}
