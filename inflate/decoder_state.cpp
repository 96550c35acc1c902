// The bit input's and the copy's out-of-line steps (decoder_state.h).
#include "decoder_state.h"

int32 TakeInputByte() {
    if (State.InputCount != 0) {
        uint32 byte = *State.InputPointer++;
        State.InputCount--;
        Decoder.InputByteSlot = static_cast<uint16>(byte);
        return static_cast<int32>(byte);
    }
    if (NextInputByte(&Decoder.InputByteSlot) == 0 && ++Decoder.BytesPastEnd > MaxBytesPastEnd) return -1;
    return Decoder.InputByteSlot;
}

int NeedBitsOutOfLine(uint32& bits, uint32& count, uint32 n) {
    return NeedBits(bits, count, n);
}

void CopyBytesForward(uint8* to, const uint8* from, uint32 run) {
    CopyRun(to, from, run);
}

void CopyBytesApart(uint8* to, const uint8* from, uint32 run) {
#if defined(__i386__) || defined(__x86_64__)
    // The direction flag is clear at every call, as the ABI requires.
    __SIZE_TYPE__ words = run >> 2;
    __SIZE_TYPE__ rest = run & 3;
    __asm__ volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
    __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(rest) : : "memory");
#else
    CopyRun(to, from, run);
#endif
}
