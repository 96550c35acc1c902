// The pure rules of the output steps: the join with the target folder, the
// separator helpers, the name part, the refusal of unsafe names, the
// folder walk's path and start, the paths that name no entry, the date and
// time clamping and the meter's percentage.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

#include "engine/output_files.h"

namespace {

// MemberName is 264 bytes; poisoned behind the text so that a write past the
// join's limit shows.
struct NameBuffer {
    char text[264];
    explicit NameBuffer(const std::string& name) {
        std::memset(text, 'Z', sizeof text);
        std::memcpy(text, name.c_str(), name.size() + 1);
    }
};

TEST(JoinTargetFolder, JoinsDropsOneSeparatorAndTurnsSlashes) {
    struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"C:\\OUT", "doc/a.txt", "C:\\OUT\\doc\\a.txt"},
        {"C:\\OUT\\", "/a.txt", "C:\\OUT\\a.txt"},
        {"C:\\OUT", "\\a.txt", "C:\\OUT\\a.txt"},
        {"C:\\OUT", "//a.txt", "C:\\OUT\\\\a.txt"},
        {"C:/OUT/", "a.txt", "C:\\OUT\\a.txt"},      // the folder's own slashes too
        {"C:\\", "a/b/c.txt", "C:\\a\\b\\c.txt"},
        {"", "a/b.txt", "a\\b.txt"},                  // no folder: slashes only
        {"C:\\OUT", "", "C:\\OUT\\"},
    };
    for (auto& c : cases) {
        NameBuffer name(c.name);
        EXPECT_TRUE(JoinTargetFolder(name.text, c.folder)) << c.folder << " + " << c.name;
        EXPECT_STREQ(name.text, c.joined) << c.folder << " + " << c.name;
    }
}

TEST(JoinTargetFolder, RefusesAJoinOver263CharactersAndLeavesTheName) {
    struct {
        size_t folder;
        size_t name;
        bool fits;
    } cases[] = {
        {100, 162, true},   // 100 + 1 + 162 = 263
        {100, 163, false},  // 264
        {100, 170, false},  // 271
        {260, 2, true},
        {260, 3, false},
        {260, 200, false},  // the longest join, 461
    };
    for (auto& c : cases) {
        std::string folder = "C:" + std::string(c.folder - 2, 'f');
        std::string member(c.name, 'n');
        NameBuffer name(member);
        EXPECT_EQ(JoinTargetFolder(name.text, folder.c_str()) != 0, c.fits) << c.folder << "+" << c.name;
        if (c.fits) {
            EXPECT_EQ(std::strlen(name.text), c.folder + 1 + c.name);
        } else {
            EXPECT_EQ(std::string(name.text), member) << "a refused join writes nothing";
        }
        size_t end = std::strlen(name.text) + 1;
        if (end < sizeof name.text) EXPECT_EQ(name.text[end], 'Z') << "nothing written past the text";
    }
}

TEST(SeparatorHelpers, TrimTrailingSeparator) {
    struct {
        const char* path;
        const char* trimmed;
    } cases[] = {
        {"C:\\OUT\\", "C:\\OUT"}, {"C:\\", "C:\\"},       {"C:\\OUT\\\\", "C:\\OUT\\\\"},
        {"C:\\OUT/", "C:\\OUT/"}, {"\\\\", "\\\\"},       {"a\\", "a\\"},
        {"ab\\", "ab"},           {"", ""},               {"C:\\OUT", "C:\\OUT"},
    };
    for (auto& c : cases) {
        char path[32];
        std::strcpy(path, c.path);
        TrimTrailingSeparator(path);
        EXPECT_STREQ(path, c.trimmed) << "'" << c.path << "'";
    }
}

TEST(SeparatorHelpers, AppendSeparator) {
    struct {
        const char* path;
        const char* appended;
    } cases[] = {
        {"C:\\OUT", "C:\\OUT\\"}, {"C:\\OUT\\", "C:\\OUT\\"}, {"C:/OUT/", "C:/OUT/"},
        {"", "\\"},               {"C:", "C:\\"},
    };
    for (auto& c : cases) {
        char path[32];
        std::memset(path, 'Z', sizeof path);
        std::strcpy(path, c.path);
        AppendSeparator(path);
        EXPECT_STREQ(path, c.appended) << "'" << c.path << "'";
    }
}

TEST(SeparatorHelpers, FileNamePart) {
    struct {
        const char* path;
        size_t offset;
    } cases[] = {
        {"C:\\OUT\\a.txt", 7}, {"dir/sub/x", 8}, {"\\name", 0}, {"/name", 0},
        {"plain", 0},          {"", 0},          {"a\\", 2},    {"C:\\OUT\\b/", 9},
    };
    for (auto& c : cases) {
        char path[32];
        std::strcpy(path, c.path);
        EXPECT_EQ(FileNamePart(path), path + c.offset) << "'" << c.path << "'";
    }
}

