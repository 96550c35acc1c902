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
    Decoder.WindowPosition = 0;
    Decoder.BitCount = 0;
    Decoder.BitBuffer = 0;
    Decoder.BytesPastEnd = 0;
    int last;
    do {
        int result = InflateBlock(&last);
        if (result != 0) return result;
    } while (!last);
    FlushWindow(Decoder.WindowPosition);
    return 0;
}

int InflateBlock(int* last) {
    uint32 bits = Decoder.BitBuffer;
    uint32 count = Decoder.BitCount;
    // BFINAL and BTYPE together: the same bytes, taken at the same moments,
    // as one bit and then two.
    if (NeedBitsOutOfLine(bits, count, 3)) return 1;
    *last = static_cast<int>(bits & 1);
    uint32 type = (bits >> 1) & 3;
    DropBits(bits, count, 3);
    Decoder.BitBuffer = bits;
    Decoder.BitCount = static_cast<uint16>(count);
    switch (type) {
    case 0: return InflateStored();
    case 1: return InflateFixed();
    case 2: return InflateDynamic();
    default: return 2;
    }
}

int InflateStored() {
    uint32 bits = Decoder.BitBuffer;
    uint32 count = Decoder.BitCount;
    uint32 position = Decoder.WindowPosition;
    uint8* window = State.SlidingWindow;
    DropBits(bits, count, count & 7);
    if (NeedBitsOutOfLine(bits, count, 16)) return 1;
    uint32 length = bits & LowBits(16);
    DropBits(bits, count, 16);
    if (NeedBitsOutOfLine(bits, count, 16)) return 1;
    if (length != (~bits & LowBits(16))) return 1;
    DropBits(bits, count, 16);

    // The bit buffer is empty now: after the alignment it held whole bytes,
    // at most two, and LEN and NLEN took 32 bits. So the data comes straight
    // from the input: each piece in one copy, up to the window's end, and
    // the byte after a piece through NextInputByte, which refills.
    while (length != 0) {
        uint32 chunk = State.InputCount;
        if (chunk == 0) {
            int32 byte = TakeInputByte();
            if (byte < 0) return 1;
            window[position] = static_cast<uint8>(byte);
            chunk = 1;
        } else {
            if (chunk > length) chunk = length;
            if (chunk > WindowSize - position) chunk = WindowSize - position;
            CopyBytesApart(window + position, State.InputPointer, chunk);
            State.InputPointer += chunk;
            State.InputCount -= chunk;
            Decoder.InputByteSlot = window[position + chunk - 1];
        }
        position += chunk;
        length -= chunk;
        if (position == WindowSize) {
            FlushWindow(static_cast<uint16>(WindowSize));
            position = 0;
        }
    }
    Decoder.BitBuffer = bits;
    Decoder.BitCount = static_cast<uint16>(count);
    Decoder.WindowPosition = static_cast<uint16>(position);
    return 0;
}

void FlushWindow(uint16 count) {
    const uint8* source = State.SlidingWindow;
    uint32 left = count;
    while (left > 0) {
        uint32 chunk = IoBufferUse - State.OutputFill;
        if (chunk > left) chunk = left;
        CopyBytesApart(State.OutputPointer, source, chunk);
        State.OutputPointer += chunk;
        source += chunk;
        State.OutputFill += chunk;
        if (State.OutputFill == IoBufferUse) FlushOutput();
        left -= chunk;
    }
}
