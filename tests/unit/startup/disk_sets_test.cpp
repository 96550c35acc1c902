// Disk-set rules: the disk number in a volume label and a disk's segment name.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "engine/disk_label.h"
#include "engine/disk_sets.h"

namespace {

TEST(DiskNumberFromLabel, LabelRules) {
    struct { const char* label; uint16 disk; } cases[] = {
        {"PKBACK# 001", 1},
        {"PKBACK#.2", 2},
        {"PKBACK# 12 A", 12},
        {"PKBACK# x 7", 7},          // the digits may stand somewhere behind the separator
        {"PKBACK# 65537", 1},        // kept in 16 bits
        {"PKBACK# 000", 0},          // disk 0: the number itself, not "no number"
        {"PKBACK#001", NoDiskNumber},  // no separator
        {"pkback# 001", NoDiskNumber}, // lower case
        {"PKBACK# ", NoDiskNumber},    // separator without digits
        {"PKBACK# abc", NoDiskNumber},
        {"PKBACK", NoDiskNumber},
        {"", NoDiskNumber},
        {"DATA 1", NoDiskNumber},
    };
    for (auto& c : cases) {
        char label[33] = {0};
        std::strcpy(label, c.label);
        EXPECT_EQ(DiskNumberFromLabel(label), c.disk) << "label: '" << c.label << "'";
    }
}

TEST(FormSegmentPath, ReplacesTheExtensionFromTheLastDot) {
    struct { const char* own; bool exe; const char* segment; } cases[] = {
        {"A:\\setup.exe", true, "A:\\setup.EXE"},
        {"A:\\setup.exe", false, "A:\\setup.ZIP"},
        {"A:\\v1.2\\data.set.exe", false, "A:\\v1.2\\data.set.ZIP"},
        {"A:\\noext", true, "A:\\noext.EXE"},        // no dot at all: appended
        {".exe", false, ".ZIP"},                     // a dot as the first character counts
    };
    for (auto& c : cases) {
        char segment[261];
        std::memset(segment, 0x55, sizeof segment);
        ASSERT_EQ(FormSegmentPath(segment, c.own, c.exe), 1) << c.own;
        EXPECT_STREQ(segment, c.segment);
    }
}

TEST(FormSegmentPath, RefusesAResultAbove260Characters) {
    for (size_t stem : {255u, 256u, 257u}) {
        std::string own = std::string(stem, 's') + ".exe";
        char segment[261];
        std::strcpy(segment, "unchanged");
        int made = FormSegmentPath(segment, own.c_str(), 1);
        EXPECT_EQ(made, stem + 4 <= 260 ? 1 : 0) << stem;
        if (made) EXPECT_EQ(std::string(segment), std::string(stem, 's') + ".EXE");
        else EXPECT_STREQ(segment, "unchanged");
    }
}

}  // namespace
