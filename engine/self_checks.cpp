// The self-checks of the self-extractor file and its configuration strings:
// VerifyStubCrc (the CRC-32 of everything in front of the archive, called by
// InitExtractor), LoadConfigStrings (the five strings behind the image) and
// VerifyEntryPoint (the PE entry point against the builder's copy, called by
// SelfExtractorMain). Every failure but VerifyEntryPoint's reads as a damaged
// header.
#include "engine/win32.h"
#include "self_checks.h"
#include "byte_helpers.h"
#include "crc32.h"
#include "disk_sets.h"
#include "fatal_messages.h"
#include "global_blocks.h"
#include "file_layout.h"
#include "header_block.h"
#include "state.h"

static const uint32 MsDosHeaderSize = 64;
static const uint32 PeHeadersSize = 248;       // PE signature, file and optional header
static const uint32 EntryPointField = 40;      // AddressOfEntryPoint behind the signature
static const uint32 StartupTextSize = 514;

static uint32 ReadWord(const uint8* at) {
    return static_cast<uint32>(at[0]) | static_cast<uint32>(at[1]) << 8 | static_cast<uint32>(at[2]) << 16 |
           static_cast<uint32>(at[3]) << 24;
}

// The first copy of the marker in the range is taken as the file's
// HeaderBlock: the 4 bytes behind it are its CRC field, which counts as 0.
// Only bytes inside the range are cleared, should that copy stand within 12
// bytes of the range's end.
static uint32 StubRangeCrc(uint8* block, uint32 rangeEnd, const uint8* marker) {
    uint32 found = FindMarker(block, rangeEnd, marker);
    if (found == NoMarker) ReportHeaderCorrupt();
    for (uint32 i = found + 8; i < found + 12 && i < rangeEnd; i++) block[i] = 0;
    uint32 start = 0;
    if (HeaderBlock.SfxFlags & SfxCrcFromSectionTable) {
        if (rangeEnd < MsDosHeaderSize) ReportHeaderCorrupt();
        start = EndOfPeHeaders(block);
        if (start > rangeEnd) ReportHeaderCorrupt();
    }
    RunningCrc = 0xFFFFFFFF;
    UpdateCrc(block + start, rangeEnd - start);
    RunningCrc ^= 0xFFFFFFFF;
    return RunningCrc;
}

void VerifyStubCrc(uint32 rangeEnd, uint32 expected, const void* marker) {
    uint8* block = reinterpret_cast<uint8*>(LockedGlobalBlock(rangeEnd));
    if (!block) ReportHeaderCorrupt();
    if (_llseek(State.ArchiveHandle, 0, FILE_BEGIN) != 0 || rangeEnd == 0) ReportHeaderCorrupt();
    if (_lread(State.ArchiveHandle, block, rangeEnd) != rangeEnd) ReportHeaderCorrupt();
    if (StubRangeCrc(block, rangeEnd, static_cast<const uint8*>(marker)) != expected) ReportHeaderCorrupt();
    FreeLockedGlobalBlock(block);
}

static void TakeConfigStrings(const char* entries[ConfigEntries], bool32 withTitle) {
    lstrcpyA(State.TargetFolder, entries[ConfigFolder]);
    State.StartupText = nullptr;
    if (entries[ConfigStartup][0]) {
        State.StartupText = static_cast<char*>(LocalAlloc(LPTR, StartupTextSize));
        if (!State.StartupText) ReportHeaderCorrupt();
        lstrcpyA(State.StartupText, entries[ConfigStartup]);
    }
    if (withTitle) lstrcpyA(State.Title, entries[ConfigTitle]);
    lstrcpyA(State.InfoText, entries[ConfigInfo]);
}

// The block runs from ConfigOffset to ArchiveOffset, at most 1,256 bytes; a
// ConfigOffset beyond ArchiveOffset makes the length huge and is refused.
void LoadConfigStrings() {
    if (HeaderBlock.ConfigOffset == 0) return;
    uint32 length = HeaderBlock.ArchiveOffset - HeaderBlock.ConfigOffset;
    if (length > ConfigStringsLimit) ReportHeaderCorrupt();
    if (State.IsDiskSet) SwitchDisk(1, 1);
    char block[ConfigStringsLimit];
    if (_llseek(State.ArchiveHandle, static_cast<LONG>(HeaderBlock.ConfigOffset), FILE_BEGIN) !=
        static_cast<LONG>(HeaderBlock.ConfigOffset))
        ReportHeaderCorrupt();
    if (_lread(State.ArchiveHandle, block, length) != length) ReportHeaderCorrupt();
    bool32 withTitle = (HeaderBlock.SfxFlags & SfxTitle) != 0;
    const char* entries[ConfigEntries];
    if (!SplitConfigStrings(block, length, withTitle, entries)) ReportHeaderCorrupt();
    TakeConfigStrings(entries, withTitle);
}

// A handle of its own, so that ArchiveHandle's position is left alone.
static bool32 EntryPointMatches(uint8* headers) {
    int file = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR) return 0;
    bool32 matches = 0;
    if (_lread(file, headers, MsDosHeaderSize) == MsDosHeaderSize) {
        LONG lfanew = static_cast<LONG>(ReadWord(headers + 0x3c));
        if (_llseek(file, lfanew, FILE_BEGIN) == lfanew && _lread(file, headers, PeHeadersSize) == PeHeadersSize)
            matches = ReadWord(headers + EntryPointField) == HeaderBlock.EntryPointRva;
    }
    _lclose(file);
    return matches;
}

bool32 VerifyEntryPoint() {
    uint8* headers = static_cast<uint8*>(LocalAlloc(LPTR, PeHeadersSize));
    if (!headers) return 0;
    bool32 matches = EntryPointMatches(headers);
    LocalFree(headers);
    return matches;
}
