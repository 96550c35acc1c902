// InflateCodes, the literal/length and distance loop of every Huffman-coded
// block, and InflateFixed for blocks of type 1. Called by InflateBlock and
// InflateDynamic; writes into the SlidingWindow and hands each full window to
// FlushWindow.
#include "coded_blocks.h"
#include "decoder_state.h"
#include "inflate.h"
#include "engine/state.h"

const uint16 BitMasks[17] = {
    0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
    0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// RFC 1951 section 3.2.5: lengths of symbols 257 to 285; 286 and 287 do not
// occur in valid data and are marked invalid with 99.
const uint16 LengthBase[31] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
const uint16 LengthExtraBits[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};

// RFC 1951 section 3.2.5: distances of symbols 0 to 29.
const uint16 DistanceBase[30] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint16 DistanceExtraBits[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One symbol through the root table and any next-level tables. Null when the
// code is invalid or the input ran out; otherwise the entry, its bits dropped.
static inline const HuffmanEntry* LookUpSymbol(const HuffmanEntry* table, uint32 lookupBits,
                                               uint32 lookupMask, uint32& bits, uint32& count) {
    if (NeedBits(bits, count, lookupBits)) return nullptr;
    const HuffmanEntry* entry = table + (bits & lookupMask);
    while (entry->Operation > OpLinkBase) {
        if (entry->Operation == OpInvalid) return nullptr;
        DropBits(bits, count, entry->BitCount);
        uint32 indexBits = entry->Operation - OpLinkBase;
        if (NeedBits(bits, count, indexBits)) return nullptr;
        entry = entry->Next + (bits & BitMasks[indexBits]);
    }
    DropBits(bits, count, entry->BitCount);
    return entry;
}

// One run of a copy, which ends at or before the window's end: its bytes go
// in ascending order, so a source that overlaps them repeats them. Eight at a
// time where that gives the same bytes: the source is ahead of the
// destination, or at least eight bytes behind it.
static inline void CopyRun(uint8* to, const uint8* from, uint32 run) {
    if (from > to || to - from >= 8) {
        // Each piece is read whole before it is written.
        for (; run >= 8; run -= 8, to += 8, from += 8) {
            uint64 eight;
            __builtin_memcpy(&eight, from, 8);
            __builtin_memcpy(to, &eight, 8);
        }
        if (run & 4) {
            uint32 four;
            __builtin_memcpy(&four, from, 4);
            __builtin_memcpy(to, &four, 4);
            to += 4;
            from += 4;
        }
        if (run & 2) {
            uint16 two;
            __builtin_memcpy(&two, from, 2);
            __builtin_memcpy(to, &two, 2);
            to += 2;
            from += 2;
        }
        if (run & 1) *to = *from;
        return;
    }
    for (; run != 0; run--) *to++ = *from++;
}

int InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                 int32 literalLookupBits, int32 distanceLookupBits) {
    uint32 bits = BitBuffer;
    uint32 count = BitCount;
    uint32 position = WindowPosition;
    uint8* window = State.SlidingWindow;
    uint32 literalMask = BitMasks[literalLookupBits];
    uint32 distanceMask = BitMasks[distanceLookupBits];
    if (literalTable == nullptr) return 1;
    for (;;) {
        const HuffmanEntry* entry = LookUpSymbol(literalTable, literalLookupBits, literalMask, bits, count);
        if (entry == nullptr) return 1;
        uint32 operation = entry->Operation;
        if (operation == OpLiteral) {
            window[position++] = static_cast<uint8>(entry->Value);
            if (position == WindowSize) {
                FlushWindow(static_cast<uint16>(WindowSize));
                position = 0;
            }
            continue;
        }
        if (operation == OpEndOfBlock) {
            BitBuffer = bits;
            BitCount = static_cast<uint16>(count);
            WindowPosition = static_cast<uint16>(position);
            return 0;
        }

        if (NeedBits(bits, count, operation)) return 1;
        uint32 length = entry->Value + (bits & BitMasks[operation]);
        DropBits(bits, count, operation);
        // A block of literals may have no distance code at all.
        if (distanceTable == nullptr) return 1;
        entry = LookUpSymbol(distanceTable, distanceLookupBits, distanceMask, bits, count);
        if (entry == nullptr) return 1;
        operation = entry->Operation;
        if (NeedBits(bits, count, operation)) return 1;
        uint32 source = position - entry->Value - (bits & BitMasks[operation]);
        DropBits(bits, count, operation);

        // Runs end at the window's end, so no position is reduced per byte.
        do {
            source &= WindowSize - 1;
            uint32 run = WindowSize - (source > position ? source : position);
            if (run > length) run = length;
            length -= run;
            CopyRun(window + position, window + source, run);
            position += run;
            source += run;
            if (position == WindowSize) {
                FlushWindow(static_cast<uint16>(WindowSize));
                position = 0;
            }
        } while (length != 0);
    }
}

int InflateFixed() {
    // RFC 1951 section 3.2.6: the fixed literal/length and distance codes.
    uint16 lengths[288];
    uint32 s = 0;
    for (; s < 144; s++) lengths[s] = 8;
    for (; s < 256; s++) lengths[s] = 9;
    for (; s < 280; s++) lengths[s] = 7;
    for (; s < 288; s++) lengths[s] = 8;
    HuffmanEntry* literalTable;
    int32 literalBits = 7;
    BuildHuffmanTable(lengths, 288, 257, LengthBase, LengthExtraBits, &literalTable, &literalBits);

    for (s = 0; s < 30; s++) lengths[s] = 5;
    HuffmanEntry* distanceTable;
    int32 distanceBits = 5;
    // Incomplete (30 of 32 codes): result 1 is expected, and codes 30 and 31
    // decode as invalid.
    BuildHuffmanTable(lengths, 30, 0, DistanceBase, DistanceExtraBits, &distanceTable,
                      &distanceBits);

    int result = InflateCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeHuffmanTable(literalTable);
    FreeHuffmanTable(distanceTable);
    return result;
}
