// The decoder's process-wide state and its bit input. Every block step works
// on local copies of the bit buffer, bit count and window position and writes
// them back when it ends normally; after a failure Inflate stops and the next
// stream starts afresh.
#pragma once
#include "engine/types.h"
#include "engine/data_paths.h"
#include "engine/state.h"

// The decoder's variables, in one record defined in every file (inline), so
// that clang addresses it directly rather than through an address slot the
// linker might fill from a DLL.
struct DecoderVariables {
    uint32 BitBuffer;       // input bits taken but not yet used, next bit lowest
    uint16 BitCount;        // valid low bits of BitBuffer, at most 23
    uint16 WindowPosition;  // next SlidingWindow position to be written, 0 to 32,767
    uint16 InputByteSlot;   // NextInputByte's byte; keeps the last one at the end
    uint16 BytesPastEnd;    // input requests of this stream that found no byte
};
inline DecoderVariables DecoderRecord;

// Code names the record as Decoder; as with State (engine/state.h), its
// address goes through an empty asm, so that a function loads it once and
// reaches the fields by displacement, without an absolute address and a
// relocation entry per access.
inline DecoderVariables& DecoderBase() {
    DecoderVariables* base = &DecoderRecord;
    __asm__("" : "+r"(base));
    return *base;
}
#define Decoder (DecoderBase())

const uint32 WindowSize = 32768;

// A complete stream may ask for up to two bytes beyond its end while it looks
// up its last code. A stream that asks for more is running on a repeated last
// byte and could decode without end, so the bit input stops it (result 1).
const uint16 MaxBytesPastEnd = 2;

// Steps of the symbol loop that are always inlined: out of line, or inlined
// at GCC's choice under -Os, they keep the bit buffer and count in memory and
// cost calls per byte.
#define DECODER_INLINE inline __attribute__((always_inline))

// Steps that run once per block or per input piece, in a file built for
// speed: clang keeps them as small as the rest of the stub.
#if defined(__clang__)
#define DECODER_COLD __attribute__((noinline, minsize))
#else
#define DECODER_COLD __attribute__((noinline))
#endif

// The next input byte: straight from the current input piece while it lasts,
// else through NextInputByte, which refills (and so reads, switches disks and
// decrypts) at exactly the moment it would have for a call per byte. The
// input-byte slot keeps the byte delivered last either way. The byte, or -1
// when the input ran out further than a complete stream can need.
int32 TakeInputByte();

// Need n bits (n at most 16): whole bytes until at least n bits are held.
// Nonzero when the input ran out further than a complete stream can need.
DECODER_INLINE int NeedBits(uint32& bits, uint32& count, uint32 n) {
    while (count < n) {
        int32 byte = TakeInputByte();
        if (byte < 0) return 1;
        bits |= static_cast<uint32>(byte) << count;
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
// in ascending order, so a source that overlaps them repeats them. Whole
// words where that gives the same bytes: the source is ahead of the
// destination, or at least eight bytes behind it (each word is read before
// any word after it is written); a fill where the source is one byte behind;
// otherwise, and for the last bytes of a short run, one byte at a time.
// Nothing is written past the run.
DECODER_INLINE void CopyRun(uint8* to, const uint8* from, uint32 run) {
    if (from > to || to - from >= 8) {
        for (; run >= 8; run -= 8, to += 8, from += 8) {
            uint32 low, high;
            __builtin_memcpy(&low, from, 4);
            __builtin_memcpy(&high, from + 4, 4);
            __builtin_memcpy(to, &low, 4);
            __builtin_memcpy(to + 4, &high, 4);
        }
        if (run >= 4) {
            // Four to seven bytes as two words that meet or overlap inside
            // the run, both read before either is written.
            uint32 head, tail;
            __builtin_memcpy(&head, from, 4);
            __builtin_memcpy(&tail, from + run - 4, 4);
            __builtin_memcpy(to, &head, 4);
            __builtin_memcpy(to + run - 4, &tail, 4);
            return;
        }
    } else if (to - from == 1 && run >= 8) {
        uint32 four = *from * 0x01010101u;
        do {
            __builtin_memcpy(to, &four, 4);
            to += 4;
            from += 4;
            run -= 4;
        } while (run >= 4);
    }
    for (; run >= 3; run -= 3, to += 3, from += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    if (run != 0) {
        to[0] = from[0];
        if (run > 1) to[1] = from[1];
    }
}

// The same run out of line: for the copies of the symbol loop and the runs
// that meet the window's end.
void CopyBytesForward(uint8* to, const uint8* from, uint32 run);

// A copy between buffers that do not overlap (the window's flush into the
// output buffer, stored data into the window): whole words by the string
// instructions, then the last bytes.
void CopyBytesApart(uint8* to, const uint8* from, uint32 run);
