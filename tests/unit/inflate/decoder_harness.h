// The engine's side of the decoder for the native tests: NextInputByte,
// FlushOutput, the output pointer and fill, table memory and FatalMessage,
// supplied through the same declarations the stub's engine defines, plus a
// runner that sets a member up the way the extraction does and inflates it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/types.h"

typedef std::vector<uint8> Bytes;

struct InflateRun {
    int result = -1;               // Inflate's result; -1 when it left through the escape
    Bytes output;                  // every byte that reached the output path
    std::string fatal;             // FatalMessage's text, when it was called
    bool outputCapped = false;     // the output passed the run's cap
    std::vector<size_t> takenAtFlush;  // input bytes consumed at each FlushOutput
    bool flushedPartialBuffer = false; // FlushOutput saw a fill other than 2,048
    uint32 bytesPastEnd = 0;       // NextInputByte calls that found no byte
    size_t consumed = 0;           // input bytes consumed when Inflate returned
    long liveTablesAfter = 0;      // table blocks not freed when Inflate returned
};

struct InflateOptions {
    uint32 pieceSize = 2048;       // bytes per input refill (1: one per refill)
    size_t outputCap = 64u << 20;  // the run is stopped once more has come out
    bool toMemory = false;         // FlushOutput leaves the pointer where it is
};

// Runs Inflate over stream as one member: input counted and refilled like the
// engine's, output gathered from FlushOutput, the last partial buffer flushed
// after Inflate as ExtractMember does.
InflateRun RunInflate(const Bytes& stream, const InflateOptions& options = InflateOptions());

// The SlidingWindow, allocated at its exact size of 32,768 bytes; zero-filled
// again only by ResetWindow (the program's start-up).
uint8* TestWindow();
void ResetWindow();

// Table memory: zero-filled blocks that are counted; allocation number
// failAt (1 = the next one) fails, 0 = none fails.
struct TableMemoryCounters {
    long live = 0;
    long allocations = 0;
    long failAt = 0;
};
extern TableMemoryCounters TableMemory;
// True while block is a table block that has not been freed.
bool IsLiveTableBlock(const void* block);

// Frees the table blocks that a run left behind (a build that ran out of
// memory leaves the tables of the block's earlier builds); returns how many.
long FreeLeftoverTables();

// FlushWindow(count) with fill bytes (0x5A) already in the output buffer. The
// run's output is every byte that passed the buffer, those included, and the
// fill left behind is stored in *fillAfter.
InflateRun FlushWindowAfter(uint32 fill, uint16 count, uint32* fillAfter);

// Calls fn(arg) with the fatal escape armed; false (and the text in *fatal)
// when FatalMessage was called.
bool CallGuarded(void (*fn)(void*), void* arg, std::string* fatal);
