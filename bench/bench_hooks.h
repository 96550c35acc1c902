// The benchmarks' way into the decoder: one whole stream decoded from memory
// into memory.
#pragma once
#include <stddef.h>

#include "engine/types.h"

// The Win32 benchmark compiles bench_hooks.cpp with the stub's options, under
// which functions take their first arguments in registers; the timing
// program, built with the C runtime's convention, calls it through this
// declaration.
#if defined(__i386__)
#define BENCH_ENTRY __attribute__((regparm(0)))
#else
#define BENCH_ENTRY
#endif

// Inflate over STREAM (SIZE bytes) into OUTPUT, with WINDOW (32 KiB and a
// little more) as the sliding window: its result; *PRODUCED gets the bytes
// written.
extern "C" BENCH_ENTRY int DecodeBenchStream(const uint8* stream, size_t size, uint8* output, uint8* window,
                                  size_t* produced);
