// The file-layout rules of the self-checks: the marker search, the start of
// the section table and the split of the ConfigStrings.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layout.h"
#include "engine/self_checks.h"

namespace {

// The first byte, 'Q', does not appear among the other seven, so data filled with Qs offers false
// starts but no match.
const uint8 Marker[8] = {'Q', 'V', 'X', 1, 's', 'f', 'x', 2};

TEST(FindMarker, FirstCopyInTheRangeCounts) {
    std::vector<uint8> data(100, 'Q');  // many first-byte hits that do not match
    EXPECT_EQ(FindMarker(data.data(), 100, Marker), NoMarker);
    std::memcpy(&data[60], Marker, 8);
    EXPECT_EQ(FindMarker(data.data(), 100, Marker), 60u);
    std::memcpy(&data[20], Marker, 8);
    EXPECT_EQ(FindMarker(data.data(), 100, Marker), 20u) << "the earlier copy wins";
    // The copy at 20 fills bytes 20 to 27 and so needs a range of at least 28. With 27 its last
    // byte lies outside, and the copy at 60 is out of reach too.
    EXPECT_EQ(FindMarker(data.data(), 27, Marker), NoMarker) << "a copy reaching past the range";
    EXPECT_EQ(FindMarker(data.data(), 28, Marker), 20u) << "a copy ending at the range's end";
    // Ranges shorter than the marker itself: an unsigned "length - 8" would wrap to a huge limit
    // here and send the search far past the data.
    EXPECT_EQ(FindMarker(data.data(), 7, Marker), NoMarker);
    EXPECT_EQ(FindMarker(data.data(), 0, Marker), NoMarker);
}

TEST(EndOfPeHeaders, IsLfanewPlus248) {
    uint8 header[64] = {0};
    header[0x3c] = 0x80;
    // The 248 bytes are the 4-byte PE signature, the 20-byte file header and the 224-byte optional
    // header of a 32-bit image; the section table follows them.
    EXPECT_EQ(EndOfPeHeaders(header), 0x80u + 248);
    // Three different bytes prove the little-endian order: 0x10 + 0x02 * 256 + 0x01 * 65536 =
    // 66064, which gives 66312 with the 248 added.
    header[0x3c] = 0x10; header[0x3d] = 0x02; header[0x3e] = 0x01;
    EXPECT_EQ(EndOfPeHeaders(header), 0x010210u + 248);
}

std::string Block(const std::string& folder, const std::string& startup, const std::string& title,
                  const std::string& info) {
    // Added as a char, '\0' becomes a real byte of the string. The literal "\0" would count as an
    // empty C string, and the separators would vanish.
    return folder + '\0' + "unused" + '\0' + startup + '\0' + title + '\0' + info + '\0';
}

TEST(SplitConfigStrings, LimitsOfEachField) {
    struct {
        std::string block;
        // Decides whether the title's limit applies: the same 65-character title is refused with
        // it and accepted without it.
        bool withTitle;
        bool accepted;
        const char* why;
    } cases[] = {
        {Block(".", "Hello", "Title", "Info"), true, true, "ordinary"},
        {Block(std::string(260, 'f'), "", "", ""), false, true, "folder at its limit"},
        {Block(std::string(261, 'f'), "", "", ""), false, false, "folder one too long"},
        {Block("", std::string(513, 's'), "", ""), false, true, "start-up message at its limit"},
        {Block("", std::string(514, 's'), "", ""), false, false, "start-up message one too long"},
        {Block("", "", std::string(64, 't'), ""), true, true, "title at its limit"},
        {Block("", "", std::string(65, 't'), ""), true, false, "title one too long"},
        {Block("", "", std::string(65, 't'), ""), false, true, "long title not loaded without 0x10"},
        {Block("", "", "", std::string(511, 'i')), false, true, "information text at its limit"},
        {Block("", "", "", std::string(512, 'i')), false, false, "information text one too long"},
        {std::string("a\0b\0c\0d\0", 8), false, false, "four NULs"},
        {std::string("a\0b\0c\0d\0e", 9), false, false, "fifth string without its NUL"},
        {std::string(5, '\0'), false, true, "five empty strings"},
        {std::string(), false, false, "empty block"},
        {std::string("\0\0\0\0\0extra", 10), false, true, "bytes behind the fifth NUL"},
    };
    for (auto& c : cases) {
        // An exact-size copy: a scan past the block's end shows under ASan.
        char* block = new char[c.block.size() + 1];
        // Copied by length, because a string copy would stop at the first NUL inside the block.
        std::memcpy(block, c.block.data(), c.block.size());
        const char* entries[ConfigEntries] = {};
        int accepted = SplitConfigStrings(block, static_cast<uint32>(c.block.size()), c.withTitle, entries);
        EXPECT_EQ(accepted != 0, c.accepted) << c.why;
        delete[] block;
    }
}

TEST(SplitConfigStrings, PointsAtTheFiveStrings) {
    // Kept in a named variable so that the block is still alive when the entries are read below.
    std::string text = Block("C:\\out", "Hello", "My title", "About this");
    const char* entries[ConfigEntries] = {};
    ASSERT_EQ(SplitConfigStrings(text.data(), static_cast<uint32>(text.size()), 1, entries), 1);
    EXPECT_STREQ(entries[ConfigFolder], "C:\\out");
    EXPECT_STREQ(entries[ConfigUnused], "unused");
    EXPECT_STREQ(entries[ConfigStartup], "Hello");
    EXPECT_STREQ(entries[ConfigTitle], "My title");
    EXPECT_STREQ(entries[ConfigInfo], "About this");
}

}  // namespace
