// Fuzz target: Inflate over arbitrary bytes, with the engine's side supplied
// here. Checks that the output stays within what the input can encode, that
// FlushOutput only ever sees full buffers, and that every table is freed; the
// sanitizers check every read and write.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/state.h"
#include "inflate/inflate.h"
#include "inflate/table_memory.h"

namespace {

const uint8_t* Input;
size_t InputLeft;
uint32 PieceSize;
uint8 InputBuffer[2048];
uint8 OutputBuffer[2048];
size_t OutputTotal;
size_t OutputBound;
long LiveTables;

uint32 Refill() {
    uint32 piece = InputLeft < PieceSize ? static_cast<uint32>(InputLeft) : PieceSize;
    std::memcpy(InputBuffer, Input, piece);
    Input += piece;
    InputLeft -= piece;
    State.InputPointer = InputBuffer;
    State.InputCount = piece;
    return piece;
}

}  // namespace

int NextInputByte(uint16* slot) {
    if (State.InputCount == 0 && Refill() == 0) return 0;
    *slot = *State.InputPointer++;
    State.InputCount--;
    return 8;
}

int FlushOutput() {
    if (State.OutputFill != IoBufferUse) __builtin_trap();
    OutputTotal += State.OutputFill;
    if (OutputTotal > OutputBound) __builtin_trap();
    State.OutputPointer = OutputBuffer;
    State.OutputFill = 0;
    return 0;
}

void FatalMessage(const char*) {
    __builtin_trap();
}

void* AllocateTableMemory(uint32 bytes) {
    LiveTables++;
    return std::calloc(1, bytes);
}

void FreeTableMemory(void* block) {
    LiveTables--;
    std::free(block);
}

// The first byte picks the refill size (one byte, or 2,048); the rest is the
// stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static uint8* window = static_cast<uint8*>(std::malloc(32768));
    std::memset(window, 0, 32768);
    State.SlidingWindow = window;
    PieceSize = data[0] & 1 ? 1 : 2048;
    Input = data + 1;
    InputLeft = size - 1;
    State.InputCount = 0;
    State.OutputPointer = OutputBuffer;
    State.OutputFill = 0;
    OutputTotal = 0;
    // Two bits per 258 bytes is the most any code can do (one-bit length and
    // distance codes), over the input and the two bytes read past its end.
    OutputBound = (InputLeft + 2) * 4 * 258 + 32768;
    LiveTables = 0;

    int result = Inflate();
    if (result < 0 || result > 2) __builtin_trap();
    if (LiveTables != 0) __builtin_trap();
    if (OutputTotal + State.OutputFill > OutputBound) __builtin_trap();
    return 0;
}
