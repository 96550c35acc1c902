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

// A code without any codes (every length 0) has no table; this one stands in
// for it: no index bits, and its one entry is invalid.
static const HuffmanEntry NoCodes[1] = {{OpInvalid, 0, {0}}};

// The most input one literal/length and distance pair can take: its fields
// read at most 15 + 5 + 15 + 13 bits, and the bit buffer may keep up to 23 of
// the bits fetched; 8 bytes cover both. The longest copy is fixed by the
// format.
const uint32 FastInputBytes = 8;
const uint32 MaxCopyLength = 258;

// One symbol through the root table and any next-level tables. Null when the
// code is invalid or the input ran out; otherwise the entry, its bits dropped.
static const HuffmanEntry* LookUpSymbol(const HuffmanEntry* table, uint32 lookupBits, uint32& bits,
                                        uint32& count) {
    if (NeedBitsOutOfLine(bits, count, lookupBits)) return nullptr;
    const HuffmanEntry* entry = table + (bits & BitMasks[lookupBits]);
    while (entry->Operation > OpLinkBase) {
        if (entry->Operation == OpInvalid) return nullptr;
        DropBits(bits, count, entry->BitCount);
        uint32 indexBits = entry->Operation - OpLinkBase;
        if (NeedBitsOutOfLine(bits, count, indexBits)) return nullptr;
        entry = entry->Next + (bits & BitMasks[indexBits]);
    }
    DropBits(bits, count, entry->BitCount);
    return entry;
}

// Need n bits in the symbol loop, from its local input pointer: no field is
// wider than 16 bits, so two bytes at most, each only while the bits held
// fall short.
#define FETCH(n)                                         \
    if (count < (n)) {                                   \
        bits |= static_cast<uint32>(*in++) << count;     \
        count += 8;                                      \
        if (count < (n)) {                               \
            bits |= static_cast<uint32>(*in++) << count; \
            count += 8;                                  \
        }                                                \
    }

// From a root entry of the symbol loop through the next-level tables it
// links to: the symbol's entry, its own bits not yet dropped, or null at an
// invalid code.
static DECODER_INLINE const HuffmanEntry* FollowLinks(const HuffmanEntry* entry, uint32& bits, uint32& count,
                                                      const uint8*& in) {
    uint32 operation = entry->Operation;
    while (operation > OpLinkBase) {
        if (operation == OpInvalid) return nullptr;
        DropBits(bits, count, entry->BitCount);
        operation -= OpLinkBase;
        FETCH(operation);
        entry = entry->Next + (bits & BitMasks[operation]);
        operation = entry->Operation;
    }
    return entry;
}

// Symbols while the current input piece holds a whole pair's bytes and the
// window has room for the longest copy, so that no field needs a refill and
// no write reaches the window's end (where the flush must come): bytes are
// still taken one at a time, each when a field needs it, but through local
// copies of the input pointer, bit buffer, bit count and window position,
// which go back into the decoder state when it stops. 0 at the end-of-block
// code, 1 at an invalid code, -1 when the piece or the window runs short.
static DECODER_INLINE int DecodeWhileRoomy(const HuffmanEntry* literalTable, uint32 literalBits,
                                           const HuffmanEntry* distanceTable, uint32 distanceBits) {
    uint32 bits = BitBuffer;
    uint32 count = BitCount;
    uint8* window = State.SlidingWindow;
    uint8* out = window + WindowPosition;
    const uint8* const outStop = window + WindowSize - MaxCopyLength;
    const uint8* const inStart = State.InputPointer;
    const uint8* in = inStart;
    const uint8* const inStop = in + State.InputCount - (FastInputBytes - 1);
    const uint32 literalMask = BitMasks[literalBits];
    const uint32 distanceMask = BitMasks[distanceBits];
    int result = -1;
    do {
        FETCH(literalBits);
        const HuffmanEntry* entry = literalTable + (bits & literalMask);
        uint32 operation = entry->Operation;
        if (operation == OpLiteral) {
            DropBits(bits, count, entry->BitCount);
            *out++ = static_cast<uint8>(entry->Value);
            continue;
        }
        entry = FollowLinks(entry, bits, count, in);
        if (entry == nullptr) {
            result = 1;
            break;
        }
        operation = entry->Operation;
        DropBits(bits, count, entry->BitCount);
        if (operation == OpLiteral) {
            *out++ = static_cast<uint8>(entry->Value);
            continue;
        }
        if (operation == OpEndOfBlock) {
            result = 0;
            break;
        }

        FETCH(operation);
        uint32 length = entry->Value + (bits & BitMasks[operation]);
        DropBits(bits, count, operation);
        FETCH(distanceBits);
        entry = FollowLinks(distanceTable + (bits & distanceMask), bits, count, in);
        if (entry == nullptr) {
            result = 1;
            break;
        }
        operation = entry->Operation;
        DropBits(bits, count, entry->BitCount);
        FETCH(operation);
        uint32 distance = entry->Value + (bits & BitMasks[operation]);
        DropBits(bits, count, operation);

        // The destination stays clear of the window's end; a source before
        // the window's start comes from its end, and from its start on.
        const uint8* from = out - distance;
        if (distance > static_cast<uint32>(out - window)) {
            from += WindowSize;
            uint32 run = static_cast<uint32>(window + WindowSize - from);
            if (run < length) {
                CopyBytesForward(out, from, run);
                out += run;
                length -= run;
                from = window;
            }
        }
        CopyRun(out, from, length);
        out += length;
    } while (in < inStop && out < outStop);
    if (in != inStart) InputByteSlot = in[-1];
    State.InputCount -= static_cast<uint32>(in - inStart);
    State.InputPointer = const_cast<uint8*>(in);
    BitBuffer = bits;
    BitCount = static_cast<uint16>(count);
    WindowPosition = static_cast<uint16>(out - window);
    return result;
}
#undef FETCH

