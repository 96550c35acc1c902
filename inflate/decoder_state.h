// The decoder's process-wide state and its bit input. Every block step works
// on local copies of the bit buffer, bit count and window position and writes
// them back when it ends normally; after a failure Inflate stops and the next
// stream starts afresh.
#pragma once
#include "engine/types.h"
#include "engine/data_paths.h"

extern uint32 BitBuffer;       // input bits taken but not yet used, next bit lowest
extern uint16 BitCount;        // valid low bits of BitBuffer, at most 23
extern uint16 WindowPosition;  // next SlidingWindow position to be written, 0 to 32,767
extern uint16 InputByteSlot;   // NextInputByte's byte; keeps the last one at the end
extern uint16 BytesPastEnd;    // input requests of this stream that found no byte

const uint32 WindowSize = 32768;

// A complete stream may ask for up to two bytes beyond its end while it looks
// up its last code. A stream that asks for more is running on a repeated last
// byte and could decode without end, so the bit input stops it (result 1).
const uint16 MaxBytesPastEnd = 2;

// Need n bits (n at most 16): whole bytes until at least n bits are held.
// Nonzero when the input ran out further than a complete stream can need.
inline int NeedBits(uint32& bits, uint32& count, uint32 n) {
    while (count < n) {
        if (NextInputByte(&InputByteSlot) == 0 && ++BytesPastEnd > MaxBytesPastEnd) return 1;
        bits |= static_cast<uint32>(InputByteSlot) << count;
        count += 8;
    }
    return 0;
}

inline void DropBits(uint32& bits, uint32& count, uint32 n) {
    bits >>= n;
    count -= n;
}
