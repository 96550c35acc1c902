// The engine's side of the decoder for the benchmark, in a file of its own so
// that the decoder calls it as the stub calls the engine: NextInputByte over
// 2,048-byte pieces, FlushOutput in the in-memory mode, and natively table
// memory on the C heap (the Win32 benchmark takes the stub's own, LocalAlloc).
#include <cstdlib>
#include <cstring>

#include "bench_hooks.h"
#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/state.h"
#include "inflate/table_memory.h"

namespace {

const uint8* Source;
size_t SourceLeft;
uint8 InputBuffer[2068];

}  // namespace

void BeginBenchInput(const uint8* stream, size_t size) {
    Source = stream;
    SourceLeft = size;
    State.InputCount = 0;
}

uint32 FillInputBuffer() {
    uint32 piece = SourceLeft < IoBufferUse ? static_cast<uint32>(SourceLeft) : IoBufferUse;
    if (piece == 0) return 0;
    std::memcpy(InputBuffer, Source, piece);
    Source += piece;
    SourceLeft -= piece;
    State.InputPointer = InputBuffer;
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
    std::abort();
}

#ifndef _WIN32
void* AllocateTableMemory(uint32 bytes) {
    return std::calloc(1, bytes);
}

void FreeTableMemory(void* block) {
    std::free(block);
}
#endif
