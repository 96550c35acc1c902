// The builder's output, checked field by field against an independent
// reading of the file: archives written by Python's zipfile, Info-ZIP zip and
// 7z, with bytes in front of the archive or none, on the synthetic stub and
// (when the win32 build has made it) the real one. Every output must also
// pass `unzip -t` and `7z t`.
#include <gtest/gtest.h>

#include <functional>

#include "builder_fixtures.h"

namespace {

struct ArchiveMaker {
    const char* name;
    std::function<void(const ScratchFolder&)> make;  // writes in.zip
    std::uint32_t bytesInFront;                     // not part of the archive
    std::uint32_t fieldsBase;  // position in in.zip that its own offsets count from
};

const char* const PythonMembers = R"(
import zipfile, sys
method = zipfile.ZIP_STORED if sys.argv[-1] == 'stored' else zipfile.ZIP_DEFLATED
with zipfile.ZipFile('in.zip', 'w', method) as z:
    z.write('content/a.txt', 'a.txt')
    z.write('content/sub', 'sub/')
    z.write('content/sub/b.bin', 'sub/b.bin')
    z.write('content/empty.txt', 'empty.txt')
    z.comment = b'made by python'
)";

void MakeWithPython(const ScratchFolder& f, const char* method) {
    RunPython(f, std::string("import sys; sys.argv.append('") + method + "')\n" + PythonMembers);
}

