// CRC-32: the table's known entries, the check value, and the register
// carrying over between calls.
#include <gtest/gtest.h>
#include <cstring>

#include "engine/crc32.h"

namespace {

uint32 CrcOf(const void* data, uint32 count) {
    RunningCrc = 0xFFFFFFFF;
    UpdateCrc(static_cast<const uint8*>(data), count);
    return RunningCrc ^ 0xFFFFFFFF;
}

TEST(Crc32, TableEntriesAreTheReflectedPolynomialTable) {
    BuildCrcTable();
    struct { int index; uint32 entry; } cases[] = {
        {0, 0x00000000}, {1, 0x77073096}, {128, 0xEDB88320}, {255, 0x2D02EF8D}};
    for (auto& c : cases) EXPECT_EQ(CrcTable[c.index], c.entry) << "entry " << c.index;
    for (uint32 i = 0; i < 256; i++) EXPECT_EQ(CrcTable[i], ComputeCrcEntry(i));
}

TEST(Crc32, CheckValueAndEmptyRange) {
    BuildCrcTable();
    EXPECT_EQ(CrcOf("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CrcOf("", 0), 0x00000000u);
    RunningCrc = 0x12345678;
    UpdateCrc(nullptr, 0);
    EXPECT_EQ(RunningCrc, 0x12345678u) << "a count of 0 leaves the register alone";
}

TEST(Crc32, SeveralBuffersGiveTheSameValueAsOne) {
    BuildCrcTable();
    static uint8 data[5000];
    for (uint32 i = 0; i < sizeof data; i++) data[i] = static_cast<uint8>(i * 7 + (i >> 5));
    uint32 whole = CrcOf(data, sizeof data);
    RunningCrc = 0xFFFFFFFF;
    UpdateCrc(data, 2048);
    UpdateCrc(data + 2048, 2048);
    UpdateCrc(data + 4096, 904);
    EXPECT_EQ(RunningCrc ^ 0xFFFFFFFF, whole);
}

}  // namespace
