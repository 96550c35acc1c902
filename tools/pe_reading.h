// What the builder needs of the stub's PE headers: the entry point that
// VerifyEntryPoint compares, and the end of the headers where the CRC range
// starts when the section-table flag is set.
#pragma once
#include "refusal.h"

struct StubImage {
    std::uint32_t peHeaderOffset;  // e_lfanew
    std::uint32_t entryPointRva;   // AddressOfEntryPoint of the optional header
    std::uint32_t endOfPeHeaders;  // e_lfanew + 248: the section table of a PE32 image
};

// Refuses a stub that is not a PE32 image.
StubImage ReadStubImage(const Bytes& stub);
