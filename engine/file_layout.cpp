// The self-extractor file's layout rules, used by VerifyStubCrc and
// LoadConfigStrings (self_checks.cpp) and tested natively.
#include "file_layout.h"
#include "byte_helpers.h"
#include "self_checks.h"

// PE signature (4), file header (20) and the optional header of a 32-bit
// image (224): the section table follows.
static const uint32 PeHeadersBehindLfanew = 248;

// First-byte test, then all 8 bytes: the first copy counts.
uint32 FindMarker(const uint8* data, uint32 length, const uint8* marker) {
    if (length < 8) return NoMarker;
    for (uint32 i = 0; i <= length - 8; i++)
        if (data[i] == marker[0] && BytesDiffer(data + i, marker, 8) == 0) return i;
    return NoMarker;
}

uint32 EndOfPeHeaders(const uint8* fileStart) {
    uint32 lfanew = static_cast<uint32>(fileStart[0x3c]) | static_cast<uint32>(fileStart[0x3d]) << 8 |
                    static_cast<uint32>(fileStart[0x3e]) << 16 | static_cast<uint32>(fileStart[0x3f]) << 24;
    return lfanew + PeHeadersBehindLfanew;
}

// Limits of the fields the strings go to; entry 1 goes nowhere.
static const uint32 NoLimit = 0xFFFFFFFF;
static const uint32 EntryLimits[ConfigEntries] = {260, NoLimit, 513, 64, 511};

int SplitConfigStrings(const char* block, uint32 length, bool32 withTitle,
                       const char* entries[ConfigEntries]) {
    uint32 start = 0;
    for (int entry = 0; entry < ConfigEntries; entry++) {
        uint32 end = start;
        while (end < length && block[end]) end++;
        if (end == length) return 0;
        uint32 limit = EntryLimits[entry];
        if (entry == ConfigTitle && !withTitle) limit = NoLimit;
        if (end - start > limit) return 0;
        entries[entry] = block + start;
        start = end + 1;
    }
    return 1;
}
