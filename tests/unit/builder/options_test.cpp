// The builder's options: each flag option's bits, the password flag that the
// builder sets by itself for encrypted members, the test-only options for
// deliberately damaged output, a stub that carries the marker twice, and the
// help text.
#include <gtest/gtest.h>

#include "builder_fixtures.h"

namespace {

// Runs the builder with one set of options after another and compares the header fields it wrote
// with fixed values or with a CRC computed by the fixtures. Build puts the stub and the archive
// into the test's folder, runs the tool and returns the stub, the output and its decoded block
// together. Builds in one folder share the same in.zip, which makes their archive bytes
// comparable; a test that needs another archive starts a fresh folder.
struct Built {
    Bytes stub, out;
    HeaderFields h;
};

// Builds from the synthetic stub (or `stub`) and a small Python archive, or
// from `zipBytes` when given.
Built Build(const ScratchFolder& f, const std::string& options, const Bytes& stub = MakeSyntheticStub(),
            const Bytes* zipBytes = nullptr) {
    Built b;
    b.stub = stub;
    WriteFile(f.Path("stub.exe"), stub);
    // An in.zip already there is kept. The script stamps its entries with the current time, so
    // making it again could change the archive between two builds that a test compares.
    if (zipBytes)
        WriteFile(f.Path("in.zip"), *zipBytes);
    else if (!FileExists(f.Path("in.zip")))
        RunPython(f, "import zipfile\nwith zipfile.ZipFile('in.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "    z.writestr('a.txt', 'hello ' * 50)\n    z.writestr('b.txt', 'world')\n");
    RunResult r = RunBuilder(options + " " + Quote(f.Path("stub.exe")) + " " + Quote(f.Path("in.zip")) +
                             " " + Quote(f.Path("out.exe")));
    EXPECT_EQ(r.exitCode, 0) << options << ": " << r.output;
    if (r.exitCode != 0) return b;
    b.out = ReadFile(f.Path("out.exe"));
    b.h = ReadHeaderFields(b.out, stub.size());
    return b;
}

// Numbers after --flags are hexadecimal even without 0x: 28 gives 0x28. Options add up, so 0x1000
// + 0x8000 + 0x200 + 0x2 = 0x9202. A --no-password-flag behind them clears 0x100 even when it was
// asked for by name or number.
TEST(BuilderOptions, EachFlagOptionSetsItsBits) {
    struct { const char* options; std::uint32_t flags; } cases[] = {
        {"", 0},
        {"--overwrite", 0x2},
        {"--use-title", 0x10},
        {"--password", 0x100},
        {"--auto", 0x200},
        {"--crc-from-section-table", 0x800},
        {"--disk-set", 0x1000},
        {"--exe-segments", 0x8000},
        {"--title-caption", 0x40000},
        {"--startup-yesno", 0x80000},
        {"--startup-okcancel", 0x180000},
        {"--flags 28", 0x28},
        {"--flags 0x80000000 --flags 1", 0x80000001},
        {"--disk-set --exe-segments --auto --overwrite", 0x9202},
        {"--password --no-password-flag", 0},
        {"--flags 0x100 --no-password-flag", 0},
    };
    ScratchFolder f;
    for (auto& c : cases) {
        Built b = Build(f, c.options);
        EXPECT_EQ(b.h.flags, c.flags) << c.options;
        // With 0x800 set the CRC starts at the section table, 0x80 + 248 = 0x178, and leaves out
        // the MS-DOS stub and the PE headers; otherwise it starts at the first byte.
        std::uint32_t start = (c.flags & 0x800) ? SyntheticLfanew + 248 : 0;
        EXPECT_EQ(b.h.stubCrc, StubCheckCrc(b.out, start, b.h.archiveOffset)) << c.options;
    }
}

TEST(BuilderOptions, EncryptedMembersSetThePasswordFlagUnlessTold) {
    struct { const char* maker; const char* options; std::uint32_t flags; } cases[] = {
        {"zip -q -e -P secret in.zip s.txt", "", 0x100},
        {"zip -q -e -P secret in.zip s.txt", "--no-password-flag", 0},
        {"zip -q -e -P secret in.zip s.txt", "--auto", 0x300},
        {"7z a -tzip -psecret in.zip s.txt", "", 0x100},
        // One plain member in front of an encrypted one.
        {"zip -q in.zip t.txt && zip -q -e -P secret in.zip s.txt", "", 0x100},
        {"zip -q in.zip s.txt", "", 0},
    };
    for (auto& c : cases) {
        // Each case needs a new folder: zip adds to an in.zip that exists, so members of the case
        // before would stay in it.
        ScratchFolder f;
        RunResult r = RunCommand("cd " + Quote(f.path) + " && seq 1 500 > s.txt && echo plain > t.txt && " +
                                 c.maker);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        Built b = Build(f, c.options);
        EXPECT_EQ(b.h.flags, c.flags) << c.maker << " " << c.options;
    }
}

TEST(BuilderOptions, NoCrcLeavesTheFieldZero) {
    ScratchFolder f;
    EXPECT_EQ(Build(f, "--no-crc").h.stubCrc, 0u);
    // Damage is not applied to a CRC that was left out: the field stays 0 and does not become 1.
    EXPECT_EQ(Build(f, "--no-crc --test-bad-crc").h.stubCrc, 0u);
}

// Each case names its field by a pointer to member, so the loop can copy the good build's fields,
// replace that one and compare them all. Bare numbers are hexadecimal for the entry point and the
// end record (1234 is 0x1234) but decimal for the total size (77 is 77).
TEST(BuilderTestOptions, DamageOneFieldAndKeepTheRest) {
    ScratchFolder f;
    Built good = Build(f, "");
    struct {
        const char* options;
        std::uint32_t HeaderFields::*field;
        std::uint32_t value;
    } cases[] = {
        {"--test-bad-crc", &HeaderFields::stubCrc, good.h.stubCrc + 1},
        {"--test-entry-point 0xBEEF", &HeaderFields::entryPointRva, 0xBEEF},
        {"--test-entry-point beef", &HeaderFields::entryPointRva, 0xBEEF},
        {"--test-end-record 1234", &HeaderFields::endRecordOffset, 0x1234},
        {"--test-end-record 0", &HeaderFields::endRecordOffset, 0},
        {"--test-incomplete", &HeaderFields::completeWord, 0},
        {"--test-total-size 77", &HeaderFields::totalSize, 77},
        {"--test-total-size 0x10", &HeaderFields::totalSize, 16},
    };
    for (auto& c : cases) {
        Built b = Build(f, c.options);
        HeaderFields expected = good.h;
        expected.*(c.field) = c.value;
        // The changed field lies inside the CRC's range, so the CRC must follow it. --test-bad-crc
        // is excepted because StubCheckCrc counts the CRC field as zero and would return the good
        // value, not that plus 1.
        if (c.field != &HeaderFields::stubCrc) expected.stubCrc = StubCheckCrc(b.out, 0, b.h.archiveOffset);
        EXPECT_EQ(b.h.stubCrc, expected.stubCrc) << c.options;
        EXPECT_EQ(b.h.archiveOffset, expected.archiveOffset) << c.options;
        EXPECT_EQ(b.h.configOffset, expected.configOffset) << c.options;
        EXPECT_EQ(b.h.endRecordOffset, expected.endRecordOffset) << c.options;
        EXPECT_EQ(b.h.totalSize, expected.totalSize) << c.options;
        EXPECT_EQ(b.h.flags, expected.flags) << c.options;
        EXPECT_EQ(b.h.completeWord, expected.completeWord) << c.options;
        EXPECT_EQ(b.h.entryPointRva, expected.entryPointRva) << c.options;
        EXPECT_TRUE(std::equal(b.out.begin() + b.h.archiveOffset, b.out.end(),
                               good.out.begin() + good.h.archiveOffset, good.out.end()))
            << c.options << ": the archive part is unchanged";
    }
}

TEST(BuilderTestOptions, RawConfigBlockIsWrittenUnchecked) {
    struct { const char* name; Bytes block; } cases[] = {
        {"1,257 bytes", Bytes(1257, 'c')},
        {"fewer than five NULs", Bytes{'a', 0, 'b', 0}},
        {"empty", Bytes()},
    };
    for (auto& c : cases) {
        ScratchFolder f;
        WriteFile(f.Path("config.bin"), c.block);
        Built b = Build(f, "--folder ignored --test-config-file " + Quote(f.Path("config.bin")));
        std::uint32_t stubSize = std::uint32_t(b.stub.size());
        EXPECT_EQ(b.h.configOffset, stubSize) << c.name;
        // 1,257 bytes behind the 0x400-byte stub put the archive at 1,024 + 1,257 = 2,281; an
        // empty block leaves it at 1,024, the same as configOffset.
        EXPECT_EQ(b.h.archiveOffset, stubSize + c.block.size()) << c.name;
        EXPECT_TRUE(std::equal(c.block.begin(), c.block.end(), b.out.begin() + stubSize)) << c.name;
        EXPECT_EQ(Get32(b.out, b.h.archiveOffset), 0x04034b50u) << c.name;
        EXPECT_EQ(b.h.stubCrc, StubCheckCrc(b.out, 0, b.h.archiveOffset)) << c.name;
        // unzip exits with 1 even for a mere warning, such as extra bytes in front of the archive,
        // so 0 shows that the offsets fit the whole file.
        RunResult unzip = RunCommand("unzip -qq -t " + Quote(f.Path("out.exe")));
        EXPECT_EQ(unzip.exitCode, 0) << c.name << ": " << unzip.output;
    }
}

TEST(BuilderTestOptions, RawArchiveIsAppendedAsItIs) {
    // Starts with the signature of an end record but has only 16 bytes, where a real one takes at
    // least 22, so it cannot be parsed as an archive.
    Bytes garbage = {'P', 'K', 5, 6, 1, 2, 3, 'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
    struct { const char* options; std::uint32_t endRecord, total; } cases[] = {
        {"--test-raw-archive", 0, 0},
        {"--test-raw-archive --test-end-record 20 --test-total-size 5", 0x20, 5},
    };
    for (auto& c : cases) {
        ScratchFolder f;
        Built b = Build(f, c.options, MakeSyntheticStub(), &garbage);
        EXPECT_EQ(b.h.archiveOffset, b.stub.size()) << c.options;
        EXPECT_EQ(b.out.size(), b.stub.size() + garbage.size()) << c.options;
        EXPECT_TRUE(std::equal(garbage.begin(), garbage.end(), b.out.begin() + b.stub.size()));
        EXPECT_EQ(b.h.endRecordOffset, c.endRecord) << c.options;
        EXPECT_EQ(b.h.totalSize, c.total) << c.options;
        EXPECT_EQ(b.h.stubCrc, StubCheckCrc(b.out, 0, b.h.archiveOffset)) << c.options;
    }
    // A valid archive keeps its own offsets: they no longer fit the whole file.
    ScratchFolder f;
    Built moved = Build(f, "");
    Built raw = Build(f, "--test-raw-archive");
    Bytes zip = ReadFile(f.Path("in.zip"));
    EXPECT_TRUE(std::equal(zip.begin(), zip.end(), raw.out.begin() + raw.stub.size(), raw.out.end()));
    EXPECT_NE(moved.out, raw.out);
}

// The stub's check zeroes the 4 bytes behind the first copy of the marker.
// With a copy in the MS-DOS stub in front of the HeaderBlock, the block's own
// CRC field lies inside the range with its value, and the builder must find
// the value that covers itself.
TEST(BuilderOptions, MarkerInFrontOfTheHeaderBlock) {
    Bytes stub = MakeSyntheticStub(true, true);
    for (const char* options : {"", "--crc-from-section-table", "--folder . --startup hi"}) {
        ScratchFolder f;
        Built b = Build(f, options, stub);
        // b.h was read at the first marker and so holds bytes of the MS-DOS stub; the real block
        // is reached by skipping one copy.
        HeaderFields early = ReadHeaderFields(b.out, stub.size(), 0);
        HeaderFields real = ReadHeaderFields(b.out, stub.size(), 1);
        EXPECT_EQ(early.at, 0x50u);
        EXPECT_EQ(real.at, 0x240u) << "the block with the build's empty fields is filled";
        EXPECT_TRUE(std::equal(b.out.begin(), b.out.begin() + 0x240, stub.begin())) << options;
        EXPECT_EQ(real.archiveOffset, b.out.size() - (ReadFile(f.Path("in.zip")).size())) << options;
        std::uint32_t start = (real.flags & 0x800) ? SyntheticLfanew + 248 : 0;
        EXPECT_NE(real.stubCrc, 0u) << options;
        // StubCheckCrc zeroes 0x58 to 0x5B behind the early copy and counts the real field at
        // 0x248 as written, so the stored value must equal a CRC that includes itself.
        EXPECT_EQ(real.stubCrc, StubCheckCrc(b.out, start, real.archiveOffset)) << options;
    }
}

TEST(BuilderOptions, HelpListsTheTestOptionsApart) {
    RunResult r = RunBuilder("--help");
    EXPECT_EQ(r.exitCode, 0);
    std::size_t testSection = r.output.find("Test-only options");
    // The test must stop here: npos is the largest value, so any option found would seem to stand
    // in front of the heading.
    ASSERT_NE(testSection, std::string::npos) << r.output;
    // The blanks around the name keep --title from matching --title-caption. A missing option
    // gives npos, which fails the comparison by itself.
    for (const char* normal : {"--folder", "--unused", "--startup", "--title", "--info", "--overwrite",
                               "--use-title", "--password", "--no-password-flag", "--auto",
                               "--crc-from-section-table", "--disk-set", "--exe-segments",
                               "--title-caption", "--startup-yesno", "--startup-okcancel", "--flags",
                               "--no-crc", "--stub", "--quiet"})
        EXPECT_LT(r.output.find(std::string("  ") + normal + " "), testSection) << normal;
    for (const char* test : {"--test-bad-crc", "--test-entry-point", "--test-end-record",
                             "--test-incomplete", "--test-total-size", "--test-config-file",
                             "--test-raw-archive"}) {
        // This is the first mention anywhere, so a test option named above the heading fails.
        // Absence needs its own check, as npos would pass for a position behind the heading.
        std::size_t at = r.output.find(test);
        EXPECT_NE(at, std::string::npos) << test;
        EXPECT_GT(at, testSection) << test;
    }
}

}  // namespace
