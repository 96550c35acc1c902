// CopyBytes, BytesDiffer and FillBytes, with poisoned buffers around the
// ranges so that a stray read or write shows.
#include <gtest/gtest.h>
#include <cstring>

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

TEST(ExtractState, StartsWithDiskOneAndEverythingElseEmpty) {
    EXPECT_EQ(State.CurrentDisk, 1);
    EXPECT_EQ(State.ArchiveHandle, 0);
    EXPECT_EQ(State.OutputHandle, 0);
    EXPECT_EQ(State.TargetFolder[0], 0);
    EXPECT_EQ(State.Password, nullptr);
}

}  // namespace
