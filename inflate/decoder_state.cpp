// The decoder's process-wide state (declared in decoder_state.h), constant-
// initialised: Inflate sets what a stream needs at its start; and the bit
// input's and the copy's out-of-line steps.
#include "decoder_state.h"

uint32 BitBuffer;
uint16 BitCount;
uint16 WindowPosition;
uint16 InputByteSlot;
uint16 BytesPastEnd;

int NeedBitsOutOfLine(uint32& bits, uint32& count, uint32 n) {
    return NeedBits(bits, count, n);
}

void CopyBytesForward(uint8* to, const uint8* from, uint32 run) {
    CopyRun(to, from, run);
}
