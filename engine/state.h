// ExtractState: the one process-wide record of the engine and the user
// interface. Every field is written and read directly by the operations that
// own it; the comments say what each holds. Pure-typed, so the native builds
// of the rules that read it link it as it is.
#pragma once
#include "types.h"

// The 26 bytes behind a local-header signature, read in one piece.
#pragma pack(push, 1)
struct LocalFileHeaderRecord {
    uint16 VersionNeeded;     // read, not used
    uint16 Flags;             // bit 0 encrypted, bit 3 data descriptor follows
    uint16 Method;            // 0 stored, 8 Deflate
    uint16 DosTime;           // MS-DOS time of last modification
    uint16 DosDate;           // MS-DOS date of last modification
    uint32 Crc32;             // CRC-32 of the decoded member
    uint32 CompressedSize;    // data bytes; during extraction, those not yet read
    uint32 UncompressedSize;  // used only by the folder-entry rule
    uint16 NameLength;        // at most 200
    uint16 ExtraLength;       // skipped
};
#pragma pack(pop)
static_assert(sizeof(LocalFileHeaderRecord) == 26, "local header is 26 bytes");

// "Shell32.dll" and the three folder-browse functions, each null when missing.
// The fields are not named after the functions: windows.h turns those names
// into macros of the A/W variants in some files and not in others.
struct ShellLibraryRecord {
    OpaqueHandle Library;        // module handle, null when it did not load
    void* BrowseForFolder;       // SHBrowseForFolder (the ANSI one)
    void* GetMalloc;             // SHGetMalloc
    void* GetPathFromIDList;     // SHGetPathFromIDListA
};

// Every field starts as zero when the process starts: the stub has no
// runtime that could run a constructor, so no field has an initialiser (the
// start values that are not zero are set by the start-up code). The words
// come first and the texts last: code reaches the first 256 bytes of the
// record with one-byte displacements from a base register (see State below).
struct ExtractState {
    OpaqueHandle Instance;            // the program's module
    OpaqueHandle WaitCursor;          // the system's hourglass
    OpaqueHandle ArrowCursor;         // the system's arrow
    bool32 UseDialogFont;             // ANSI code page 874/932/936/949/950
    OpaqueHandle DialogFont;          // font made for those code pages, never deleted
    ShellLibraryRecord ShellLibrary;  // Shell32 and its browse functions
    bool32 BrowseAvailable;           // Windows major version 4 or later
    char* Title;                      // 65-byte block: configured title, or empty
    char* InfoText;                   // 512-byte block: text shown for "-info"
    char* StartupText;                // 514-byte block or null: start-up message
    char* MessageBuffer;              // 500-byte block: engine message texts
    bool32 AutoMode;                  // unattended mode
    bool32 OverwriteWithoutPrompt;    // overwrite existing files without asking
    bool32 PasswordNeeded;            // before a run: ask; during a run: member encrypted
    char* Password;                   // typed password, kept to the end; or null
    bool32 HasDataDescriptor;         // current member's flag bit 3
    FileHandle ArchiveHandle;         // the open archive or disk-set segment; 0 none
    FileHandle OutputHandle;          // the output file being written; 0 none
    bool32 IsDiskSet;                 // SfxFlags 0x1000
    bool32 ExeSegments;               // SfxFlags 0x8000: segments are ".EXE"
    uint16 CurrentDisk;               // disk of a disk set that is open now; starts as 1
    bool32 Extracting;                // an extraction run is under way
    uint32 FilesExtracted;            // members written in the current run
    uint32 BytesWritten;              // output bytes of the run, for the meter
    uint32 BytesAtLastMeterUpdate;    // BytesWritten at the last meter update
    bool32 MeterVisible;              // the meter is shown, the status line hidden
    uint32 MeterTimer;                // 69 while the delayed-meter timer runs, else 0
    OpaqueHandle MainWindow;          // the main dialog once it initialises

    // Member data input and output paths.
    uint8* InputBuffer;               // 2,068-byte block: last piece of member data
    uint8* InputPointer;              // next byte that NextInputByte hands out
    uint32 InputCount;                // bytes left from InputPointer on
    uint8* OutputBuffer;              // 2,068-byte block: output on its way to the file
    uint8* OutputPointer;             // where the next output byte goes
    uint32 OutputFill;                // bytes placed since the buffer was emptied
    bool32 InflatingToMemory;         // a built-in stream is inflated into memory

    uint8* SlidingWindow;             // 32,776-byte block: the decoder's window
    uint8* MessageTableMemory;        // 5,619-byte block: the loaded message table
    LocalFileHeaderRecord LocalFileHeader;  // the current member's local header
    char LocalHeaderSignature[5];     // 50 4B 03 04 00, assembled at start-up
    char CentralHeaderSignature[5];   // 50 4B 01 02 00
    char EndRecordSignature[5];       // 50 4B 05 06 00
    char SpanMarkerSignature[5];      // 50 4B 30 30 00
    char DataDescriptorSignature[5];  // 50 4B 07 08 00

    char OwnPath[261];                // full path of the self-extractor, long name part
    char TargetFolder[261];           // folder into which members are extracted
    char MemberName[264];             // member name, later the full output path
    char OutputPath[264];             // path of the current output file
};

// Bytes of the MessageBuffer block, the terminator included.
const uint32 MessageBufferSize = 500;

// The one ExtractState of the process. Defined here, inline, so that every
// file sees a definition: clang then addresses it directly, where for a mere
// declaration it goes through an address slot that the linker might fill
// from a DLL.
inline ExtractState StateRecord;

// The start values that are not zero; the first thing the program does.
void SetStateStartValues();

// Code names the record as State. Its address goes through an empty asm so
// that the compiler takes it as a value it must compute: it loads it into a
// register once per function and reaches each field by base and
// displacement, instead of writing the field's absolute address (4 bytes
// and a relocation entry) into every instruction. The base points 128 bytes
// in, so that one-byte displacements reach the first 256 bytes.
inline ExtractState& StateBase() {
    char* base = reinterpret_cast<char*>(&StateRecord) + 128;
    __asm__("" : "+r"(base));
    return *reinterpret_cast<ExtractState*>(base - 128);
}
#define State (StateBase())
