// The program's own byte copy, compare and fill; every subsystem uses them.
#pragma once
#include "types.h"

// Copies count bytes upwards, byte by byte; returns dest.
void* CopyBytes(void* dest, const void* source, uint32 count);

// 1 at the first pair that differs (nothing behind it is read), 0 when all
// count pairs are equal, also for a count of 0.
int BytesDiffer(const void* first, const void* second, uint32 count);

// Characters of a NUL-terminated text, the NUL not counted.
uint32 TextLength(const char* text);

// Sets count bytes to the low 8 bits of value, four at a time, then the rest.
void* FillBytes(void* dest, uint32 value, uint32 count);

// Sets count bytes to 0 through volatile stores, so that the compiler keeps
// them even when the memory is released right after: for secrets such as the
// typed password. Returns dest.
void* WipeBytes(void* dest, uint32 count);
