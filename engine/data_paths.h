// Member data input and output paths, and the in-memory mode in which the
// program's own Deflate streams are inflated (fields in ExtractState).
#pragma once
#include "types.h"

const uint32 IoBufferUse = 2048;   // bytes of InputBuffer/OutputBuffer in use
const uint32 IoBufferSize = 2068;  // bytes allocated for each
const uint32 MeterStepBytes = 65536;  // the meter moves at most once per this many

// 8 after a byte was put into *slot, 0 when no byte is left (slot untouched).
int NextInputByte(uint16* slot);
uint32 FillInputBuffer();
// Empties the output buffer whatever its fill; returns 0.
int FlushOutput();
// Reads exactly count bytes into buffer and puts a NUL behind them.
void ReadExact(uint32 count, void* buffer);

// Inflates a built-in Deflate stream of length bytes into destination, of
// which at most size bytes are stored; returns how many bytes the stream
// decoded to, so a result above size tells of an overrun. Needs the
// OutputBuffer (obtained at start-up).
uint32 InflateToMemory(const uint8* stream, uint32 length, uint8* destination, uint32 size);
