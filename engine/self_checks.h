// The self-extractor file's self-checks and its configuration strings.
#pragma once
#include "types.h"

void VerifyStubCrc(uint32 rangeEnd, uint32 expected, const void* marker);
void LoadConfigStrings();
bool32 VerifyEntryPoint();
uint32 EndOfPeHeaders(const uint8* fileStart);
