// Fuzz target: Inflate over arbitrary bytes, with the engine's side supplied
// here. Each input is decoded twice, with one byte per refill (every byte
// through NextInputByte) and with larger pieces (most bytes taken from the
// piece by the decoder itself): both runs must give the same result, output
// and input consumed at every flush. Also checks that the output stays within
// what the input can encode, that FlushOutput only ever sees full buffers,
// and that every table is freed; the sanitizers check every read and write.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/state.h"
#include "inflate/inflate.h"
#include "inflate/table_memory.h"

namespace {

const uint8_t* InputStart;
const uint8_t* Input;
size_t InputLeft;
uint32 PieceSize;
uint8 InputBuffer[2048];
uint8 OutputBuffer[2048];
size_t OutputTotal;
size_t OutputBound;
uint64_t Digest;  // of the output bytes and of the input consumed at each flush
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

void Mix(const uint8* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) Digest = (Digest ^ bytes[i]) * 0x100000001B3ull;
}

// Bytes refilled less what is left of the piece.
uint64_t Consumed() {
    return static_cast<uint64_t>(Input - InputStart) - State.InputCount;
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
    Mix(OutputBuffer, State.OutputFill);
    uint64_t consumed = Consumed();
    Mix(reinterpret_cast<const uint8*>(&consumed), sizeof consumed);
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

namespace {

struct RunRecord {
    int result;
    size_t output;
    uint64_t digest;
    uint64_t consumed;
};

RunRecord RunOnce(const uint8_t* stream, size_t size, uint32 piece) {
    static uint8* window = static_cast<uint8*>(std::malloc(32768));
    std::memset(window, 0, 32768);
    State.SlidingWindow = window;
    PieceSize = piece;
    InputStart = Input = stream;
    InputLeft = size;
    State.InputCount = 0;
    State.OutputPointer = OutputBuffer;
    State.OutputFill = 0;
    OutputTotal = 0;
    Digest = 0xCBF29CE484222325ull;
    // Two bits per 258 bytes is the most any code can do (one-bit length and
    // distance codes), over the input and the two bytes read past its end.
    OutputBound = (size + 2) * 4 * 258 + 32768;
    LiveTables = 0;

    int result = Inflate();
    if (result < 0 || result > 2) __builtin_trap();
    if (LiveTables != 0) __builtin_trap();
    if (OutputTotal + State.OutputFill > OutputBound) __builtin_trap();
    Mix(OutputBuffer, State.OutputFill);
    return {result, OutputTotal + State.OutputFill, Digest, Consumed()};
}

}  // namespace

// The first byte picks the larger piece size (2,048, or 2 to 128); the rest
// is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32 piece = data[0] & 0x80 ? 2048 : 2 + (data[0] & 0x7F);
    RunRecord byteByByte = RunOnce(data + 1, size - 1, 1);
    RunRecord pieces = RunOnce(data + 1, size - 1, piece);
    if (byteByByte.result != pieces.result || byteByByte.output != pieces.output ||
        byteByByte.digest != pieces.digest || byteByByte.consumed != pieces.consumed)
        __builtin_trap();
    return 0;
}
