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
    if (NeedBitsOutOfLine(bits, count, 1)) return 1;
    *last = static_cast<int>(bits & 1);
    DropBits(bits, count, 1);
    if (NeedBitsOutOfLine(bits, count, 2)) return 1;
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
    if (NeedBitsOutOfLine(bits, count, 16)) return 1;
    uint32 length = bits & BitMasks[16];
    DropBits(bits, count, 16);
    if (NeedBitsOutOfLine(bits, count, 16)) return 1;
    if (length != (~bits & BitMasks[16])) return 1;
    DropBits(bits, count, 16);

    // The bit buffer is empty now: after the alignment it held whole bytes,
    // at most two, and LEN and NLEN took 32 bits. So the data comes straight
    // from the input: each piece in one copy, up to the window's end, and
    // the byte after a piece through NextInputByte, which refills.
    while (length != 0) {
        uint32 chunk = State.InputCount;
        if (chunk == 0) {
            uint32 byte;
            if (TakeInputByte(byte)) return 1;
            window[position] = static_cast<uint8>(byte);
            chunk = 1;
        } else {
            if (chunk > length) chunk = length;
            if (chunk > WindowSize - position) chunk = WindowSize - position;
            CopyBytesForward(window + position, State.InputPointer, chunk);
            State.InputPointer += chunk;
            State.InputCount -= chunk;
            InputByteSlot = window[position + chunk - 1];
        }
        position += chunk;
        length -= chunk;
        if (position == WindowSize) {
            FlushWindow(static_cast<uint16>(WindowSize));
            position = 0;
        }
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
        CopyBytesForward(State.OutputPointer, source, chunk);
        State.OutputPointer += chunk;
        source += chunk;
        State.OutputFill += chunk;
        if (State.OutputFill == IoBufferUse) FlushOutput();
        left -= chunk;
    }
}
