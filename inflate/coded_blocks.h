// Huffman-coded blocks: the decoding loop that fixed and dynamic blocks share,
// the fixed block, and the constant tables both block types build from.
#pragma once
#include "engine/types.h"
#include "huffman_tables.h"

// Hidden, as the decoder's state (decoder_state.h).
#pragma GCC visibility push(hidden)
extern const uint16 LengthBase[31];        // symbols 257 to 287
extern const uint16 LengthExtraBits[31];   // 99 marks 286 and 287 invalid
extern const uint16 DistanceBase[30];      // symbols 0 to 29
extern const uint16 DistanceExtraBits[30];
#pragma GCC visibility pop

// The low n bits of a word (n at most 16), as a mask.
constexpr uint32 LowBits(uint32 n) {
    return (1u << n) - 1;
}

// Decodes the rest of the current block: 0 after its end-of-block code, 1 at
// an invalid code (also any lookup in a table that does not exist).
int InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                 int32 literalLookupBits, int32 distanceLookupBits);

// One block of type 1 whose header bits are taken: 0, or 1 at an invalid code.
int InflateFixed();
