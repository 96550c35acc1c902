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
