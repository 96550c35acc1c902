// Everything the builder refuses: each case a small fixture, a message that
// names the reason, exit code 1 and no output file, a stale one included. The
// boundary cases just inside each limit are built.
#include <gtest/gtest.h>

#include <functional>

#include "builder_fixtures.h"

namespace {

// A small archive written by Python's zipfile; `body` runs inside the
// with-block with the archive open as z.
void MakeWithPython(const ScratchFolder& f, const std::string& body,
                    const std::string& method = "ZIP_DEFLATED") {
    RunPython(f, "import zipfile, io, os, struct\n"
                 "with zipfile.ZipFile('in.zip', 'w', zipfile." + method + ") as z:\n" + body);
}

void MakeSmall(const ScratchFolder& f) {
    MakeWithPython(f, "    z.writestr('a.txt', 'hello ' * 50)\n    z.writestr('b.txt', 'world')\n");
}

void Shell(const ScratchFolder& f, const std::string& command) {
    RunResult r = RunCommand("cd " + Quote(f.path) + " && " + command);
    ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.output;
}

// Changes in.zip in place with a Python expression over bytearray d.
void PatchZip(const ScratchFolder& f, const std::string& statements) {
    RunPython(f, "import struct\nd = bytearray(open('in.zip', 'rb').read())\n" + statements +
                     "\nopen('in.zip', 'wb').write(d)\n");
}

// A hand-made archive of one stored member "m.txt" with flag bit 3 and a data
// descriptor of the given form behind the data; sizes real in both headers.
void MakeWithDescriptor(const ScratchFolder& f, bool withSignature) {
    RunPython(f, std::string(R"(
import struct, zlib
data = b'descriptor test data'
crc = zlib.crc32(data)
name = b'm.txt'
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 8, 0, 0, 0x21, crc, len(data), len(data), len(name), 0) + name + data
descriptor = struct.pack('<III', crc, len(data), len(data))
)") + (withSignature ? "descriptor = struct.pack('<I', 0x08074b50) + descriptor\n" : "") + R"(
local += descriptor
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 8, 0, 0, 0x21, crc, len(data), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)
open('in.zip', 'wb').write(local + central + end)
)");
}

struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> makeArchive;  // writes in.zip
    std::string arguments;                                  // options in front of the paths
    const char* message;                                    // part of the one-line message
    std::function<Bytes()> stub = [] { return MakeSyntheticStub(); };
};

std::string Repeat(std::size_t count, char c = 'x') { return Quote(std::string(count, c)); }

