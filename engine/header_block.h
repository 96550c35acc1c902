// The 60-byte HeaderBlock that the builder fills inside the stub's
// initialised data, and the SfxFlags bits.
#pragma once
#include "types.h"

#pragma pack(push, 1)
struct HeaderBlockRecord {
    uint8 Marker[8];              // "QVX" 01 "sfx" 02
    uint32 StubCrc;               // CRC-32 of the checked range; 0 skips the check
    uint32 ArchiveOffset;         // file offset of the archive's first local header
    uint32 ConfigOffset;          // file offset of the ConfigStrings; 0 = none
    uint32 EndRecordOffset;       // file offset of the end record; 0 skips its check
    uint32 TotalUncompressedSize; // sum of the members' sizes: the meter's 100 %
    uint32 SfxFlags;              // flags word
    uint8 Reserved32[10];
    uint16 CompleteWord;          // 0 marks an incomplete self-extractor
    uint8 Reserved44[4];
    uint8 Reserved48[6];
    uint32 EntryPointRva;         // expected AddressOfEntryPoint (not aligned)
    uint8 Reserved58[2];
};
#pragma pack(pop)
static_assert(sizeof(HeaderBlockRecord) == 60, "HeaderBlock is 60 bytes");

enum SfxFlagBits : uint32 {
    SfxOverwrite = 0x2,
    SfxTitle = 0x10,
    SfxPassword = 0x100,
    SfxAuto = 0x200,
    SfxCrcFromSectionTable = 0x800,
    SfxDiskSet = 0x1000,
    SfxExeSegments = 0x8000,
    SfxDialogCaption = 0x40000,
    SfxStartupAsks = 0x80000,
    SfxStartupOkCancel = 0x100000,
};

// The file's regions and limits.
const uint32 ConfigStringsLimit = 1256;

// The stub's own copy, as the loader mapped it.
extern HeaderBlockRecord HeaderBlock;