TEST(UnsafeNames, ParentStepAnywhereBetweenSeparators) {
    struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"..", true},          {"../a.txt", true},     {"a/../b", true},   {"a\\..\\b", true},
        {"a/..", true},        {"..\\", true},         {"/../x", true},    {"a/b/../../../x", true},
        {"a/..\\b", true},     {"a..b", false},        {"..a", false},     {"a..", false},
        {"...", false},        {"a/.../b", false},     {".", false},       {"./a", false},
        {"a/b.txt", false},    {"..foo/bar", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsUnsafeName(c.name) != 0, c.refused) << "'" << c.name << "'";
}

TEST(UnsafeNames, EmptyOnceLeadingSeparatorsAreDropped) {
    for (const char* name : {"", "/", "\\", "//\\/"}) EXPECT_TRUE(IsUnsafeName(name)) << "'" << name << "'";
    for (const char* name : {"/a", "//a", "a/", "a//"}) EXPECT_FALSE(IsUnsafeName(name)) << "'" << name << "'";
}

// Windows' rule: the part of a step before its first dot (or colon),
// trailing blanks dropped, compared without case.
TEST(UnsafeNames, DeviceNameInAnyStep) {
    const char* refused[] = {
        "NUL", "nul", "Nul", "CON", "con", "AUX", "PRN", "prn.txt", "COM1", "com9.log",
        "Com5", "LPT1", "lpt9", "LpT3.doc", "CONIN$", "conout$", "CONOUT$.txt",
        "nul.txt", "NUL.", "nul..", "nul ", "nul  ", "Nul .txt", "nul. .txt", "nul.tar.gz",
        "con.", "aux.d/x", "sub/nul.txt", "a/b/COM1", "sub\\prn", "con/", "a\\AUX\\",
        "nul:x", "CON:",
    };
    for (const char* name : refused) EXPECT_TRUE(IsUnsafeName(name)) << "'" << name << "'";
    const char* accepted[] = {
        "CONSOLE", "com10", "nul_", "COM0", "LPT0", "com", "lpt", "nu", "nulx.txt", "xnul",
        " nul", "_nul", "CONIN", "CONOUT", "conin$x", "auxiliary/x", "sub/console.txt",
        "COM1x", "LPT10.txt", "a.nul", "sub/x.con", "nul_/a", "n.ul",
    };
    for (const char* name : accepted) EXPECT_FALSE(IsUnsafeName(name)) << "'" << name << "'";
}

TEST(FolderWalk, StartsBehindTheShareOfAUncPath) {
    struct {
        const char* path;
        uint32 start;
    } cases[] = {
        {"\\\\server\\share\\a\\b.txt", 15}, {"\\\\server\\share", 14}, {"\\\\server", 8},
        {"//srv/sh/x", 9},                   {"\\a\\b", 1},             {"C:\\a\\b", 0},
        {"a\\b", 0},                         {"", 0},
    };
    for (auto& c : cases) EXPECT_EQ(FolderWalkStart(c.path), c.start) << "'" << c.path << "'";
}

TEST(FolderWalk, BareDrive) {
    EXPECT_TRUE(IsBareDrive("C:"));
    EXPECT_TRUE(IsBareDrive("z:"));
    EXPECT_FALSE(IsBareDrive("C:\\"));
    EXPECT_FALSE(IsBareDrive("C"));
    EXPECT_FALSE(IsBareDrive(""));
    EXPECT_FALSE(IsBareDrive("ab"));
}

// The working path of the folder steps is 520 bytes, allocated here to the
// byte so that a write past it shows under the address sanitizer. An empty
// name joined to a folder of 259 or 260 characters would need 521 or 523.
TEST(FolderWalk, WorkingPathStaysInItsBuffer) {
    struct {
        size_t folder;
        bool fits;
    } cases[] = {{258, true}, {259, false}, {260, false}};
    for (auto& c : cases) {
        std::string folder = "C:" + std::string(c.folder - 2, 'f');
        std::string joined = folder + "\\";
        std::unique_ptr<char[]> work(new char[JoinBufferSize]);
        bool fits = FormFolderWalkPath(work.get(), JoinBufferSize, joined.c_str(), folder.c_str());
        EXPECT_EQ(fits, c.fits) << c.folder;
        if (fits) EXPECT_EQ(std::string(work.get()), folder + "\\" + joined);
    }
}