const std::vector<Case>& RefusedCases() {
    static const std::vector<Case> cases = {
        {"stub without the marker", MakeSmall, "", "no HeaderBlock marker",
         [] { return MakeSyntheticStub(false); }},
        {"stub that is not a PE image", MakeSmall, "", "not a PE executable",
         [] { return Bytes(300, 'M'); }},
        {"folder of 261 characters", MakeSmall, "--folder " + Repeat(261), "limit is 260"},
        {"start-up text of 514 characters", MakeSmall, "--startup " + Repeat(514), "limit is 513"},
        {"title of 65 characters", MakeSmall, "--title " + Repeat(65), "limit is 64"},
        {"information text of 512 characters", MakeSmall, "--info " + Repeat(512), "limit is 511"},
        {"block of 1,257 bytes", MakeSmall, "--unused " + Repeat(1252), "the limit is 1256"},
        {"block of 1,257 bytes from several strings", MakeSmall,
         "--folder " + Repeat(260) + " --unused " + Repeat(400) + " --startup " + Repeat(513) +
             " --title " + Repeat(64) + " --info " + Repeat(15),
         "the limit is 1256"},
        {"not a ZIP file", [](const ScratchFolder& f) { WriteFile(f.Path("in.zip"), Bytes(500, 7)); },
         "", "not a ZIP file"},
        {"empty file", [](const ScratchFolder& f) { WriteFile(f.Path("in.zip"), Bytes()); }, "",
         "not a ZIP file"},
        {"directory offset that misses the central directory",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "e = d.rfind(b'PK\\x05\\x06'); struct.pack_into('<I', d, e + 16, 3)");
         },
         "", "no local header where the central directory puts"},
        {"central directory size that misses the end record",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "e = d.rfind(b'PK\\x05\\x06'); struct.pack_into('<I', d, e + 12, "
                         "struct.unpack_from('<I', d, e + 12)[0] + 1)");
         },
         "", "damaged"},
        {"ZIP64 from Python",
         [](const ScratchFolder& f) {
             MakeWithPython(f, "    with z.open('x.txt', 'w', force_zip64=True) as w: w.write(b'hi')\n");
         },
         "", "ZIP64"},
        {"ZIP64 from zip reading a pipe",
         [](const ScratchFolder& f) { Shell(f, "seq 1 3000 | zip -q - - | cat > in.zip"); }, "",
         "ZIP64"},
        {"ZIP64 end record",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "e = d.rfind(b'PK\\x05\\x06'); struct.pack_into('<I', d, e + 16, 0xffffffff)");
         },
         "", "ZIP64"},
        {"last segment of a split archive",
         [](const ScratchFolder& f) {
             Shell(f, "head -c 200000 /dev/urandom > r.bin && zip -q -s 64k in.zip r.bin");
         },
         "", "more than one disk"},
        {"end record of disk 1",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "e = d.rfind(b'PK\\x05\\x06'); struct.pack_into('<H', d, e + 4, 1)");
         },
         "", "more than one disk"},
        {"member starting on disk 2",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "c = d.find(b'PK\\x01\\x02'); struct.pack_into('<H', d, c + 34, 2)");
         },
         "", "more than one disk"},
        {"bzip2 member",
         [](const ScratchFolder& f) { MakeWithPython(f, "    z.writestr('a.txt', 'x' * 100)\n", "ZIP_BZIP2"); },
         "", "compression method 12"},
        {"name of 201 bytes",
         [](const ScratchFolder& f) { MakeWithPython(f, "    z.writestr('n' * 201, 'x')\n"); }, "",
         "name of 201 bytes"},
        {"sizes deferred to a data descriptor by Python writing a stream",
         [](const ScratchFolder& f) {
             RunPython(f, R"(
import zipfile, io
class Stream(io.RawIOBase):
    def __init__(self): self.data = bytearray()
    def writable(self): return True
    def write(self, b): self.data += b; return len(b)
s = Stream()
with zipfile.ZipFile(s, 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('x.txt', 'hello ' * 100)
open('in.zip', 'wb').write(bytes(s.data))
)");
         },
         "", "differ from its central header (deferred to a data descriptor)"},
        {"sizes deferred to a data descriptor by zip writing a pipe",
         [](const ScratchFolder& f) { Shell(f, "seq 1 3000 | zip -q -fz- - - | cat > in.zip"); }, "",
         "differ from its central header (deferred to a data descriptor)"},
        {"local CRC that differs from the central one",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "d[14] ^= 0xff");
         },
         "", "sizes or CRC in its local header differ"},
        {"local method that differs from the central one",
         [](const ScratchFolder& f) {
             MakeSmall(f);
             PatchZip(f, "d[8] = 0");
         },
         "", "method in its local header differs"},
        {"data descriptor without signature",
         [](const ScratchFolder& f) { MakeWithDescriptor(f, false); }, "", "lacks a signature"},
        {"gap between two members",
         [](const ScratchFolder& f) {
             // Four bytes go in front of b.txt's local header; the offsets follow them.
             MakeWithPython(f, "    z.writestr('a.txt', 'one')\n    z.writestr('b.txt', 'two')\n",
                            "ZIP_STORED");
             PatchZip(f, "b = d.find(b'PK\\x03\\x04', 4)\n"
                         "d[b:b] = b'JUNK'\n"
                         "c = d.rfind(b'PK\\x01\\x02')\n"
                         "struct.pack_into('<I', d, c + 42, b + 4)\n"
                         "e = d.rfind(b'PK\\x05\\x06')\n"
                         "struct.pack_into('<I', d, e + 16, struct.unpack_from('<I', d, e + 16)[0] + 4)");
         },
         "", "a gap behind member \"a.txt\""},
    };
    return cases;
}

TEST(BuilderRefuses, WithAMessageExitCodeOneAndNoOutputFile) {
    for (const Case& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder f;
        c.makeArchive(f);
        WriteFile(f.Path("stub.exe"), c.stub());
        WriteFile(f.Path("out.exe"), Bytes{'s', 't', 'a', 'l', 'e'});
        RunResult r = RunBuilder(c.arguments + " " + Quote(f.Path("stub.exe")) + " " +
                                 Quote(f.Path("in.zip")) + " " + Quote(f.Path("out.exe")));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.rfind("tsfx-build: ", 0), 0u) << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
        EXPECT_FALSE(FileExists(f.Path("out.exe")));
    }
}

