// Inflate, the block headers, stored blocks and FlushWindow. Called by the
// engine for every deflated member and for the program's own compressed texts
// and dialog templates; input comes through NextInputByte, output leaves
// through the OutputPointer and FlushOutput.
#include "inflate.h"
#include "coded_blocks.h"
#include "decoder_state.h"
#include "dynamic_header.h"
#include "engine/data_paths.h"
#include "engine/state.h"

int Inflate() {
    WindowPosition = 0;
    BitCount = 0;
    BitBuffer = 0;
    BytesPastEnd = 0;
    int last;
    do {
        int result = InflateBlock(&last);
        if (result != 0) return result;
    } while (!last);
    FlushWindow(WindowPosition);
    return 0;
}

int InflateBlock(int* last) {
    uint32 bits = BitBuffer;
    uint32 count = BitCount;
    if (NeedBits(bits, count, 1)) return 1;
    *last = static_cast<int>(bits & 1);
    DropBits(bits, count, 1);
    if (NeedBits(bits, count, 2)) return 1;
    uint32 type = bits & BitMasks[2];
    DropBits(bits, count, 2);
    BitBuffer = bits;
    BitCount = static_cast<uint16>(count);
    switch (type) {
    case 0: return InflateStored();
    case 1: return InflateFixed();
    case 2: return InflateDynamic();
    default: return 2;
    }
}

int InflateStored() {
    uint32 bits = BitBuffer;
    uint32 count = BitCount;
    uint32 position = WindowPosition;
    uint8* window = State.SlidingWindow;
    DropBits(bits, count, count & 7);
    if (NeedBits(bits, count, 16)) return 1;
    uint32 length = bits & BitMasks[16];
    DropBits(bits, count, 16);
    if (NeedBits(bits, count, 16)) return 1;
    if (length != (~bits & BitMasks[16])) return 1;
    DropBits(bits, count, 16);

    // The data passes through the bit buffer, so bytes the bit input took
    // before the alignment come first.
    while (length-- != 0) {
        if (NeedBits(bits, count, 8)) return 1;
        window[position++] = static_cast<uint8>(bits);
        if (position == WindowSize) {
            FlushWindow(static_cast<uint16>(WindowSize));
            position = 0;
        }
        DropBits(bits, count, 8);
    }
    BitBuffer = bits;
    BitCount = static_cast<uint16>(count);
    WindowPosition = static_cast<uint16>(position);
    return 0;
}

void FlushWindow(uint16 count) {
    const uint8* source = State.SlidingWindow;
    uint32 left = count;
    while (left > 0) {
        uint32 chunk = IoBufferUse - State.OutputFill;
        if (chunk > left) chunk = left;
        __builtin_memcpy(State.OutputPointer, source, chunk);
        State.OutputPointer += chunk;
        source += chunk;
        State.OutputFill += chunk;
        if (State.OutputFill == IoBufferUse) FlushOutput();
        left -= chunk;
    }
}