TEST(FolderWalk, WorkingPathOfFolderAndFileEntries) {
    struct {
        const char* name;
        const char* folder;
        const char* path;
    } cases[] = {
        {"a/b/", "C:\\OUT", "C:\\OUT\\a/b/"},       // a folder entry: nothing dropped or turned
        {"/a\\", "C:\\OUT\\", "C:\\OUT\\/a\\"},
        {"a/", "", "a/"},
        {"C:\\OUT\\a\\b.txt", "C:\\OUT", "C:\\OUT\\a\\b.txt"},  // a file entry, joined already
    };
    for (auto& c : cases) {
        char work[JoinBufferSize];
        EXPECT_TRUE(FormFolderWalkPath(work, sizeof work, c.name, c.folder)) << c.name;
        EXPECT_STREQ(work, c.path) << c.name;
    }
    // The longest that the limits allow: a folder of 260 and a folder entry of 200.
    std::string folder = "C:" + std::string(258, 'f');
    std::string name = std::string(199, 'n') + "/";
    char work[JoinBufferSize];
    EXPECT_TRUE(FormFolderWalkPath(work, sizeof work, name.c_str(), folder.c_str()));
    EXPECT_EQ(std::strlen(work), 461u);
}

TEST(LookUp, PathsThatNameNoEntry) {
    struct {
        const char* path;
        bool none;
    } cases[] = {
        {"C:\\OUT\\", true},  {"C:\\OUT\\*.txt", true}, {"C:\\OUT\\ok_firs?.txt", true},
        {"C:\\*\\a", true},   {"*", true},               {"C:\\OUT", false},
        {"C:\\OUT/", false},  {"C:\\OUT\\a.txt", false}, {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(NamesNoEntry(c.path) != 0, c.none) << "'" << c.path << "'";
}

uint16 Date(uint32 year, uint32 month, uint32 day) {
    return static_cast<uint16>((year - 1980) << 9 | month << 5 | day);
}
uint16 Time(uint32 hours, uint32 minutes, uint32 halfSeconds) {
    return static_cast<uint16>(hours << 11 | minutes << 5 | halfSeconds);
}

TEST(DosTimes, EachFieldIsClampedAlone) {
    struct {
        uint16 stored;
        uint16 used;
    } dates[] = {
        {0, Date(1980, 1, 1)},
        {Date(2001, 15, 0), Date(2001, 12, 1)},
        {Date(2001, 13, 31), Date(2001, 12, 31)},
        {Date(2001, 0, 5), Date(2001, 1, 5)},
        {Date(2004, 4, 31), Date(2004, 4, 31)},  // beyond its month: passes
        {Date(2107, 12, 31), Date(2107, 12, 31)},
        {0xFFFF, Date(2107, 12, 31)},
    };
    for (auto& c : dates) EXPECT_EQ(ClampDosDate(c.stored), c.used) << std::hex << c.stored;
    struct {
        uint16 stored;
        uint16 used;
    } times[] = {
        {0, 0},
        {0xFFFF, Time(23, 59, 29)},
        {Time(12, 30, 30), Time(12, 30, 29)},
        {Time(24, 60, 0), Time(23, 59, 0)},
        {Time(23, 59, 29), Time(23, 59, 29)},
    };
    for (auto& c : times) EXPECT_EQ(ClampDosTime(c.stored), c.used) << std::hex << c.stored;
}

TEST(DosTimes, DaysThatDoNotExistAreInvalid) {
    struct {
        uint16 date;
        bool valid;
    } cases[] = {
        {Date(2004, 4, 30), true},  {Date(2004, 4, 31), false}, {Date(2003, 2, 29), false},
        {Date(2004, 2, 29), true},  {Date(2000, 2, 29), true},  {Date(2100, 2, 29), false},
        {Date(2001, 2, 30), false}, {Date(1980, 1, 1), true},   {Date(2001, 12, 31), true},
        {Date(2001, 6, 0), false},  {Date(2001, 0, 1), false},  {Date(2001, 13, 1), false},
    };
    for (auto& c : cases) EXPECT_EQ(DosDateIsValid(c.date) != 0, c.valid) << std::hex << c.date;
}

TEST(MeterPercentage, RoundsDownFromAWideProduct) {
    struct {
        uint32 written;
        uint32 total;
        uint16 percent;
    } cases[] = {
        {65536, 246054952, 0},
        {123027476, 246054952, 50},
        {246054952, 246054952, 100},
        {0xFFFFFFFF, 0xFFFFFFFF, 100},  // 32 x 100 would overflow 32 bits
        {0x80000000, 0xFFFFFFFF, 50},
        {1, 3, 33},
        {5, 0, 0},                      // no total: no division
        {0xFFFFFFFF, 1, 0xFF9C},        // a quotient beyond 32 bits, cut to 16
        {0xFFFFFFFF, 7, 0x923A},
        {0, 0, 0},
        {0xFFFFFFFF, 1, static_cast<uint16>(0xFFFFFFFFull * 100)},  // low 16 bits
    };
    for (auto& c : cases)
        EXPECT_EQ(MeterPercentage(c.written, c.total), c.percent) << c.written << "/" << c.total;
    uint16 last = 0;
    for (uint64 written = 0; written <= 0xFFFFFFFFull; written += 0x1000000) {
        uint16 now = MeterPercentage(static_cast<uint32>(written), 0xFFFFFFFF);
        EXPECT_GE(now, last) << "the position never falls";
        last = now;
    }
}

}  // namespace
