// BuildHuffmanTable and FreeHuffmanTable: the table structure of the fixed
// codes and of the small codes whose every entry is known, the results for
// complete, incomplete and over-subscribed lengths, every table freed, and
// out-of-memory at the first and at a later table.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "decoder_harness.h"
#include "inflate/coded_blocks.h"
#include "inflate/huffman_tables.h"

namespace {

// Code lengths go through BuildHuffmanTable, and the resulting tables are compared with canonical
// codes worked out separately. BuildCode returns a Build holding the result, the root and the
// number of blocks allocated; the tests then read entries directly, walk the chain of tables, or
// look patterns up with Decode. FreeBuild ends such a test by checking that the live count falls
// by that same number. TableMemory is shared by all of this: its live count is read as a
// difference, and its failAt must be back at 0 before other code builds tables.
struct Build {
    int result = -1;
    // Points at the first entry that can be indexed. The hidden entry that links to the next table
    // is root[-1].
    HuffmanEntry* root = nullptr;
    // Holds the asked root width going in and the width the root really has coming out, so lookups
    // must use the value after the build.
    int32 bits = 0;
    long tables = 0;  // blocks allocated by the build
};

// Symbols below firstNonSimple become literals, or end-of-block from 256 up. The others take Value
// from bases and Operation from extra, both indexed by symbol - firstNonSimple. The two pointers
// may stay null only when firstNonSimple covers every symbol.
Build BuildCode(const std::vector<uint16>& lengths, int32 asked, uint32 firstNonSimple,
                const uint16* bases = nullptr, const uint16* extra = nullptr) {
    Build b;
    b.bits = asked;
    // Taking the difference keeps blocks that were already live out of the count for this build.
    long before = TableMemory.live;
    b.result = BuildHuffmanTable(lengths.data(), static_cast<uint32>(lengths.size()),
                                 firstNonSimple, bases, extra, &b.root, &b.bits);
    b.tables = TableMemory.live - before;
    return b;
}

// Needs the Build as BuildCode filled it, because b.tables is the number of blocks expected to go.
// Call it once per build, after the last look at an entry.
void FreeBuild(const Build& b) {
    long before = TableMemory.live;
    EXPECT_EQ(FreeHuffmanTable(b.root), 0);
    EXPECT_EQ(TableMemory.live, before - b.tables) << "every table of the build is freed";
}

// The tables of a build, root first, by following the hidden entries.
std::vector<const HuffmanEntry*> Chain(const HuffmanEntry* root) {
    std::vector<const HuffmanEntry*> chain;
    // Next points behind the following table's own hidden entry, so the same t - 1 step works for
    // each table. A null Next ends the chain.
    for (const HuffmanEntry* t = root; t != nullptr; t = (t - 1)->Next) {
        EXPECT_TRUE(IsLiveTableBlock(t - 1)) << "a table starts behind its hidden entry";
        chain.push_back(t);
    }
    return chain;
}

// A lookup as InflateCodes makes it: the entry the low bits of pattern reach,
// and how many bits the code occupies (its bit counts summed).
struct Decoded {
    const HuffmanEntry* entry;
    uint32 bits;
};

// rootBits must be the width the build returned, not the one asked for. With the fixed code, a
// 9-bit literal first reaches a link with BitCount 7, then an entry with BitCount 2 in a table of
// 2 index bits, which sums to 9.
Decoded Decode(const HuffmanEntry* root, int32 rootBits, uint32 pattern) {
    const HuffmanEntry* e = root + (pattern & ((1u << rootBits) - 1));
    uint32 used = 0;
    // An invalid entry needs its own test because it has no next table to follow. Anything at or
    // below OpLinkBase is a final entry.
    while (e->Operation > OpLinkBase && e->Operation != OpInvalid) {
        used += e->BitCount;
        pattern >>= e->BitCount;
        uint32 indexBits = e->Operation - OpLinkBase;
        e = e->Next + (pattern & ((1u << indexBits) - 1));
    }
    // The final entry counts just the bits used inside its own table, so the bits dropped by the
    // links are added to get the full code length.
    return {e, used + e->BitCount};
}

// Canonical codes of RFC 1951 section 3.2.2, bit-reversed so that the first
// code bit is lowest, as the bit buffer holds them.
std::vector<uint32> ReversedCodes(const std::vector<uint16>& lengths) {
    // Slots 0 to 16 cover the longest length the tests use. For lengths {1, 2}, next[1] is 0 and
    // next[2] is (0 + 1) << 1 = 2, so symbol 1 has code 10, which reversed is index 1.
    uint32 counts[17] = {}, next[17] = {};
    for (uint16 l : lengths) counts[l]++;
    // Symbols of length 0 have no code. Left in, their count would shift the first code of every
    // length.
    counts[0] = 0;
    for (int n = 1, code = 0; n <= 16; n++) {
        code = (code + counts[n - 1]) << 1;
        next[n] = code;
    }
    std::vector<uint32> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); s++) {
        uint32 l = lengths[s];
        if (l == 0) continue;
        // Symbols of equal length take consecutive codes in symbol order, so this loop must run
        // upwards. The reversal turns 110 into 011, for example.
        uint32 code = next[l]++, reversed = 0;
        for (uint32 i = 0; i < l; i++) reversed |= ((code >> (l - 1 - i)) & 1) << i;
        codes[s] = reversed;
    }
    return codes;
}

