// Multi-level decoding tables of canonical Huffman codes (RFC 1951 section
// 3.2.2), built from a list of code lengths. Used by the coded blocks and the
// dynamic block header; each block frees the tables it built before it ends.
#pragma once
#include "engine/types.h"

// Operations of an entry. 0 to 13 are a symbol's count of extra bits.
enum HuffmanOperation {
    OpEndOfBlock = 15,  // a simple symbol of 256 or above (symbol 256)
    OpLiteral = 16,     // a simple symbol below 256
    OpLinkBase = 16,    // 17 to 32: a link to a table of (operation - 16) index bits
    OpInvalid = 99,     // a code without a symbol, or a symbol marked invalid
};

struct HuffmanEntry {
    uint8 Operation;  // see HuffmanOperation
    uint8 BitCount;   // symbol: code bits this level consumes; link: index bits of its table
    union {
        uint16 Value;        // symbol, or the symbol's base
        HuffmanEntry* Next;  // link: the next-level table
    };
};

// Every table is allocated with one hidden entry in front of it, whose Next
// chains the tables of one build in allocation order, root first.
// Results: 0 complete (also every length 0, or longest length 1), 1 incomplete,
// 2 over-subscribed (nothing allocated, *root untouched). *rootLookupBits is
// the preferred root width on entry and the width to use on return. Running
// out of memory does not return.
int BuildHuffmanTable(const uint16* lengths, uint32 count, uint32 firstNonSimple,
                      const uint16* bases, const uint16* extraBits,
                      HuffmanEntry** root, int32* rootLookupBits);

// Frees every table of the chain that starts at root (none: nothing). Returns 0.
int FreeHuffmanTable(HuffmanEntry* root);
