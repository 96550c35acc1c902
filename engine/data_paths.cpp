// The engine's byte path for member data: FillInputBuffer reads the archive
// in pieces of up to 2,048 bytes (switching disks in a disk set, decrypting in
// place) and NextInputByte hands them out to the stored copy and the Deflate
// decoder; FlushOutput counts each output buffer for the meter, runs it
// through the CRC-32 and writes it. InflateToMemory runs the same paths in
// the in-memory mode for the program's own streams (message table, password
// template).
#include "engine/win32.h"
#include "data_paths.h"
#include "byte_helpers.h"
#include "crc32.h"
#include "decryption.h"
#include "disk_sets.h"
#include "fatal_messages.h"
#include "header_block.h"
#include "inflate/inflate.h"
#include "output_files.h"
#include "state.h"
#include "ui/main_dialog.h"
#include "ui/meter.h"

// The in-memory destination: decoded bytes collect in the OutputBuffer and
// FlushOutput moves them on to the destination, storing none past its end.
static const uint32 ReadFailed = static_cast<uint32>(HFILE_ERROR);

static uint8* MemoryCursor;    // next byte of the destination
static uint8* MemoryEnd;       // the destination's end
static uint32 MemoryDecoded;   // bytes the stream has decoded to so far

int NextInputByte(uint16* slot) {
    if (State.InputCount == 0) {
        if (FillInputBuffer() == 0) return 0;
        // FillInputBuffer counted the first byte of the piece as delivered.
        *slot = *State.InputPointer++;
        return 8;
    }
    *slot = *State.InputPointer++;
    State.InputCount--;
    return 8;
}

static void DecryptPiece(uint8* piece, uint32 count) {
    for (uint32 i = 0; i < count; i++) {
        uint32 plain = (piece[i] ^ DecryptByte()) & 0xFF;
        UpdateKeys(plain);
        piece[i] = static_cast<uint8>(plain);
    }
}

// In a disk set a short piece means the data goes on on the next disk: the
// bytes already read are the piece; with none read the next disk is read at
// once, and whatever it gives is taken without a further switch.
uint32 FillInputBuffer() {
    State.InputCount = 0;
    if (State.InflatingToMemory) return 0;
    uint32 left = State.LocalFileHeader.CompressedSize;
    if (left == 0) return 0;
    uint32 wanted = left < IoBufferUse ? left : IoBufferUse;
    uint32 got = _lread(State.ArchiveHandle, State.InputBuffer, wanted);
    if (!State.IsDiskSet || got == ReadFailed) {
        if (got != wanted) ReportReadError(ReadMemberData);
    } else if (got < wanted) {
        SwitchDisk(static_cast<uint16>(State.CurrentDisk + 1), State.ExeSegments);
        if (got == 0) {
            got = _lread(State.ArchiveHandle, State.InputBuffer, wanted);
            if (got == ReadFailed) ReportReadError(ReadMemberData);
        }
    }
    State.LocalFileHeader.CompressedSize = left - got;
    State.InputPointer = State.InputBuffer;
    if (State.PasswordNeeded) DecryptPiece(State.InputBuffer, got);
    if (got == 0) return 0;
    State.InputCount = got - 1;
    return got;
}

// The meter control, looked up at the first meter step: the main dialog and
// its controls live as long as the process, and every look-up is a round
// trip to the window system.
static HWND MeterControl;

static void MoveMeter() {
    State.BytesAtLastMeterUpdate = State.BytesWritten;
    HWND dialog = static_cast<HWND>(State.MainWindow);
    if (!MeterControl) MeterControl = GetDlgItem(dialog, ItemMeter);
    if (State.MeterVisible && MeterControl)
        SendMessageA(MeterControl, MeterSetPosition,
                     MeterPercentage(State.BytesWritten, HeaderBlock.TotalUncompressedSize), 0);
    InvalidateRect(MeterControl, nullptr, FALSE);
    UpdateWindow(dialog);
}

static void StoreInMemory() {
    uint32 room = static_cast<uint32>(MemoryEnd - MemoryCursor);
    uint32 count = State.OutputFill < room ? State.OutputFill : room;
    CopyBytes(MemoryCursor, State.OutputBuffer, count);
    MemoryCursor += count;
    MemoryDecoded += State.OutputFill;
}

// The meter is counted before the CRC and the write of the same buffer.
int FlushOutput() {
    if (State.InflatingToMemory) {
        StoreInMemory();
    } else {
        State.BytesWritten += State.OutputFill;
        if (State.BytesWritten - State.BytesAtLastMeterUpdate >= MeterStepBytes) MoveMeter();
        UpdateCrc(State.OutputBuffer, State.OutputFill);
        CheckWrite(static_cast<int>(_lwrite(State.OutputHandle, reinterpret_cast<LPCCH>(State.OutputBuffer),
                                            State.OutputFill)));
    }
    State.OutputPointer = State.OutputBuffer;
    State.OutputFill = 0;
    return 0;
}

void ReadExact(uint32 count, void* buffer) {
    if (_lread(State.ArchiveHandle, buffer, count) != count) ReportReadError(ReadName);
    static_cast<uint8*>(buffer)[count] = 0;
}

uint32 InflateToMemory(const uint8* stream, uint32 length, uint8* destination, uint32 size) {
    MemoryCursor = destination;
    MemoryEnd = destination + size;
    MemoryDecoded = 0;
    State.InputPointer = const_cast<uint8*>(stream);
    State.InputCount = length;
    State.OutputPointer = State.OutputBuffer;
    State.OutputFill = 0;
    State.InflatingToMemory = 1;
    Inflate();
    FlushOutput();
    State.InflatingToMemory = 0;
    State.InputPointer = nullptr;
    State.OutputPointer = nullptr;
    return MemoryDecoded;
}
