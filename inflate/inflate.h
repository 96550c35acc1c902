// The Deflate decoder (RFC 1951): one whole stream per call, input through
// NextInputByte, output through FlushWindow into the engine's output path.
#pragma once
#include "engine/types.h"

// 0 when the last block ended and the window was flushed; else the first
// nonzero result of a block (1 bad data, 2 block type 3 or over-subscribed).
int Inflate();
void FlushWindow(uint16 count);
