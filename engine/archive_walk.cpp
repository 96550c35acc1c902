// The walk over the appended archive, strictly in file order from its first
// local header: local headers are handed to extraction, central headers are
// stepped over (or end the walk in a disk set), the end record ends it.
// ExtractAll starts the walk once ArchiveHandle stands at the archive start.
//
// Record heads are read in one _lread each, straight from the handle; every
// part that is not needed is passed over with a seek relative to the current
// position, whose result is not examined: a seek past the end shows up as a
// short read of the next signature.
#include "engine/win32.h"
#include "archive_walk.h"
#include "bounded_format.h"
#include "byte_helpers.h"
#include "crypt_header.h"
#include "data_paths.h"
#include "disk_sets.h"
#include "extraction.h"
#include "fatal_messages.h"
#include "message_table.h"
#include "output_files.h"
#include "state.h"

static const uint32 MaxNameLength = 200;   // longest member name Windows can take
static const uint32 CentralHeaderSize = 42;
static const uint32 EndRecordSize = 18;
static const uint32 DataDescriptorSize = 16;

static void SkipBytes(uint32 count) {
    int32 steps[MaxSkipSteps];
    uint32 stepCount = PlanSkip(count, steps);
    for (uint32 i = 0; i < stepCount; i++) _llseek(State.ArchiveHandle, steps[i], FILE_CURRENT);
}

// A signature or a local header never straddles two disks: a short read in a
// disk set brings in the next disk and reads the whole head again there.
static void ReadRecordHead(void* buffer, uint32 count, int code, int codeAfterSwitch) {
    if (_lread(State.ArchiveHandle, buffer, count) == count) return;
    if (!State.IsDiskSet) ReportReadError(code);
    SwitchDisk(static_cast<uint16>(State.CurrentDisk + 1), State.ExeSegments);
    if (_lread(State.ArchiveHandle, buffer, count) != count) ReportReadError(codeAfterSwitch);
}

static void CheckNameLength(uint32 length) {
    if (length > MaxNameLength) FatalMessage(MessageText(MsgNameTooLong));
}

// A name with a ".." step would be joined to a path outside the target
// folder, a device name would send the member's data to a device, and an
// empty name names the target folder itself: the run ends before anything
// is made for it. An empty name is shown as "".
static void RefuseUnsafeName() {
    if (!IsUnsafeName(State.MemberName)) return;
    char quotes[3] = {'"', '"', 0};
    const char* shown = State.MemberName[0] ? State.MemberName : quotes;
    FatalMessage(FormatMessageEntry(MsgUnsafeName, shown));
}

static void ProcessFolderEntry() {
    lstrcpyA(State.OutputPath, State.MemberName);
    MakeFolders();
    const LocalFileHeaderRecord& header = State.LocalFileHeader;
    if (header.UncompressedSize == 0 && header.CompressedSize > 0) SkipBytes(header.CompressedSize);
}

static void ProcessFileEntry() {
    lstrcpyA(State.OutputPath, State.MemberName);
    PrefixTargetFolder();
    MakeFolders();
    if (!ConfirmOverwrite()) {
        // Declined: the member's data, encryption header included, is passed over.
        SkipBytes(State.LocalFileHeader.CompressedSize);
        return;
    }
    if (State.PasswordNeeded && !ReadCryptHeader())
        FatalMessage(MessageText(State.Password ? MsgWrongPassword : MsgNoPassword));
    ExtractMember();
}

void ProcessLocalHeader() {
    LocalFileHeaderRecord& header = State.LocalFileHeader;
    ReadRecordHead(&header, sizeof header, ReadLocalHeader, ReadLocalHeaderAfterSwitch);
    State.PasswordNeeded = header.Flags & 1;
    State.HasDataDescriptor = (header.Flags >> 3) & 1;
    CheckNameLength(header.NameLength);
    ReadExact(header.NameLength, State.MemberName);
    RefuseUnsafeName();
    SkipBytes(header.ExtraLength);
    if (EndsInSeparator(State.MemberName))
        ProcessFolderEntry();
    else
        ProcessFileEntry();
    if (header.Flags & 8) SkipBytes(DataDescriptorSize);
}

void SkipCentralHeader() {
    uint8 head[CentralHeaderSize];
    if (_lread(State.ArchiveHandle, head, sizeof head) != sizeof head) ReportReadError(ReadCentralHeader);
    uint32 nameLength = head[24] | head[25] << 8;
    uint32 extraLength = head[26] | head[27] << 8;
    uint32 commentLength = head[28] | head[29] << 8;
    CheckNameLength(nameLength);
    ReadExact(nameLength, State.MemberName);
    SkipBytes(extraLength);
    SkipBytes(commentLength);
}

int ReadEndRecord() {
    uint8 record[EndRecordSize];
    if (_lread(State.ArchiveHandle, record, sizeof record) != sizeof record)
        ReportReadError(ReadEndRecordCode);
    SkipBytes(record[16] | record[17] << 8);
    return 0;
}

static bool SignatureIs(const uint8* read, const char* signature) {
    return !BytesDiffer(read, signature, 4);
}

int WalkArchive() {
    for (;;) {
        uint8 signature[4];
        ReadRecordHead(signature, sizeof signature, ReadSignature, ReadSignatureAfterSwitch);
        if (SignatureIs(signature, State.LocalHeaderSignature)) {
            ProcessLocalHeader();
        } else if (SignatureIs(signature, State.CentralHeaderSignature)) {
            // In a disk set the central directory ends the walk.
            if (State.IsDiskSet) return 0;
            SkipCentralHeader();
        } else if (SignatureIs(signature, State.EndRecordSignature)) {
            return ReadEndRecord();
        } else if (SignatureIs(signature, State.SpanMarkerSignature)) {
            continue;
        } else if (!State.IsDiskSet) {
            // A data descriptor where a signature is expected lands here too.
            FatalMessage(MessageText(MsgInvalidHeader));
        }
    }
}
