// The decoder's process-wide state and its bit input. Every block step works
// on local copies of the bit buffer, bit count and window position and writes
// them back when it ends normally; after a failure Inflate stops and the next
// stream starts afresh.
#pragma once
#include "engine/types.h"
#include "engine/data_paths.h"
#include "engine/state.h"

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

// The bit input and the symbol look-up are always inlined: out of line they
// keep the bit buffer and count in memory and cost calls per byte.
#define DECODER_INLINE inline __attribute__((always_inline))

// The next input byte: straight from the current input piece while it lasts,
// else through NextInputByte, which refills (and so reads, switches disks and
// decrypts) at exactly the moment it would have for a call per byte. The
// input-byte slot keeps the byte delivered last either way. Nonzero when the
// input ran out further than a complete stream can need.
DECODER_INLINE int TakeInputByte(uint32& byte) {
    if (State.InputCount != 0) {
        byte = *State.InputPointer++;
        State.InputCount--;
        InputByteSlot = static_cast<uint16>(byte);
        return 0;
    }
    if (NextInputByte(&InputByteSlot) == 0 && ++BytesPastEnd > MaxBytesPastEnd) return 1;
    byte = InputByteSlot;
    return 0;
}

// Need n bits (n at most 16): whole bytes until at least n bits are held.
// Nonzero when the input ran out further than a complete stream can need.
DECODER_INLINE int NeedBits(uint32& bits, uint32& count, uint32 n) {
    while (count < n) {
        uint32 byte;
        if (TakeInputByte(byte)) return 1;
        bits |= byte << count;
        count += 8;
    }
    return 0;
}

// The same step out of line, for the block and code-length headers, which run
// a few times per block and are not worth the code of inlining it.
int NeedBitsOutOfLine(uint32& bits, uint32& count, uint32 n);

DECODER_INLINE void DropBits(uint32& bits, uint32& count, uint32 n) {
    bits >>= n;
    count -= n;
}

// One run of a copy, which ends at or before the window's end: its bytes go
// in ascending order, so a source that overlaps them repeats them. Eight at a
// time where that gives the same bytes: the source is ahead of the
// destination, or at least eight bytes behind it; one byte behind, the run
// repeats that byte. Nothing is written past the run.
DECODER_INLINE void CopyRun(uint8* to, const uint8* from, uint32 run) {
    if (from > to || to - from >= 8) {
        // Each piece is read whole before it is written.
        for (; run >= 8; run -= 8, to += 8, from += 8) {
            uint64 eight;
            __builtin_memcpy(&eight, from, 8);
            __builtin_memcpy(to, &eight, 8);
        }
        if (run & 4) {
            uint32 four;
            __builtin_memcpy(&four, from, 4);
            __builtin_memcpy(to, &four, 4);
            to += 4;
            from += 4;
        }
        if (run & 2) {
            uint16 two;
            __builtin_memcpy(&two, from, 2);
            __builtin_memcpy(to, &two, 2);
            to += 2;
            from += 2;
        }
        if (run & 1) *to = *from;
        return;
    }
    if (to - from == 1) {
        uint32 four = *from * 0x01010101u;
        for (; run >= 4; run -= 4, to += 4) __builtin_memcpy(to, &four, 4);
        for (; run != 0; run--) *to++ = static_cast<uint8>(four);
        return;
    }
    for (; run != 0; run--) *to++ = *from++;
}

// CopyRun out of line, for the window's flush and stored blocks, which copy
// whole pieces.
void CopyRunOutOfLine(uint8* to, const uint8* from, uint32 run);
