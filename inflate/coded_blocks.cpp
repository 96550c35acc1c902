// InflateCodes, the literal/length and distance loop of every Huffman-coded
// block, and InflateFixed for blocks of type 1. Called by InflateBlock and
// InflateDynamic; writes into the SlidingWindow and hands each full window to
// FlushWindow.
#include "coded_blocks.h"
#include "decoder_state.h"
#include "inflate.h"
#include "engine/state.h"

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
// read at most 15 + 5 + 15 + 13 bits, fewer than 8 bytes. The longest copy is
// fixed by the format.
const uint32 FastInputBytes = 8;
const uint32 MaxCopyLength = 258;

// A copy whose source starts before the window's start (and so at its end)
// or whose destination may reach the window's end: in runs that each end at
// the window's end or at the copy's, the window handed to FlushWindow
// whenever it is full. Returns the next position to write.
static DECODER_COLD uint8* CopyAcrossEnd(uint8* out, uint32 distance, uint32 length) {
    uint8* window = State.SlidingWindow;
    uint32 position = static_cast<uint32>(out - window);
    uint32 source = position - distance;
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
    return window + position;
}

// Need n bits (n at most 16) in the fast loop: whole bytes, each only while
// the bits held fall short, straight from the input piece, which is known to
// hold every byte a pair's fields can take.
#define FETCH_IN_PIECE(n)                                           \
    while (count < (n)) {                                           \
        bits |= static_cast<uint32>(*in++) << count;                \
        count += 8;                                                 \
    }

// The same near the end of the piece: each byte through TakeInputByte, which
// refills (reads, switches disks, decrypts) at the moment a call per byte
// would have; the input ran out further than a complete stream can need
// when it gives -1.
#define FETCH_BY_CALL(n)                                            \
    while (count < (n)) {                                           \
        int32 byte = TakeInputByte();                               \
        if (byte < 0) goto synced;                                  \
        bits |= static_cast<uint32>(byte) << count;                 \
        count += 8;                                                 \
    }

// From a root entry through the next-level tables it links to: the
// symbol's entry, its own bits not yet dropped; an invalid code leaves the
// loop through the label given.
#define FOLLOW_LINKS(entry, fetch, leave)                           \
    for (uint32 link; (link = entry->Operation) > OpLinkBase;) {    \
        if (link == OpInvalid) goto leave;                          \
        DropBits(bits, count, entry->BitCount);                     \
        link -= OpLinkBase;                                         \
        fetch(link);                                                \
        entry = entry->Next + (bits & LowBits(link));               \
    }