// One symbol near the end of the input piece or of the window, each byte
// through the bit input and the copy split in runs at the window's end.
// Returns as DecodeWhileRoomy does.
static int DecodeOneSymbol(const HuffmanEntry* literalTable, uint32 literalBits,
                           const HuffmanEntry* distanceTable, uint32 distanceBits) {
    uint32 bits = BitBuffer;
    uint32 count = BitCount;
    uint32 position = WindowPosition;
    uint8* window = State.SlidingWindow;
    const HuffmanEntry* entry = LookUpSymbol(literalTable, literalBits, bits, count);
    if (entry == nullptr) return 1;
    uint32 operation = entry->Operation;
    if (operation == OpLiteral) {
        window[position++] = static_cast<uint8>(entry->Value);
        if (position == WindowSize) {
            FlushWindow(static_cast<uint16>(WindowSize));
            position = 0;
        }
    } else if (operation != OpEndOfBlock) {
        if (NeedBitsOutOfLine(bits, count, operation)) return 1;
        uint32 length = entry->Value + (bits & BitMasks[operation]);
        DropBits(bits, count, operation);
        entry = LookUpSymbol(distanceTable, distanceBits, bits, count);
        if (entry == nullptr) return 1;
        operation = entry->Operation;
        if (NeedBitsOutOfLine(bits, count, operation)) return 1;
        uint32 source = position - entry->Value - (bits & BitMasks[operation]);
        DropBits(bits, count, operation);

        // Runs end at the window's end, so no position is reduced per byte.
        do {
            source &= WindowSize - 1;
            uint32 run = WindowSize - (source > position ? source : position);
            if (run > length) run = length;
            length -= run;
            CopyBytesForward(window + position, window + source, run);
            position += run;
            source += run;
            if (position == WindowSize) {
                FlushWindow(static_cast<uint16>(WindowSize));
                position = 0;
            }
        } while (length != 0);
    }
    BitBuffer = bits;
    BitCount = static_cast<uint16>(count);
    WindowPosition = static_cast<uint16>(position);
    return operation == OpEndOfBlock ? 0 : -1;
}

// The block's state lives in BitBuffer, BitCount and WindowPosition between
// the two steps; after an invalid code nothing of it is used again.
int InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                 int32 literalLookupBits, int32 distanceLookupBits) {
    if (literalTable == nullptr) literalTable = NoCodes;
    if (distanceTable == nullptr) distanceTable = NoCodes;
    for (;;) {
        int result = -1;
        if (State.InputCount >= FastInputBytes && WindowPosition < WindowSize - MaxCopyLength)
            result = DecodeWhileRoomy(literalTable, literalLookupBits, distanceTable, distanceLookupBits);
        if (result < 0)
            result = DecodeOneSymbol(literalTable, literalLookupBits, distanceTable, distanceLookupBits);
        if (result >= 0) return result;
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
