// CopyBytes, BytesDiffer, FillBytes and WipeBytes, with poisoned buffers around the
// ranges so that a stray read or write shows.
#include <gtest/gtest.h>
#include <cstring>
#include <type_traits>

#include "engine/byte_helpers.h"
#include "engine/state.h"

namespace {

// A text at the very end of a page-sized heap block: ASan reports any read
// behind its terminator.
TEST(BytesDiffer, StopsAtTheFirstDifferenceAndReadsNothingBehindIt) {
    char* text = new char[3];
    std::memcpy(text, "AU", 3);  // 'A', 'U', terminator: the last byte of the block
    EXPECT_EQ(BytesDiffer("AUTO", text, 4), 1);
    delete[] text;
}

TEST(BytesDiffer, Results) {
    struct { const char* a; const char* b; uint32 count; int differ; } cases[] = {
        {"", "x", 0, 0},           // count 0: equal
        {"PK\x03\x04", "PK\x03\x04", 4, 0},
        {"PK\x03\x04", "PK\x01\x02", 4, 1},
        {"-info", "-INFO", 5, 1},
        {"abc", "abd", 2, 0},      // only count pairs are compared
    };
    for (auto& c : cases) EXPECT_EQ(BytesDiffer(c.a, c.b, c.count), c.differ) << c.a;
}

TEST(CopyBytes, CopiesCountBytesAndReturnsTheDestination) {
    uint8 to[16];
    std::memset(to, 0xCC, sizeof to);
    const uint8 from[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(CopyBytes(to + 1, from, 7), to + 1);
    EXPECT_EQ(to[0], 0xCC);
    EXPECT_EQ(std::memcmp(to + 1, from, 7), 0);
    EXPECT_EQ(to[8], 0xCC);
    EXPECT_EQ(CopyBytes(to, from, 0), to);
    EXPECT_EQ(to[0], 0xCC) << "a count of 0 copies nothing";
}

TEST(FillBytes, FillsEveryLengthAndOffsetWithTheLowByte) {
    for (uint32 offset = 0; offset < 4; offset++) {
        for (uint32 count = 0; count <= 11; count++) {
            uint8 buffer[20];
            std::memset(buffer, 0xCC, sizeof buffer);
            EXPECT_EQ(FillBytes(buffer + offset, 0x1FF, count), buffer + offset);
            for (uint32 i = 0; i < sizeof buffer; i++) {
                bool inside = i >= offset && i < offset + count;
                EXPECT_EQ(buffer[i], inside ? 0xFF : 0xCC)
                    << "offset " << offset << " count " << count << " byte " << i;
            }
        }
    }
}

// The wipe of a secret: every byte of the range becomes 0, nothing around it
// changes, at every alignment. A wipe right before the block is released is
// the case it exists for: the bytes are checked through the pointer that is
// then freed.
TEST(WipeBytes, ZeroesExactlyTheRangeAtEveryOffsetAndLength) {
    for (uint32 offset = 0; offset < 4; offset++) {
        for (uint32 count = 0; count <= 9; count++) {
            uint8 buffer[16];
            std::memset(buffer, 0xA5, sizeof buffer);
            EXPECT_EQ(WipeBytes(buffer + offset, count), buffer + offset);
            for (uint32 i = 0; i < sizeof buffer; i++) {
                bool inside = i >= offset && i < offset + count;
                EXPECT_EQ(buffer[i], inside ? 0 : 0xA5)
                    << "offset " << offset << " count " << count << " byte " << i;
            }
        }
    }
    char* secret = new char[8];
    std::memcpy(secret, "hunter2", 8);
    WipeBytes(secret, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(secret[i], 0) << "byte " << i;
    delete[] secret;
}

// The stub runs no constructors: the record must need none (checked when
// this compiles), and the start values come from the code the program runs
// first.
TEST(ExtractState, StartsWithDiskOneAndEverythingElseEmpty) {
    static_assert(std::is_trivially_default_constructible<ExtractState>::value,
                  "a constructor would never run in the stub");
    SetStateStartValues();
    EXPECT_EQ(State.CurrentDisk, 1);
    EXPECT_EQ(State.ArchiveHandle, 0);
    EXPECT_EQ(State.OutputHandle, 0);
    EXPECT_EQ(State.TargetFolder[0], 0);
    EXPECT_EQ(State.Password, nullptr);
}

}  // namespace
