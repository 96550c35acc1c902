// Blocks of type 2: the header that carries the block's own Huffman codes.
#pragma once
#include "engine/types.h"

// Hidden, as the decoder's state (decoder_state.h).
#pragma GCC visibility push(hidden)
extern const uint16 CodeLengthOrder[19];
extern const int32 LiteralLookupBits;   // root bits asked for the literal/length table
extern const int32 DistanceLookupBits;  // root bits asked for the distance table
#pragma GCC visibility pop

// One block of type 2 whose header bits are taken: 0 after its end-of-block
// code, 1 for bad counts, an incomplete code, a run past the lengths' end or
// an invalid code, 2 for an over-subscribed code.
int InflateDynamic();
