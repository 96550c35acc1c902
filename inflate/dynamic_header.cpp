// InflateDynamic: reads a dynamic block's counts, its code-length code and the
// run-length coded lengths of its two codes (RFC 1951 section 3.2.7), builds
// the block's tables and decodes its data with InflateCodes. Called by
// InflateBlock; every table it builds is freed before it returns.
#include "dynamic_header.h"
#include "coded_blocks.h"
#include "decoder_state.h"
#include "huffman_tables.h"

// RFC 1951 section 3.2.7: the order of the code-length code's lengths.
const uint16 CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
const int32 LiteralLookupBits = 9;
const int32 DistanceLookupBits = 6;

// Fixed by the deflate format: 286 literal/length and 30 distance codes at most.
const uint32 MaxLiteralCodes = 286;
const uint32 MaxDistanceCodes = 30;

// Reads the run-length coded lengths into lengths[0 .. total - 1] through the
// code-length table. 0, or 1 for a run past the total or input run out.
static int ReadCodeLengths(const HuffmanEntry* table, int32 lookupBits, uint16* lengths,
                           uint32 total, uint32& bits, uint32& count) {
    uint32 stored = 0;
    uint32 previous = 0;
    while (stored < total) {
        if (NeedBitsOutOfLine(bits, count, lookupBits)) return 1;
        const HuffmanEntry* entry = table + (bits & LowBits(lookupBits));
        DropBits(bits, count, entry->BitCount);
        uint32 symbol = entry->Value;
        if (symbol < 16) {
            lengths[stored++] = static_cast<uint16>(symbol);
            previous = symbol;
            continue;
        }
        uint32 runBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        uint32 runBase = symbol == 18 ? 11 : 3;
        if (NeedBitsOutOfLine(bits, count, runBits)) return 1;
        uint32 run = runBase + (bits & LowBits(runBits));
        DropBits(bits, count, runBits);
        if (symbol != 16) previous = 0;
        if (run > total - stored) return 1;
        while (run-- != 0) lengths[stored++] = static_cast<uint16>(previous);
    }
    return 0;
}

// Reads the three counts, the code-length code and the code lengths. 0 with
// the two counts set, else the block's result.
static int ReadCodeLengthsHeader(uint16* lengths, uint32& literalCount, uint32& distanceCount) {
    uint32 bits = Decoder.BitBuffer;
    uint32 count = Decoder.BitCount;
    if (NeedBitsOutOfLine(bits, count, 5)) return 1;
    literalCount = 257 + (bits & LowBits(5));
    DropBits(bits, count, 5);
    if (NeedBitsOutOfLine(bits, count, 5)) return 1;
    distanceCount = 1 + (bits & LowBits(5));
    DropBits(bits, count, 5);
    if (NeedBitsOutOfLine(bits, count, 4)) return 1;
    uint32 codeLengthCount = 4 + (bits & LowBits(4));
    DropBits(bits, count, 4);
    if (literalCount > MaxLiteralCodes || distanceCount > MaxDistanceCodes) return 1;

    uint32 n = 0;
    for (; n < codeLengthCount; n++) {
        if (NeedBitsOutOfLine(bits, count, 3)) return 1;
        lengths[CodeLengthOrder[n]] = static_cast<uint16>(bits & LowBits(3));
        DropBits(bits, count, 3);
    }
    for (; n < 19; n++) lengths[CodeLengthOrder[n]] = 0;

    HuffmanEntry* table;
    int32 lookupBits = 7;
    int result = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, &table, &lookupBits);
    if (result == 2) return 2;
    if (result == 1) {
        FreeHuffmanTable(table);
        return 1;
    }
    // Every length 0: there is no table to look the lengths up in.
    if (table == nullptr) return 1;
    result = ReadCodeLengths(table, lookupBits, lengths, literalCount + distanceCount, bits, count);
    FreeHuffmanTable(table);
    if (result != 0) return result;
    Decoder.BitBuffer = bits;
    Decoder.BitCount = static_cast<uint16>(count);
    return 0;
}

int InflateDynamic() {
    uint16 lengths[MaxLiteralCodes + MaxDistanceCodes];
    uint32 literalCount, distanceCount;
    int result = ReadCodeLengthsHeader(lengths, literalCount, distanceCount);
    if (result != 0) return result;

    HuffmanEntry* literalTable;
    int32 literalBits = LiteralLookupBits;
    result = BuildHuffmanTable(lengths, literalCount, 257, LengthBase, LengthExtraBits,
                               &literalTable, &literalBits);
    if (result == 2) return 2;
    if (result == 1) {
        FreeHuffmanTable(literalTable);
        return 1;
    }

    HuffmanEntry* distanceTable;
    int32 distanceBits = DistanceLookupBits;
    result = BuildHuffmanTable(lengths + literalCount, distanceCount, 0, DistanceBase,
                               DistanceExtraBits, &distanceTable, &distanceBits);
    if (result != 0) {
        if (result == 1) FreeHuffmanTable(distanceTable);
        FreeHuffmanTable(literalTable);
        return result;
    }

    result = InflateCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeHuffmanTable(literalTable);
    FreeHuffmanTable(distanceTable);
    return result;
}