// The block's symbols: the bit buffer, bit count and window position live in
// locals and go back into the decoder state when the loop ends. While the
// input piece holds a whole pair's bytes and the window has room for the
// longest copy, no refill and no flush can fall inside a symbol, so the fast
// loop tests neither per byte and takes the bytes through a local pointer.
// Otherwise one symbol at a time goes through TakeInputByte, with the input
// state brought up to date first, and the window is handed to FlushWindow the
// moment it is full. Either way a byte is taken only when a field needs it.
// 0 after the end-of-block code, 1 at an invalid code or when the input ran
// out; after that nothing of the block's state is used again.
int InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                 int32 literalLookupBits, int32 distanceLookupBits) {
    if (literalTable == nullptr) literalTable = NoCodes;
    if (distanceTable == nullptr) distanceTable = NoCodes;
    const uint32 literalBits = static_cast<uint32>(literalLookupBits);
    const uint32 distanceBits = static_cast<uint32>(distanceLookupBits);
    const uint32 literalMask = LowBits(literalBits);
    const uint32 distanceMask = LowBits(distanceBits);
    uint32 bits = Decoder.BitBuffer;
    uint32 count = Decoder.BitCount;
    uint8* const window = State.SlidingWindow;
    uint8* const windowEnd = window + WindowSize;
    uint8* out = window + Decoder.WindowPosition;
    int result = 1;
    for (;;) {
        const uint8* in = State.InputPointer;
        const uint8* const inStart = in;
        const uint8* const inEnd = in + State.InputCount;
        while (static_cast<uint32>(inEnd - in) >= FastInputBytes &&
               static_cast<uint32>(windowEnd - out) > MaxCopyLength) {
            FETCH_IN_PIECE(literalBits);
            const HuffmanEntry* entry = literalTable + (bits & literalMask);
            if (entry->Operation != OpLiteral) FOLLOW_LINKS(entry, FETCH_IN_PIECE, stop);
            uint32 operation = entry->Operation;
            DropBits(bits, count, entry->BitCount);
            if (operation == OpLiteral) {
                *out++ = static_cast<uint8>(entry->Value);
                continue;
            }
            if (operation == OpEndOfBlock) {
                result = 0;
                goto stop;
            }
            FETCH_IN_PIECE(operation);
            uint32 length = entry->Value + (bits & LowBits(operation));
            DropBits(bits, count, operation);
            FETCH_IN_PIECE(distanceBits);
            entry = distanceTable + (bits & distanceMask);
            FOLLOW_LINKS(entry, FETCH_IN_PIECE, stop);
            operation = entry->Operation;
            DropBits(bits, count, entry->BitCount);
            FETCH_IN_PIECE(operation);
            uint32 distance = entry->Value + (bits & LowBits(operation));
            DropBits(bits, count, operation);
            // The destination stays clear of the window's end; a source
            // before the window's start is split out of line.
            if (distance > static_cast<uint32>(out - window)) {
                out = CopyAcrossEnd(out, distance, length);
                continue;
            }
            CopyBytesForward(out, out - distance, length);
            out += length;
        }
        result = -1;
    stop:
        // The input state as a call per byte would have left it; the
        // input-byte slot gets the byte taken last, so that a stream's end
        // repeats it.
        if (in != inStart) Decoder.InputByteSlot = in[-1];
        State.InputPointer = const_cast<uint8*>(in);
        State.InputCount = static_cast<uint32>(inEnd - in);
        if (result >= 0) break;
        result = 1;

        // One symbol near the end of the piece or of the window.
        FETCH_BY_CALL(literalBits);
        const HuffmanEntry* entry = literalTable + (bits & literalMask);
        FOLLOW_LINKS(entry, FETCH_BY_CALL, synced);
        uint32 operation = entry->Operation;
        DropBits(bits, count, entry->BitCount);
        if (operation == OpLiteral) {
            *out++ = static_cast<uint8>(entry->Value);
            if (out == windowEnd) {
                FlushWindow(static_cast<uint16>(WindowSize));
                out = window;
            }
            continue;
        }
        if (operation == OpEndOfBlock) {
            result = 0;
            break;
        }
        FETCH_BY_CALL(operation);
        uint32 length = entry->Value + (bits & LowBits(operation));
        DropBits(bits, count, operation);
        FETCH_BY_CALL(distanceBits);
        entry = distanceTable + (bits & distanceMask);
        FOLLOW_LINKS(entry, FETCH_BY_CALL, synced);
        operation = entry->Operation;
        DropBits(bits, count, entry->BitCount);
        FETCH_BY_CALL(operation);
        uint32 distance = entry->Value + (bits & LowBits(operation));
        DropBits(bits, count, operation);
        out = CopyAcrossEnd(out, distance, length);
    }
synced:
    Decoder.BitBuffer = bits;
    Decoder.BitCount = static_cast<uint16>(count);
    Decoder.WindowPosition = static_cast<uint16>(out - window);
    return result;
}
#undef FOLLOW_LINKS
#undef FETCH_BY_CALL
#undef FETCH_IN_PIECE

DECODER_COLD int InflateFixed() {
    // RFC 1951 section 3.2.6: the fixed literal/length and distance codes.
    uint16 lengths[288];
    uint32 s;
    for (s = 0; s < 288; s++) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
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
