// The Deflate decoder (RFC 1951): one whole stream per call, input through
// NextInputByte, output through FlushWindow into the engine's output path.
#pragma once
#include "engine/types.h"

// 0 when the last block ended and the window was flushed; else the first
// nonzero result of a block (1 bad data, 2 block type 3 or over-subscribed).
int Inflate();
void FlushWindow(uint16 count);

// One block: reads its header, stores its BFINAL bit into *last and returns
// the result of its step (2 for block type 3).
int InflateBlock(int* last);
// One block of type 0 whose header bits are taken: 0, or 1 when LEN and NLEN
// do not match.
int InflateStored();