TEST(BuilderRefuses, CommandLinesItCannotRead) {
    ScratchFolder f;
    WriteFile(f.Path("stub.exe"), MakeSyntheticStub());
    MakeSmall(f);
    std::string paths = " " + Quote(f.Path("stub.exe")) + " " + Quote(f.Path("in.zip")) + " " +
                        Quote(f.Path("out.exe"));
    struct { std::string arguments; const char* message; } cases[] = {
        {"--shiny" + paths, "unknown option --shiny"},
        {paths + " --flags", "--flags wants a value"},
        {"--flags 12g" + paths, "hexadecimal"},
        {"--test-entry-point -1" + paths, "hexadecimal"},
        {"--test-total-size 4294967296" + paths, "below 2^32"},
        {"--test-total-size 12x" + paths, "number"},
        {"", "usage: tsfx-build"},
        {"a", "usage: tsfx-build"},
        {paths + " extra", "usage: tsfx-build"},
        {"--stub " + Quote(f.Path("stub.exe")) + paths, "the stub is named twice"},
    };
    for (auto& c : cases) {
        RunResult r = RunBuilder(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_FALSE(FileExists(f.Path("out.exe"))) << c.arguments;
    }
}

TEST(BuilderRefuses, FilesItCannotOpenOrCreate) {
    ScratchFolder f;
    WriteFile(f.Path("stub.exe"), MakeSyntheticStub());
    MakeSmall(f);
    struct { std::string stub, zip, out, message; } cases[] = {
        {f.Path("none.exe"), f.Path("in.zip"), f.Path("out.exe"), "cannot open the stub"},
        {f.Path("stub.exe"), f.Path("none.zip"), f.Path("out.exe"), "cannot open the archive"},
        {f.Path("stub.exe"), f.Path("in.zip"), f.Path("no/such/folder/out.exe"), "cannot create"},
    };
    for (auto& c : cases) {
        RunResult r = RunBuilder(Quote(c.stub) + " " + Quote(c.zip) + " " + Quote(c.out));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(FileExists(c.out));
    }
}

TEST(BuilderRefuses, AnOutputThatIsAlsoAnInputAndKeepsTheInput) {
    ScratchFolder f;
    WriteFile(f.Path("stub.exe"), MakeSyntheticStub());
    MakeSmall(f);
    Bytes zip = ReadFile(f.Path("in.zip"));
    struct { std::string arguments; std::string input; } cases[] = {
        {Quote(f.Path("stub.exe")) + " " + Quote(f.Path("in.zip")) + " " + Quote(f.Path("in.zip")),
         f.Path("in.zip")},
        {Quote(f.Path("stub.exe")) + " " + Quote(f.Path("in.zip")) + " " + Quote(f.path + "/./stub.exe"),
         f.Path("stub.exe")},
    };
    for (auto& c : cases) {
        Bytes before = ReadFile(c.input);
        RunResult r = RunBuilder(c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("is also an input"), std::string::npos) << r.output;
        ASSERT_TRUE(FileExists(c.input));
        EXPECT_EQ(ReadFile(c.input), before);
    }
}

const std::vector<Case>& AcceptedCases() {
    static const std::vector<Case> cases = {
        {"folder of 260 characters", MakeSmall, "--folder " + Repeat(260), ""},
        {"start-up text of 513 characters", MakeSmall, "--startup " + Repeat(513), ""},
        {"title of 64 characters", MakeSmall, "--title " + Repeat(64), ""},
        {"information text of 511 characters", MakeSmall, "--info " + Repeat(511), ""},
        {"block of exactly 1,256 bytes", MakeSmall, "--unused " + Repeat(1251), ""},
        {"name of 200 bytes",
         [](const ScratchFolder& f) { MakeWithPython(f, "    z.writestr('n' * 200, 'x')\n"); }, "", ""},
        {"data descriptor with signature and sizes in the local header too",
         [](const ScratchFolder& f) { MakeWithDescriptor(f, true); }, "", ""},
        {"encrypted by zip, which sets bit 3 and keeps the sizes",
         [](const ScratchFolder& f) {
             Shell(f, "seq 1 500 > s.txt && zip -q -e -P secret in.zip s.txt");
         },
         "", ""},
        {"archive without members", [](const ScratchFolder& f) { MakeWithPython(f, "    pass\n"); }, "",
         ""},
    };
    return cases;
}

TEST(BuilderAccepts, CasesJustInsideEachLimit) {
    for (const Case& c : AcceptedCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder f;
        c.makeArchive(f);
        WriteFile(f.Path("stub.exe"), c.stub());
        RunResult r = RunBuilder(c.arguments + " " + Quote(f.Path("stub.exe")) + " " +
                                 Quote(f.Path("in.zip")) + " " + Quote(f.Path("out.exe")));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        Bytes out = ReadFile(f.Path("out.exe"));
        HeaderFields h = ReadHeaderFields(out, 0x400);
        EXPECT_EQ(h.stubCrc, StubCheckCrc(out, 0, h.archiveOffset));
        EXPECT_EQ(Get32(out, h.endRecordOffset), 0x06054b50u);
        // unzip and 7z take an empty archive behind other bytes for a damaged one.
        if (Get16(out, h.endRecordOffset + 10) == 0) continue;
        RunResult unzip = RunCommand("unzip -qq -t -P secret " + Quote(f.Path("out.exe")));
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    }
}

}  // namespace
