// The engine's side of the decoder for the benchmark, in a file of its own so
// that the decoder calls it as the stub calls the engine: NextInputByte over
// 2,048-byte pieces (taken in place from the whole stream, so that neither
// decoder pays for a copy of its input), FlushOutput in the in-memory mode,
// and natively table memory on the C heap (the Win32 benchmark takes the
// stub's own, LocalAlloc).
#include "bench_hooks.h"

#ifndef _WIN32
#include <cstdlib>
#endif

#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/state.h"
#include "inflate/inflate.h"
#include "inflate/table_memory.h"

namespace {

const uint8* Source;
size_t SourceLeft;

}  // namespace

int DecodeBenchStream(const uint8* stream, size_t size, uint8* output, uint8* window, size_t* produced) {
    Source = stream;
    SourceLeft = size;
    State.InputCount = 0;
    State.SlidingWindow = window;
    State.OutputPointer = output;
    State.OutputFill = 0;
    int result = Inflate();
    *produced = static_cast<size_t>(State.OutputPointer - output);
    return result;
}

uint32 FillInputBuffer() {
    uint32 piece = SourceLeft < IoBufferUse ? static_cast<uint32>(SourceLeft) : IoBufferUse;
    if (piece == 0) return 0;
    State.InputPointer = const_cast<uint8*>(Source);
    Source += piece;
    SourceLeft -= piece;
    State.InputCount = piece - 1;
    return piece;
}

int NextInputByte(uint16* slot) {
    if (State.InputCount != 0) {
        *slot = *State.InputPointer++;
        State.InputCount--;
        return 8;
    }
    if (FillInputBuffer() == 0) return 0;
    *slot = *State.InputPointer++;
    return 8;
}

int FlushOutput() {
    State.OutputFill = 0;
    return 0;
}

void FatalMessage(const char* text) {
    __builtin_trap();
}

#ifndef _WIN32
void* AllocateTableMemory(uint32 bytes) {
    return std::calloc(1, bytes);
}

void FreeTableMemory(void* block) {
    std::free(block);
}
#endif