// All 288 lengths are needed to make the code complete, even though 286 and 287 stand for no
// length: 24 codes of 7 bits, 152 of 8 and 112 of 9 fill the code space exactly.
std::vector<uint16> FixedLiteralLengths() {
    std::vector<uint16> l(288);
    for (int s = 0; s < 288; s++) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return l;
}

// The 24 codes of 7 bits end in the root, which leaves 128 - 24 = 104 entries as links. The 152
// codes of 8 bits pair up in 76 tables of 1 index bit, and the 112 codes of 9 bits fill 28 tables
// of 2. With the root that makes 105 blocks.
TEST(HuffmanTables, FixedLiteralLengthCodeHas104NextLevelTables) {
    Build b = BuildCode(FixedLiteralLengths(), 7, 257, LengthBase, LengthExtraBits);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.bits, 7);
    std::vector<const HuffmanEntry*> chain = Chain(b.root);
    EXPECT_EQ(chain.size(), 105u);
    EXPECT_EQ(b.tables, 105);

    // Keyed by table, so two root entries linking to the same table would bring the size below
    // 104.
    std::map<const HuffmanEntry*, int> nextLevel;  // table -> index bits
    for (int i = 0; i < 128; i++) {
        const HuffmanEntry& e = b.root[i];
        if (e.Operation > OpLinkBase && e.Operation != OpInvalid) {
            EXPECT_EQ(e.BitCount, 7) << "a link drops the root's index bits";
            nextLevel[e.Next] = e.Operation - OpLinkBase;
        }
    }
    int oneBit = 0, twoBits = 0;
    for (auto& t : nextLevel) (t.second == 1 ? oneBit : twoBits)++;
    EXPECT_EQ(nextLevel.size(), 104u);
    EXPECT_EQ(oneBit, 76);
    EXPECT_EQ(twoBits, 28);
    EXPECT_EQ(chain[0], b.root);
    for (size_t i = 1; i < chain.size(); i++)
        EXPECT_TRUE(nextLevel.count(chain[i])) << "the chain holds each next-level table";

    // Symbol 256 is the first of the 7-bit codes and so has code 0000000, which is root index 0.
    EXPECT_EQ(b.root[0].Operation, OpEndOfBlock);
    EXPECT_EQ(b.root[0].BitCount, 7);
    EXPECT_EQ(b.root[0].Value, 256);
    FreeBuild(b);
}

TEST(HuffmanTables, EveryFixedLiteralLengthSymbolDecodes) {
    std::vector<uint16> lengths = FixedLiteralLengths();
    Build b = BuildCode(lengths, 7, 257, LengthBase, LengthExtraBits);
    std::vector<uint32> codes = ReversedCodes(lengths);
    for (int s = 0; s < 288; s++) {
        // Bits above the code are zero here. The random test below also covers other bits
        // following a code.
        Decoded d = Decode(b.root, b.bits, codes[s]);
        EXPECT_EQ(d.bits, lengths[s]) << "symbol " << s;
        if (s < 256) {
            EXPECT_EQ(d.entry->Operation, OpLiteral);
            EXPECT_EQ(d.entry->Value, s);
        } else if (s == 256) {
            EXPECT_EQ(d.entry->Operation, OpEndOfBlock);
        } else if (s < 286) {
            EXPECT_EQ(d.entry->Operation, LengthExtraBits[s - 257]) << "symbol " << s;
            EXPECT_EQ(d.entry->Value, LengthBase[s - 257]) << "symbol " << s;
        } else {
            // These two symbols do occupy 8-bit codes, as the bit count above checks, but must
            // decode to an invalid entry.
            EXPECT_EQ(d.entry->Operation, OpInvalid) << "symbol " << s << " is not a length";
        }
    }
    FreeBuild(b);
}

