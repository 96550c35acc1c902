// Fixtures of the builder's tests: a synthetic PE32 stub, archives written by
// Python's zipfile, Info-ZIP zip and 7z at test time, a private folder per
// test, running the tool, and an independent reading of its output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<std::uint8_t> Bytes;

const std::uint32_t SyntheticEntryPoint = 0x1234;
const std::uint32_t SyntheticLfanew = 0x80;

// A minimal PE32 image: MS-DOS header, PE headers with SyntheticEntryPoint,
// one section whose data holds the build-time HeaderBlock (marker, zeros).
// With withMarker false the section holds no marker; with markerInDosStub the
// marker also stands in the MS-DOS stub, in front of the real block.
Bytes MakeSyntheticStub(bool withMarker = true, bool markerInDosStub = false);

// The real stub when the win32 build has made it, else an empty path.
std::string RealStubPath();

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

// A fresh folder under the temporary folder, removed by the destructor.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    std::string Path(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

struct RunResult {
    int exitCode;
    std::string output;  // stdout and stderr together
};
RunResult RunCommand(const std::string& command);
std::string Quote(const std::string& text);

// Runs tsfx-build with the arguments (already quoted where needed).
RunResult RunBuilder(const std::string& arguments);

// Runs a Python script with /usr/bin/python3 in `folder`.
void RunPython(const ScratchFolder& folder, const std::string& script);

// The test members, written to `folder`/content: a.txt (1,000 bytes of
// text), sub/ (a folder), sub/b.bin (3,000 bytes), empty.txt (0 bytes).
void WriteMemberFiles(const ScratchFolder& folder);
const std::uint32_t MemberTotalSize = 4000;

// The fields of a HeaderBlock, read at their documented offsets.
struct HeaderFields {
    std::uint32_t at;  // file offset of the block
    std::uint32_t stubCrc, archiveOffset, configOffset, endRecordOffset, totalSize, flags;
    std::uint32_t completeWord, entryPointRva;
};
// The block found by its marker in the first `stubSize` bytes of `file`,
// after `skip` earlier copies of the marker.
HeaderFields ReadHeaderFields(const Bytes& file, std::size_t stubSize, int skip = 0);

// CRC-32 by zlib over [start, end) of `file` with the 4 bytes behind the first
// marker in the range counted as zero, as the stub checks it.
std::uint32_t StubCheckCrc(const Bytes& file, std::uint32_t start, std::uint32_t end);

std::uint32_t Get32(const Bytes& b, std::size_t at);
std::uint32_t Get16(const Bytes& b, std::size_t at);
