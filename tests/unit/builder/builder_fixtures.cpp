// Shared fixtures of the builder's tests; see builder_fixtures.h.
#include "builder_fixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Makes a small PE image holding a block to fill, runs the builder through the shell and decodes
// the fields it wrote, so that tests can check them. The marker bytes tie both sides together:
// MakeSyntheticStub plants them, and the two readers at the end search for them instead of relying
// on a fixed offset. A failed check inside a helper is reported to gtest but does not stop the
// calling test.
const std::uint8_t Marker[8] = {'Q', 'V', 'X', 0x01, 's', 'f', 'x', 0x02};

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

}  // namespace

// at() throws when a field would reach past the end, so a truncated output cannot yield stray
// bytes.
std::uint32_t Get16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t Get32(const Bytes& b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

Bytes MakeSyntheticStub(bool withMarker, bool markerInDosStub) {
    Bytes pe(0x400, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    // A few non-zero bytes in the MS-DOS stub, covered by the CRC from offset 0 only.
    for (int i = 0x40; i < 0x70; i++) pe[i] = std::uint8_t(0xA0 + i);
    Put32(pe, 0x3c, SyntheticLfanew);
    std::size_t pe_at = SyntheticLfanew;
    pe[pe_at] = 'P';
    pe[pe_at + 1] = 'E';
    Put16(pe, pe_at + 4, 0x14c);      // Machine: i386
    Put16(pe, pe_at + 6, 1);          // NumberOfSections
    Put16(pe, pe_at + 20, 224);       // SizeOfOptionalHeader
    Put16(pe, pe_at + 22, 0x102);     // Characteristics
    Put16(pe, pe_at + 24, 0x10b);     // Magic: PE32
    Put32(pe, pe_at + 24 + 16, SyntheticEntryPoint);
    Put32(pe, pe_at + 24 + 28, 0x400000);  // ImageBase
    // 4 bytes of signature, 20 of file header and 224 of optional header make 248, so the section
    // table starts at 0x80 + 248 = 0x178.
    std::size_t section = pe_at + 248;
    std::memcpy(&pe[section], ".data", 5);
    Put32(pe, section + 8, 0x200);    // VirtualSize
    Put32(pe, section + 12, 0x1000);  // VirtualAddress
    Put32(pe, section + 16, 0x200);   // SizeOfRawData
    Put32(pe, section + 20, 0x200);   // PointerToRawData
    // Neighbouring bytes differ by 7 modulo 256, while the marker's first two differ by 5, so this
    // pattern cannot form a false marker.
    for (int i = 0x200; i < 0x400; i++) pe[i] = std::uint8_t(i * 7 + 3);
    if (withMarker) {
        std::memcpy(&pe[0x240], Marker, 8);
        std::fill(pe.begin() + 0x248, pe.begin() + 0x240 + 60, 0);
    }
    if (markerInDosStub) std::memcpy(&pe[0x50], Marker, 8);
    return pe;
}

std::string RealStubPath() {
    std::string path = TSFX_REAL_STUB;
    return FileExists(path) ? path : std::string();
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tsfx-builder-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    path = mkdtemp(name.data());
}

ScratchFolder::~ScratchFolder() {
    // With an error_code a failed removal is ignored; the other overload could throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // one and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads up to the end of the output before pclose collects the status. exitCode is -1 when the
// pipe cannot be opened or the shell is ended by a signal.
RunResult RunCommand(const std::string& command) {
    RunResult result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RunResult RunBuilder(const std::string& arguments) {
    return RunCommand(Quote(TSFX_BUILD_TOOL) + " " + arguments);
}

void RunPython(const ScratchFolder& folder, const std::string& script) {
    WriteFile(folder.Path("make.py"), Bytes(script.begin(), script.end()));
    RunResult r = RunCommand("cd " + Quote(folder.path) + " && /usr/bin/python3 make.py");
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

void WriteMemberFiles(const ScratchFolder& folder) {
    std::filesystem::create_directories(folder.Path("content/sub"));
    Bytes text, binary;
    // The 13 characters repeat without the final NUL; 1,000 = 76 * 13 + 12, so the file ends
    // without a newline.
    for (int i = 0; i < 1000; i++) text.push_back(std::uint8_t("line of text\n"[i % 13]));
    for (int i = 0; i < 3000; i++) binary.push_back(std::uint8_t((i * 131) ^ (i >> 3)));
    WriteFile(folder.Path("content/a.txt"), text);
    WriteFile(folder.Path("content/sub/b.bin"), binary);
    WriteFile(folder.Path("content/empty.txt"), Bytes());
}

HeaderFields ReadHeaderFields(const Bytes& file, std::size_t stubSize, int skip) {
    HeaderFields f{};
    // Only the stub's part is searched, as archive data could hold the same bytes.
    auto end = file.begin() + std::min(stubSize, file.size());
    auto it = std::search(file.begin(), end, Marker, Marker + 8);
    for (int i = 0; i < skip && it != end; i++) it = std::search(it + 1, end, Marker, Marker + 8);
    EXPECT_NE(it, end) << "no marker in the stub's part of the file";
    if (it == end) return f;
    f.at = std::uint32_t(it - file.begin());
    f.stubCrc = Get32(file, f.at + 8);
    f.archiveOffset = Get32(file, f.at + 12);
    f.configOffset = Get32(file, f.at + 16);
    f.endRecordOffset = Get32(file, f.at + 20);
    f.totalSize = Get32(file, f.at + 24);
    f.flags = Get32(file, f.at + 28);
    f.completeWord = Get16(file, f.at + 42);
    f.entryPointRva = Get32(file, f.at + 54);
    return f;
}

// The search starts at offset 0 even when start is later. With a marker at 0x50 and start 0x178,
// the zeroed bytes 0x58 to 0x5B lie outside the CRC's range, and a later block's CRC field counts
// as it stands.
std::uint32_t StubCheckCrc(const Bytes& file, std::uint32_t start, std::uint32_t end) {
    Bytes range(file.begin(), file.begin() + end);
    auto it = std::search(range.begin(), range.end(), Marker, Marker + 8);
    if (it != range.end())
        for (int i = 8; i < 12; i++) it[i] = 0;
    return std::uint32_t(crc32(0, range.data() + start, end - start));
}