// Thirty codes of 5 bits leave 2 of the 32 patterns unused, so the build reports 1 and still
// returns a table that can be used.
TEST(HuffmanTables, FixedDistanceCodeIsIncompleteWithTwoInvalidEntries) {
    Build b = BuildCode(std::vector<uint16>(30, 5), 5, 0, DistanceBase, DistanceExtraBits);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.bits, 5);
    EXPECT_EQ(b.tables, 1);
    // The unused codes are 30 (11110) and 31 (11111); reversed they are indices 15 and 31. The
    // value 24577 is the base of symbol 29, the last one entered.
    for (int index : {15, 31}) {
        EXPECT_EQ(b.root[index].Operation, OpInvalid) << index;
        EXPECT_EQ(b.root[index].BitCount, 5) << index;
        EXPECT_EQ(b.root[index].Value, 24577) << "the value of the entry made before it";
    }
    std::vector<uint32> codes = ReversedCodes(std::vector<uint16>(30, 5));
    for (int s = 0; s < 30; s++) {
        const HuffmanEntry& e = b.root[codes[s]];
        EXPECT_EQ(e.Operation, DistanceExtraBits[s]);
        EXPECT_EQ(e.Value, DistanceBase[s]);
    }
    FreeBuild(b);
}

struct EntryCase {
    int index, operation, bitCount, value;
};

// The asked width is fitted to the code: 7 shrinks to the longest length, as in "one code of 1
// bit", and 1 grows to the shortest, as in the eight codes of 3 bits.
struct SmallCase {
    const char* name;
    std::vector<uint16> lengths;
    int32 asked;
    int result;
    int32 bits;  // root lookup bits on return
    std::vector<EntryCase> entries;
};

// With lengths 1 and 2, symbol 0 has code 0 and fills indices 0 and 2 of the 2-bit table, symbol 1
// takes index 1, and index 3 stays invalid, hence result 1. A single 1-bit code also leaves a
// pattern unused but gives 0.
TEST(HuffmanTables, SmallCodesGiveTheirResultAndEntries) {
    // Every symbol simple (first non-simple symbol = count).
    const SmallCase cases[] = {
        {"one code of 1 bit", {0, 0, 0, 1}, 7, 0, 1, {{0, OpLiteral, 1, 3}, {1, OpInvalid, 1, 3}}},
        {"lengths 1 and 2", {1, 2}, 7, 1, 2,
         {{0, OpLiteral, 1, 0}, {2, OpLiteral, 1, 0}, {1, OpLiteral, 2, 1}, {3, OpInvalid, 2, 1}}},
        {"four codes of 2 bits", {2, 2, 2, 2}, 7, 0, 2,
         {{0, OpLiteral, 2, 0}, {2, OpLiteral, 2, 1}, {1, OpLiteral, 2, 2}, {3, OpLiteral, 2, 3}}},
        {"eight codes of 3 bits, 1 asked", std::vector<uint16>(8, 3), 1, 0, 3, {{7, OpLiteral, 3, 7}}},
        {"two codes of 2 bits", {0, 2, 2}, 6, 1, 2,
         {{0, OpLiteral, 2, 1}, {2, OpLiteral, 2, 2}, {1, OpInvalid, 2, 2}, {3, OpInvalid, 2, 2}}},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build b = BuildCode(c.lengths, c.asked, static_cast<uint32>(c.lengths.size()));
        EXPECT_EQ(b.result, c.result);
        EXPECT_EQ(b.bits, c.bits);
        EXPECT_EQ(b.tables, 1);
        for (const EntryCase& e : c.entries) {
            EXPECT_EQ(b.root[e.index].Operation, e.operation) << "index " << e.index;
            EXPECT_EQ(b.root[e.index].BitCount, e.bitCount) << "index " << e.index;
            EXPECT_EQ(b.root[e.index].Value, e.value) << "index " << e.index;
        }
        FreeBuild(b);
    }
}

// Symbol 65 gets code 0 and symbol 256 code 1. Since firstNonSimple is 258, symbol 256 is classed
// by its number alone, without base or extra tables.
TEST(HuffmanTables, SymbolsAt256AndAboveAreEndOfBlockWhenSimple) {
    std::vector<uint16> lengths(258, 0);
    lengths[65] = 1;
    lengths[256] = 1;
    Build b = BuildCode(lengths, 9, 258);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.root[0].Operation, OpLiteral);
    EXPECT_EQ(b.root[1].Operation, OpEndOfBlock);
    EXPECT_EQ(b.root[1].Value, 256);
    FreeBuild(b);
}

