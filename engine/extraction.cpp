// One extraction run and the extraction of one member. The Unzip command
// calls ExtractAll once per press; the run owns the ErrorEscape while it
// lasts and gives it back to the main function on every path. The walk calls
// ExtractMember once the output path, the folders, the overwrite question and
// the encryption header are settled.
#include "engine/win32.h"
#include "crc32.h"
#include "data_paths.h"
#include "disk_sets.h"
#include "archive_walk.h"
#include "error_escape.h"
#include "extraction.h"
#include "fatal_messages.h"
#include "header_block.h"
#include "message_table.h"
#include "output_files.h"
#include "state.h"
#include "inflate/inflate.h"
#include "ui/status_pump.h"


// Puts the archive at its start and walks it; everything that goes wrong
// leaves through the escape.
static void RunWalk() {
    if (State.IsDiskSet) SwitchDisk(1, State.ExeSegments);
    // A disk set of ".ZIP" segments starts at offset 0 of the first segment.
    if (!State.IsDiskSet || State.ExeSegments) {
        LONG start = static_cast<LONG>(HeaderBlock.ArchiveOffset);
        if (_llseek(State.ArchiveHandle, start, FILE_BEGIN) != start)
            FatalMessage(MessageText(MsgIoError));
    }
    WalkArchive();
}

int ExtractAll() {
    State.Extracting = 1;
    void* mainEscape[5];
    SaveErrorEscape(mainEscape);
    int result = ArmErrorEscape();
    SetCursorShape(State.WaitCursor);
    if (result == 0) {
        RunWalk();
    } else if (State.OutputHandle) {
        // The file keeps what was written, without its time stamp.
        _lclose(State.OutputHandle);
        State.OutputHandle = 0;
    }
    SetCursorShape(State.ArrowCursor);
    State.Extracting = 0;
    RestoreErrorEscape(mainEscape);
    return result;
}

// Byte by byte in effect: each turn takes one byte through NextInputByte,
// which refills when the piece is used up, and copies the rest of that piece
// as far as the output buffer has room, which is flushed as soon as it is
// full. Reads and writes thus come at the same moments and in the same sizes.
static void CopyStoredData() {
    uint16 slot;
    while (NextInputByte(&slot)) {
        uint8* to = State.OutputPointer;
        uint32 fill = State.OutputFill;
        uint8* from = State.InputPointer;
        uint32 left = State.InputCount;
        *to++ = static_cast<uint8>(slot);
        fill++;
        for (; left && fill != IoBufferUse; left--, fill++) *to++ = *from++;
        State.InputPointer = from;
        State.InputCount = left;
        State.OutputPointer = to;
        State.OutputFill = fill;
        if (fill == IoBufferUse) FlushOutput();
    }
}

static void DecodeMemberData() {
    switch (State.LocalFileHeader.Method) {
    case 0:
        ShowUnzippingStatus();
        CopyStoredData();
        break;
    case 8:
        ShowUnzippingStatus();
        // A rejected stream is not reported by itself: the bytes it did
        // not flush are missing and the CRC comparison says so.
        Inflate();
        break;
    default:
        FatalMessage(MessageText(MsgUnsupportedMethod));
    }
}

void ExtractMember() {
    RunningCrc = 0xFFFFFFFF;
    State.InputCount = 0;
    State.OutputFill = 0;
    State.OutputPointer = State.OutputBuffer;
    CreateOutputFile();
    if (State.LocalFileHeader.CompressedSize != 0) DecodeMemberData();
    State.FilesExtracted++;
    if (State.OutputFill > 0) FlushOutput();
    // Stamped and closed first, so that a bad CRC leaves a finished file.
    SetOutputFileTime();
    _lclose(State.OutputHandle);
    State.OutputHandle = 0;
    RunningCrc ^= 0xFFFFFFFF;
    if (RunningCrc != State.LocalFileHeader.Crc32) {
        FatalMessage(FormatMessageEntry(MsgBadCrc, State.OutputPath, RunningCrc, State.LocalFileHeader.Crc32));
    }
}
