// FormatText: the conversions the message texts use, and the cut that keeps
// every result inside its buffer.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "engine/bounded_format.h"

namespace {

// The first test runs the conversions one by one into a shared buffer, and the second lets a
// 310-character text run into buffers too small for it. In the table, the comma operator makes
// each entry format into out and then yield out, which is copied into got at once. Without that
// copy every entry would compare the text of the last one.
TEST(FormatText, ConversionsOfTheMessageTexts) {
    char out[200];
    struct { std::string got; const char* want; } cases[] = {
        {(FormatText(out, sizeof out, "%d file(s) unzipped successfully", 12), out), "12 file(s) unzipped successfully"},
        {(FormatText(out, sizeof out, "Bad CRC %08lx (should be %08lx).", 0x1a2bu, 0xCBF43926u), out), "Bad CRC 00001a2b (should be cbf43926)."},
        {(FormatText(out, sizeof out, " <%d>", 14), out), " <14>"},
        {(FormatText(out, sizeof out, "%d", -7), out), "-7"},
        {(FormatText(out, sizeof out, "%u", 4000000000u), out), "4000000000"},
        {(FormatText(out, sizeof out, "Drive %s is not valid", "Q"), out), "Drive Q is not valid"},
        {(FormatText(out, sizeof out, "100%% %c", 'x'), out), "100% x"},
        {(FormatText(out, sizeof out, "%s", nullptr), out), ""},
        {(FormatText(out, sizeof out, "end %"), out), "end "},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The full text has 310 characters, so every size here cuts it: 1 leaves only the terminator, 11
// leaves exactly "Unzipping ". The result counts the characters stored, not the length the whole
// text would need.
TEST(FormatText, CutsToTheBufferAndNeverWritesPastIt) {
    std::string name(300, 'n');
    for (uint32 size : {1u, 2u, 11u, 100u, 292u}) {
        char* out = new char[size];  // exact size: ASan catches any write behind it
        int written = FormatText(out, size, "Unzipping %s", name.c_str());
        EXPECT_EQ(static_cast<uint32>(written), size - 1);
        EXPECT_EQ(std::strlen(out), size - 1);
        EXPECT_EQ(std::string(out), std::string("Unzipping ") .append(name).substr(0, size - 1));
        delete[] out;
    }
    // Size 0 stands apart because size - 1 would wrap around, and there is no room even for a
    // terminator.
    char untouched = 'u';
    EXPECT_EQ(FormatText(&untouched, 0, "x"), 0);
    EXPECT_EQ(untouched, 'u') << "a buffer of size 0 is not touched";
}

}  // namespace