TEST(HuffmanTables, EveryLengthZeroBuildsNothing) {
    long allocations = TableMemory.allocations;
    // A non-null value that is never dereferenced, so the check below shows that the build itself
    // stored the null.
    HuffmanEntry* root = reinterpret_cast<HuffmanEntry*>(8);
    int32 bits = 9;
    std::vector<uint16> lengths(30, 0);
    EXPECT_EQ(BuildHuffmanTable(lengths.data(), 30, 0, DistanceBase, DistanceExtraBits, &root, &bits), 0);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(TableMemory.allocations, allocations);
    // Null is the root such a build hands back, so freeing it has to succeed.
    EXPECT_EQ(FreeHuffmanTable(nullptr), 0);
}

// In each case one code too many is asked for. After {2, 2, 2}, for instance, one 2-bit pattern is
// left, which gives room for two 3-bit codes and not three.
TEST(HuffmanTables, OverSubscribedCodesAllocateNothing) {
    const struct {
        const char* name;
        std::vector<uint16> lengths;
        int32 bits;
    } cases[] = {
        {"three codes of 1 bit", {1, 1, 1}, 1},
        {"1, 2, 2, 2", {1, 2, 2, 2}, 2},
        {"one too many of the longest", {2, 2, 2, 3, 3, 3}, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        long allocations = TableMemory.allocations;
        HuffmanEntry* sentinel = reinterpret_cast<HuffmanEntry*>(8);
        HuffmanEntry* root = sentinel;
        int32 bits = 7;
        EXPECT_EQ(BuildHuffmanTable(c.lengths.data(), static_cast<uint32>(c.lengths.size()),
                                    static_cast<uint32>(c.lengths.size()), nullptr, nullptr,
                                    &root, &bits), 2);
        EXPECT_EQ(root, sentinel) << "the out root keeps its value";
        EXPECT_EQ(bits, c.bits) << "the root lookup bits are adjusted before the check";
        EXPECT_EQ(TableMemory.allocations, allocations);
    }
}

// Random codes, complete and incomplete, with random root widths: every code
// decodes to its symbol with its length, every pattern without a code to an
// invalid entry, links stand only in tables of the root's width, and the chain
// holds every table.
TEST(HuffmanTables, RandomCodesDecodeEveryPattern) {
    // The fixed seed gives the same generator sequence on each run, so a failing round can be
    // reached again.
    std::mt19937 random(1951);
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        uint32 count = 2 + random() % 287;
        int32 maxLength = 1 + random() % 16;
        // Split leaves of a complete code until there are enough, then drop
        // some for an incomplete one.
        std::vector<uint16> leaves = {0};
        // Replacing a leaf of length n by two of length n + 1 keeps the code complete: {0} becomes
        // {1, 1}, then perhaps {2, 1, 2}.
        while (leaves.size() < count) {
            size_t pick = random() % leaves.size();
            // A leaf at the limit cannot be split. If another is still shorter, pick again; if
            // none is, the code is full, such as 8 leaves for a limit of 3, and the loop must stop
            // short of count.
            if (leaves[pick] >= maxLength) {
                bool any = false;
                for (uint16 l : leaves) any |= l < maxLength;
                if (!any) break;
                continue;
            }
            leaves[pick]++;
            leaves.push_back(leaves[pick]);
        }
        if (leaves.size() == 1) leaves = {1, 1};
        // Dropping a leaf from {1, 1} would leave a single 1-bit code, which the build reports as
        // 0, so an incomplete code starts from at least three leaves.
        bool incomplete = random() % 3 == 0 && leaves.size() > 2;
        if (incomplete) leaves.erase(leaves.begin() + random() % leaves.size());
        std::vector<uint16> lengths(count, 0);
        std::vector<uint32> slots(count);
        for (uint32 s = 0; s < count; s++) slots[s] = s;
        std::shuffle(slots.begin(), slots.end(), random);
        // The shuffled slots spread the lengths over the symbols, and symbols without a leaf keep
        // length 0.
        for (size_t i = 0; i < leaves.size() && i < count; i++) lengths[slots[i]] = leaves[i];

        uint32 firstNonSimple = random() % 2 ? count : 0;
        std::vector<uint16> bases(count), extra(count);
        for (uint32 s = 0; s < count; s++) {
            bases[s] = static_cast<uint16>(1000 + s);
            // An extra value becomes the entry's Operation. Keeping it at 13 or less stops Decode
            // from taking it for a link.
            extra[s] = static_cast<uint16>(s % 14);
        }
        Build b = BuildCode(lengths, 1 + random() % 12, firstNonSimple, bases.data(), extra.data());
        int32 longest = 0;
        for (uint16 l : lengths) longest = std::max<int32>(longest, l);
        ASSERT_EQ(b.result, incomplete && longest > 1 ? 1 : 0);

        std::vector<uint32> codes = ReversedCodes(lengths);
        // One slot for each pattern of the longest length; -1 marks a pattern that no code begins.
        // A code of 2 bits with value 1 owns patterns 1 and 5 when the longest length is 3.
        std::vector<int> owner(1u << longest, -1);
        for (uint32 s = 0; s < count; s++)
            if (lengths[s])
                for (uint32 p = codes[s]; p < owner.size(); p += 1u << lengths[s]) owner[p] = s;
        for (uint32 p = 0; p < owner.size(); p++) {
            Decoded d = Decode(b.root, b.bits, p);
            if (owner[p] < 0) {
                ASSERT_EQ(d.entry->Operation, OpInvalid) << "pattern " << p;
                continue;
            }
            uint32 s = owner[p];
            ASSERT_EQ(d.bits, lengths[s]) << "symbol " << s;
            if (s < firstNonSimple) {
                ASSERT_EQ(d.entry->Operation, s < 256 ? OpLiteral : OpEndOfBlock);
                ASSERT_EQ(d.entry->Value, s);
            } else {
                ASSERT_EQ(d.entry->Operation, extra[s]);
                ASSERT_EQ(d.entry->Value, bases[s]);
            }
        }

        std::vector<const HuffmanEntry*> chain = Chain(b.root);
        EXPECT_EQ(static_cast<long>(chain.size()), b.tables);
        std::set<const HuffmanEntry*> linked;
        for (const HuffmanEntry* t : chain) {
            // Only the tables reached through links are known to have the
            // root's width; walk the root and every linked table.
            if (t != b.root && !linked.count(t)) continue;
            for (uint32 i = 0; i < (1u << b.bits); i++) {
                if (t[i].Operation > OpLinkBase && t[i].Operation != OpInvalid) {
                    EXPECT_EQ(t[i].BitCount, b.bits);
                    int indexBits = t[i].Operation - OpLinkBase;
                    EXPECT_GE(indexBits, 1);
                    EXPECT_LE(indexBits, b.bits);
                    // Only a table of the full width has 1 << b.bits entries, and walking a
                    // narrower one that far would read beyond it. The chain must hold a linking
                    // table before the tables it links to, or they would be skipped.
                    if (indexBits == b.bits) linked.insert(t[i].Next);
                }
            }
        }
        FreeBuild(b);
    }
}

