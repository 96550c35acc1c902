// The decoder's process-wide state (declared in decoder_state.h). Constant-
// initialised: Inflate sets what a stream needs at its start.
#include "decoder_state.h"

uint32 BitBuffer;
uint16 BitCount;
uint16 WindowPosition;
uint16 InputByteSlot;
uint16 BytesPastEnd;
