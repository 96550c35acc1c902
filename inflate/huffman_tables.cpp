// BuildHuffmanTable and FreeHuffmanTable: the multi-level decoding tables of
// one canonical Huffman code (RFC 1951 section 3.2.2). Called by InflateFixed
// and InflateDynamic; table memory comes from AllocateTableMemory.
#include "huffman_tables.h"
#include "table_memory.h"
#include "engine/fatal_messages.h"

// Fixed by the deflate format: no code is longer than 16 bits (15 in Deflate's
// own codes) and no code has more than 288 symbols.
const int32 MaxCodeLength = 16;
const uint32 MaxSymbols = 288;

// The unused patterns of an incomplete code are added as codes of the longest
// length. Returns the number added, or -1 when the code is over-subscribed.
static int32 CompleteCode(uint32* lengthCounts, int32 shortest, int32 longest) {
    int32 unused = 1 << shortest;
    for (int32 n = shortest; n < longest; n++) {
        unused -= static_cast<int32>(lengthCounts[n]);
        if (unused < 0) return -1;
        unused <<= 1;
    }
    unused -= static_cast<int32>(lengthCounts[longest]);
    if (unused < 0) return -1;
    lengthCounts[longest] += unused;
    return unused;
}

// The index bits of a next-level table whose first code has length k and whose
// level starts at code bit w: the narrowest width whose patterns the codes of
// this and the following lengths fill, never wider than limit.
static int32 NextTableBits(const uint32* lengthCounts, int32 k, int32 w, uint32 codesLeft,
                           int32 limit) {
    int32 j = k - w;
    // A table on the way to a deeper level holds only links and takes the
    // full width; a wider one would leave entries that nothing fills.
    if (j >= limit) return limit;
    uint32 patterns = 1u << j;
    if (patterns > codesLeft + 1) {
        patterns -= codesLeft + 1;
        while (j < limit) {
            j++;
            patterns <<= 1;
            if (patterns <= lengthCounts[w + j]) break;
            patterns -= lengthCounts[w + j];
        }
    }
    return j;
}

int BuildHuffmanTable(const uint16* lengths, uint32 count, uint32 firstNonSimple,
                      const uint16* bases, const uint16* extraBits,
                      HuffmanEntry** root, int32* rootLookupBits) {
    uint32 lengthCounts[MaxCodeLength + 1] = {};
    for (uint32 s = 0; s < count; s++) lengthCounts[lengths[s]]++;
    if (lengthCounts[0] == count) {
        *root = nullptr;
        *rootLookupBits = 0;
        return 0;
    }

    int32 shortest = 1;
    while (lengthCounts[shortest] == 0) shortest++;
    int32 longest = MaxCodeLength;
    while (lengthCounts[longest] == 0) longest--;
    int32 l = *rootLookupBits;
    if (l < shortest) l = shortest;
    if (l > longest) l = longest;
    *rootLookupBits = l;

    uint32 symbolsUsed = count - lengthCounts[0];
    int32 unused = CompleteCode(lengthCounts, shortest, longest);
    if (unused < 0) return 2;

    // The symbols sorted by length, in increasing order within one length.
    uint16 sorted[MaxSymbols];
    uint32 offsets[MaxCodeLength + 2];
    offsets[1] = 0;
    for (int32 n = 1; n <= MaxCodeLength; n++) offsets[n + 1] = offsets[n] + lengthCounts[n];
    for (uint32 s = 0; s < count; s++)
        if (lengths[s] != 0) sorted[offsets[lengths[s]]++] = static_cast<uint16>(s);

    HuffmanEntry* tables[MaxCodeLength + 1];
    uint32 tableSizes[MaxCodeLength + 1];
    uint32 sharedBits[MaxCodeLength + 1];
    HuffmanEntry** linkPlace = root;
    HuffmanEntry entry = {};
    uint32 next = 0;
    uint32 code = 0;  // bit-reversed, first code bit lowest
    int32 h = -1;
    int32 w = -l;
    for (int32 k = shortest; k <= longest; k++) {
        for (uint32 codesLeft = lengthCounts[k]; codesLeft-- != 0;) {
            while (k > w + l) {
                h++;
                w += l;
                int32 limit = longest - w < l ? longest - w : l;
                int32 j = NextTableBits(lengthCounts, k, w, codesLeft, limit);
                uint32 size = 1u << j;
                HuffmanEntry* block = static_cast<HuffmanEntry*>(
                    AllocateTableMemory((size + 1) * sizeof(HuffmanEntry)));
                if (block == nullptr) {
                    if (h > 0) FreeHuffmanTable(*root);
                    FatalMessage("not enough memory");
                }
                *linkPlace = block + 1;
                linkPlace = &block->Next;
                block->Next = nullptr;
                tables[h] = block + 1;
                tableSizes[h] = size;
                sharedBits[h] = code & ((1u << w) - 1);
                if (h > 0) {
                    entry.Operation = static_cast<uint8>(OpLinkBase + j);
                    entry.BitCount = static_cast<uint8>(l);
                    entry.Next = block + 1;
                    tables[h - 1][code >> (w - l)] = entry;
                }
            }

            entry.BitCount = static_cast<uint8>(k - w);
            if (next >= symbolsUsed) {
                entry.Operation = OpInvalid;
            } else {
                uint32 symbol = sorted[next++];
                if (symbol < firstNonSimple) {
                    entry.Operation = symbol < 256 ? OpLiteral : OpEndOfBlock;
                    entry.Value = static_cast<uint16>(symbol);
                } else {
                    entry.Operation = static_cast<uint8>(extraBits[symbol - firstNonSimple]);
                    entry.Value = bases[symbol - firstNonSimple];
                }
            }
            // A code shorter than its table's index bits fills every entry
            // whose low bits it matches.
            uint32 step = 1u << (k - w);
            for (uint32 index = code >> w; index < tableSizes[h]; index += step)
                tables[h][index] = entry;

            uint32 bit = 1u << (k - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            while ((code & ((1u << w) - 1)) != sharedBits[h]) {
                h--;
                w -= l;
            }
        }
    }
    return unused != 0 && longest != 1 ? 1 : 0;
}

int FreeHuffmanTable(HuffmanEntry* root) {
    HuffmanEntry* table = root;
    while (table != nullptr) {
        HuffmanEntry* block = table - 1;
        table = block->Next;
        FreeTableMemory(block);
    }
    return 0;
}
