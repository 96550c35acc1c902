// The engine's start-up and release, called once each by SelfExtractorMain:
// InitExtractor (signatures, CRC table, the own file as the archive, the stub
// check, flags, window and buffers, message table, first disk of a disk set,
// configuration strings, end-record check), ExpandOwnFileName before it, and
// ReleaseExtractor after the main dialog. ParseCommandLine is in
// command_line.cpp.
#include "engine/win32.h"
#include "startup.h"
#include "byte_helpers.h"
#include "crc32.h"
#include "data_paths.h"
#include "disk_sets.h"
#include "fatal_messages.h"
#include "header_block.h"
#include "message_table.h"
#include "output_files.h"
#include "self_checks.h"
#include "state.h"

static const uint32 SlidingWindowSize = 32776;
static const uint32 PathLimit = 260;

// The stub holds no complete ZIP signature: each is assembled at start-up
// from a P and a stored three-byte tail with its terminator.
static const char SignatureTails[5][4] = {
    {0x4B, 0x03, 0x04, 0},  // local header
    {0x4B, 0x01, 0x02, 0},  // central header
    {0x4B, 0x05, 0x06, 0},  // end record
    {0x4B, 0x30, 0x30, 0},  // span marker
    {0x4B, 0x07, 0x08, 0},  // data descriptor
};

static void AssembleSignature(char* field, const char* tail) {
    field[0] = 'P';
    CopyBytes(field + 1, tail, 4);
}

static void AssembleSignatures() {
    AssembleSignature(State.LocalHeaderSignature, SignatureTails[0]);
    AssembleSignature(State.EndRecordSignature, SignatureTails[2]);
    AssembleSignature(State.CentralHeaderSignature, SignatureTails[1]);
    AssembleSignature(State.SpanMarkerSignature, SignatureTails[3]);
    AssembleSignature(State.DataDescriptorSignature, SignatureTails[4]);
}

void AllocateIoBuffers() {
    State.InputBuffer = static_cast<uint8*>(LocalAlloc(LPTR, IoBufferSize));
    State.OutputBuffer = static_cast<uint8*>(LocalAlloc(LPTR, IoBufferSize));
}

// A file cut short before its end record fails here: the offset then lies at
// or beyond its end and the read comes up short.
static void CheckEndRecord() {
    LONG offset = static_cast<LONG>(HeaderBlock.EndRecordOffset);
    char signature[4];
    if (_llseek(State.ArchiveHandle, offset, FILE_BEGIN) != offset ||
        _lread(State.ArchiveHandle, signature, 4) != 4 ||
        BytesDiffer(signature, State.EndRecordSignature, 4))
        FatalMessage(MessageText(MsgDamaged));
}

void InitExtractor() {
    AssembleSignatures();
    BuildCrcTable();
    OpenArchive();
    if (HeaderBlock.StubCrc != 0) VerifyStubCrc(HeaderBlock.ArchiveOffset, HeaderBlock.StubCrc, &HeaderBlock);
    State.IsDiskSet = (HeaderBlock.SfxFlags & SfxDiskSet) != 0;
    State.ExeSegments = (HeaderBlock.SfxFlags & SfxExeSegments) != 0;
    State.SlidingWindow = static_cast<uint8*>(LocalAlloc(LPTR, SlidingWindowSize));
    AllocateIoBuffers();
    // A lack of memory here reads as a damaged header.
    if (!State.SlidingWindow || !State.InputBuffer || !State.OutputBuffer) ReportHeaderCorrupt();
    LoadMessageTable();
    if (State.IsDiskSet) SwitchDisk(1, 1);
    LoadConfigStrings();
    if (State.IsDiskSet || HeaderBlock.EndRecordOffset == 0) return;
    CheckEndRecord();
}

// The name part becomes the long name in the case the folder stores it; the
// folder part keeps its form.
void ExpandOwnFileName(char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    char* name = FileNamePart(path);
    uint32 folder = static_cast<uint32>(name - path);
    if (folder + static_cast<uint32>(lstrlenA(found.cFileName)) > PathLimit) return;
    lstrcpyA(name, found.cFileName);
}

void ReleaseExtractor() {
    if (State.SlidingWindow) LocalFree(State.SlidingWindow);
    if (State.InputBuffer) LocalFree(State.InputBuffer);
    if (State.OutputBuffer) LocalFree(State.OutputBuffer);
    State.SlidingWindow = State.InputBuffer = State.OutputBuffer = nullptr;
    if (State.ArchiveHandle) {
        _lclose(State.ArchiveHandle);
        State.ArchiveHandle = 0;
    }
    if (State.OutputHandle) {
        _lclose(State.OutputHandle);
        State.OutputHandle = 0;
    }
}