void MakeWithInfoZip(const ScratchFolder& f) {
    RunResult r = RunCommand("cd " + Quote(f.Path("content")) +
                             " && zip -q -r ../in.zip a.txt sub empty.txt"
                             " && echo 'made by zip' | zip -q -z ../in.zip");
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

void MakeWith7z(const ScratchFolder& f) {
    RunResult r = RunCommand("cd " + Quote(f.Path("content")) +
                             " && 7z a -tzip -bd ../in.zip a.txt sub empty.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

void PutBytesInFront(const ScratchFolder& f) {
    Bytes zip = ReadFile(f.Path("in.zip"));
    zip.insert(zip.begin(), 100, 0x5A);
    WriteFile(f.Path("in.zip"), zip);
}

const ArchiveMaker ArchiveMakers[] = {
    {"python deflate", [](const ScratchFolder& f) { MakeWithPython(f, "deflate"); }, 0, 0},
    {"python stored", [](const ScratchFolder& f) { MakeWithPython(f, "stored"); }, 0, 0},
    {"info-zip", MakeWithInfoZip, 0, 0},
    {"7z", MakeWith7z, 0, 0},
    // Offsets in the archive still count from its own start.
    {"python, 100 bytes in front",
     [](const ScratchFolder& f) {
         MakeWithPython(f, "deflate");
         PutBytesInFront(f);
     },
     100, 100},
    // zip -A moves the offsets to count from the start of the file.
    {"info-zip, 100 bytes in front, zip -A",
     [](const ScratchFolder& f) {
         MakeWithInfoZip(f);
         PutBytesInFront(f);
         RunResult r = RunCommand("zip -q -A " + Quote(f.Path("in.zip")));
         ASSERT_EQ(r.exitCode, 0) << r.output;
     },
     100, 0},
};

struct OptionSet {
    const char* arguments;
    std::string config;  // the expected ConfigStrings block, empty for none
    std::uint32_t flags;
};

const OptionSet OptionSets[] = {
    {"", "", 0},
    {"--folder . --unused u --startup Hello --title T --info 'Info text' --use-title --overwrite",
     std::string(".\0u\0Hello\0T\0Info text\0", 22), 0x12},
    {"--crc-from-section-table --folder out", std::string("out\0\0\0\0\0", 8), 0x800},
    {"--unused ''", std::string("\0\0\0\0\0", 5), 0},
};

std::uint32_t EntryPointOf(const Bytes& stub) { return Get32(stub, Get32(stub, 0x3c) + 40); }

// Positions of the four-byte fields that the builder moves: each central
// header's local-header offset and the end record's directory offset. Also
// checks that every moved offset points where it must in `file`.
std::vector<std::size_t> MovedFields(const Bytes& file, std::size_t archiveStart,
                                     std::size_t endRecord, std::uint32_t fieldsBase) {
    std::vector<std::size_t> fields;
    std::uint32_t count = Get16(file, endRecord + 10);
    std::uint32_t directory = std::uint32_t(endRecord - Get32(file, endRecord + 12));
    EXPECT_EQ(Get32(file, endRecord + 16) + fieldsBase, directory) << "directory offset";
    fields.push_back(endRecord + 16);
    std::size_t at = directory;
    for (std::uint32_t i = 0; i < count; i++) {
        EXPECT_EQ(Get32(file, at), 0x02014b50u) << "central header " << i;
        std::uint32_t nameLength = Get16(file, at + 28);
        std::size_t local = Get32(file, at + 42) + fieldsBase;
        EXPECT_GE(local, archiveStart);
        EXPECT_EQ(Get32(file, local), 0x04034b50u) << "local header of central header " << i;
        EXPECT_EQ(Get16(file, local + 26), nameLength);
        EXPECT_TRUE(std::equal(file.begin() + at + 46, file.begin() + at + 46 + nameLength,
                               file.begin() + local + 30))
            << "central header " << i << " names the member at its local header";
        fields.push_back(at + 42);
        at += 46 + nameLength + Get16(file, at + 30) + Get16(file, at + 32);
    }
    EXPECT_EQ(at, endRecord);
    return fields;
}

std::size_t LastEndRecord(const Bytes& file) {
    for (std::size_t at = file.size() - 22 + 1; at-- > 0;)
        if (Get32(file, at) == 0x06054b50u) return at;
    return 0;
}

void CheckSelfExtractor(const Bytes& out, const Bytes& stub, const Bytes& zip,
                        const ArchiveMaker& maker, const OptionSet& options) {
    std::uint32_t bytesInFront = maker.bytesInFront;
    HeaderFields h = ReadHeaderFields(out, stub.size());
    std::uint32_t prefix = std::uint32_t(stub.size() + options.config.size());
    ASSERT_EQ(out.size(), prefix + zip.size() - bytesInFront);

    for (std::size_t i = 0; i < stub.size(); i++)
        if (i < h.at || i >= h.at + 60) ASSERT_EQ(out[i], stub[i]) << "stub byte " << i << " changed";
    for (std::uint32_t r : {32u, 33u, 40u, 41u, 44u, 47u, 48u, 53u, 58u, 59u})
        EXPECT_EQ(out[h.at + r], 0) << "reserved byte " << r;

    EXPECT_EQ(h.archiveOffset, prefix);
    EXPECT_EQ(Get32(out, h.archiveOffset), 0x04034b50u) << "a local header at ArchiveOffset";
    EXPECT_EQ(h.configOffset, options.config.empty() ? 0u : std::uint32_t(stub.size()));
    EXPECT_EQ(std::string(out.begin() + stub.size(), out.begin() + prefix), options.config);
    EXPECT_EQ(h.endRecordOffset, LastEndRecord(out));
    EXPECT_EQ(out.size(), h.endRecordOffset + 22 + Get16(out, h.endRecordOffset + 20));
    EXPECT_EQ(h.totalSize, MemberTotalSize);
    EXPECT_EQ(h.flags, options.flags);
    EXPECT_NE(h.completeWord, 0u);
    EXPECT_EQ(h.entryPointRva, EntryPointOf(stub));
    std::uint32_t start = (options.flags & 0x800) ? Get32(stub, 0x3c) + 248 : 0;
    EXPECT_EQ(h.stubCrc, StubCheckCrc(out, start, h.archiveOffset));

    // The archive is the input from its first local header on, every byte
    // the same but the moved offsets.
    std::size_t zipEnd = LastEndRecord(zip);
    std::vector<std::size_t> outFields = MovedFields(out, h.archiveOffset, h.endRecordOffset, 0);
    std::vector<std::size_t> inFields = MovedFields(zip, bytesInFront, zipEnd, maker.fieldsBase);
    Bytes outArchive(out.begin() + h.archiveOffset, out.end());
    Bytes inArchive(zip.begin() + bytesInFront, zip.end());
    for (std::size_t f : outFields) std::fill_n(outArchive.begin() + (f - h.archiveOffset), 4, 0);
    for (std::size_t f : inFields) std::fill_n(inArchive.begin() + (f - bytesInFront), 4, 0);
    EXPECT_TRUE(outArchive == inArchive) << "archive bytes differ beyond the moved offsets";
}

std::vector<std::pair<std::string, std::string>> Stubs(const ScratchFolder& f) {
    WriteFile(f.Path("synthetic.exe"), MakeSyntheticStub());
    std::vector<std::pair<std::string, std::string>> stubs = {{"synthetic", f.Path("synthetic.exe")}};
    if (!RealStubPath().empty()) stubs.push_back({"real", RealStubPath()});
    return stubs;
}

TEST(BuilderOutput, FieldsMatchAnIndependentReadingAndTheFileStaysAZip) {
    for (const ArchiveMaker& maker : ArchiveMakers) {
        ScratchFolder f;
        WriteMemberFiles(f);
        maker.make(f);
        Bytes zip = ReadFile(f.Path("in.zip"));
        for (const auto& [stubName, stubPath] : Stubs(f)) {
            Bytes stub = ReadFile(stubPath);
            for (const OptionSet& options : OptionSets) {
                SCOPED_TRACE(std::string(maker.name) + ", " + stubName + " stub, options: " +
                             options.arguments);
                std::string out = f.Path("out.exe");
                RunResult r = RunBuilder(std::string(options.arguments) + " " + Quote(stubPath) +
                                         " " + Quote(f.Path("in.zip")) + " " + Quote(out));
                ASSERT_EQ(r.exitCode, 0) << r.output;
                CheckSelfExtractor(ReadFile(out), stub, zip, maker, options);
                RunResult unzip = RunCommand("unzip -t " + Quote(out));
                EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
                RunResult sevenZip = RunCommand("7z t " + Quote(out));
                EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
            }
        }
    }
}

TEST(BuilderOutput, RealStubCarriesOnlyTheMarkerBeforeItIsFilled) {
    if (RealStubPath().empty()) GTEST_SKIP() << "build/win32/tsfx32.exe not built yet";
    Bytes stub = ReadFile(RealStubPath());
    HeaderFields h = ReadHeaderFields(stub, stub.size());
    EXPECT_EQ(h.stubCrc | h.archiveOffset | h.configOffset | h.endRecordOffset | h.totalSize |
                  h.flags | h.completeWord | h.entryPointRva,
              0u)
        << "the stub's own build carries only the marker";
}

}  // namespace