struct OutOfMemoryCase {
    const char* name;
    long failAt;
};

// The results go to the caller's Build, which lives outside the guarded call and so survives the
// jump.
void BuildFixedLiteral(void* build) {
    // Nothing here may need a destructor: the fatal message leaves by longjmp.
    static std::vector<uint16> lengths = FixedLiteralLengths();
    Build& b = *static_cast<Build*>(build);
    b.result = BuildHuffmanTable(lengths.data(), 288, 257, LengthBase, LengthExtraBits, &b.root, &b.bits);
}

// failAt numbers the allocations within the build: 1 is the root and 105 the last table of the
// fixed code. The live count must return to its earlier value in each case.
TEST(HuffmanTables, OutOfMemoryFreesTheBuildAndEndsInTheFatalMessage) {
    const OutOfMemoryCase cases[] = {{"first table", 1}, {"second table", 2}, {"last table", 105}};
    for (const OutOfMemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        long live = TableMemory.live;
        TableMemory.failAt = c.failAt;
        Build b;
        b.bits = 7;
        std::string fatal;
        EXPECT_FALSE(CallGuarded(BuildFixedLiteral, &b, &fatal));
        // Cleared right after the call so that the failure cannot strike a later build.
        TableMemory.failAt = 0;
        EXPECT_EQ(fatal, "not enough memory");
        EXPECT_EQ(TableMemory.live, live) << "the tables built before the failure are freed";
    }
}

}  // namespace
