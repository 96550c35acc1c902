// ZIP parsing and relocation for the builder. Called by the self-extractor
// assembly. Positions are offsets in the ZIP file as given; the archive's own
// offset fields may count from another origin (an archive with bytes in front
// of it), which ReadZipLayout finds as the base.
#include "zip_reading.h"

#include <algorithm>

namespace {

// Parses a ZIP from its end, verifies that it can be read front to back, and copies it with its
// offsets moved. ReadZipLayout finds the end record, derives the central directory's position from
// it, and checks each central header against its local header before testing that the members
// leave no gaps. RelocateArchive relies on the resulting ZipLayout and does no checks of its own,
// so it must get the same bytes that were parsed.
const std::uint32_t LocalHeaderSignature = 0x04034b50;
const std::uint32_t CentralHeaderSignature = 0x02014b50;
const std::uint32_t EndRecordSignature = 0x06054b50;
const std::uint32_t Zip64LocatorSignature = 0x07064b50;
const std::uint32_t DataDescriptorSignature = 0x08074b50;

const std::uint32_t LocalHeaderSize = 30;
const std::uint32_t CentralHeaderSize = 46;
const std::uint32_t EndRecordSize = 22;
const std::uint32_t Zip64LocatorSize = 20;
const std::uint32_t MaxCommentLength = 0xffff;
// The stub steps over exactly this much behind a member with flag bit 3.
const std::uint32_t DataDescriptorSize = 16;
// The stub's MemberName holds at most this many bytes of a name.
const std::uint32_t MaxNameLength = 200;
const std::uint16_t Zip64ExtraId = 0x0001;

const std::uint32_t FlagEncrypted = 0x1;
const std::uint32_t FlagDataDescriptor = 0x8;

struct MemberRecord {
    std::string name;
    std::uint32_t localHeader;  // position in the file
    std::uint32_t dataEnd;      // behind the data and any data descriptor
};

// Subtracts instead of adding at and count, so a huge count cannot overflow the test. In a
// 100-byte file, 20 bytes at 90 fail because only 10 remain.
bool InRange(const Bytes& zip, std::uint64_t at, std::uint64_t count) {
    return at <= zip.size() && count <= zip.size() - at;
}

std::uint32_t FindEndRecord(const Bytes& zip) {
    if (zip.size() < EndRecordSize) Refuse("the archive is not a ZIP file: it is too short");
    std::uint32_t last = std::uint32_t(zip.size() - EndRecordSize);
    // The record can start no earlier than the longest comment allows: a file of 100,000 bytes is
    // searched from 99,978 down to 34,443.
    std::uint32_t first = last > MaxCommentLength ? last - MaxCommentLength : 0;
    for (std::uint32_t at = last + 1; at-- > first;) {
        if (Read32(zip, at) != EndRecordSignature) continue;
        // A signature whose comment length would run past the file is a chance match and is passed
        // over. Bytes behind the comment are tolerated.
        if (std::uint64_t(at) + EndRecordSize + Read16(zip, at + 20) <= zip.size()) return at;
    }
    Refuse("the archive is not a ZIP file: no end-of-central-directory record");
}

// Walks blocks of a 2-byte id, a 2-byte length and the data, so a length of 5 moves on by 9 bytes.
// The caller has checked that the whole extra field lies inside the file.
bool HasZip64Extra(const Bytes& zip, std::uint32_t extra, std::uint32_t length) {
    for (std::uint32_t at = extra; at + 4 <= extra + length;) {
        if (Read16(zip, at) == Zip64ExtraId) return true;
        at += 4 + Read16(zip, at + 2);
    }
    return false;
}

void CheckEndRecord(const Bytes& zip, std::uint32_t end) {
    // The ZIP64 locator, when present, sits directly in front of the end record; the size test
    // keeps the subtraction from wrapping.
    if (end >= Zip64LocatorSize && Read32(zip, end - Zip64LocatorSize) == Zip64LocatorSignature)
        Refuse("the archive is a ZIP64 archive");
    if (Read32(zip, end + 12) == 0xffffffff || Read32(zip, end + 16) == 0xffffffff)
        Refuse("the archive is a ZIP64 archive");
    // Both disk numbers must be 0, and the entry count of this disk must equal the total count.
    if (Read16(zip, end + 4) != 0 || Read16(zip, end + 6) != 0 ||
        Read16(zip, end + 8) != Read16(zip, end + 10))
        Refuse("the archive spans more than one disk");
}

std::string Quoted(const std::string& name) { return "member \"" + name + "\""; }

// What a central header says of its member.
struct CentralEntry {
    std::uint32_t method, crc, packed, size, localOffset;
};

// The central header at `at`; returns its length with name, extra field and comment.
std::uint32_t ReadCentralHeader(const Bytes& zip, std::uint32_t at, CentralEntry& entry,
                                MemberRecord& member) {
    // The fixed 46 bytes are checked first because the lengths of the variable parts are read from
    // them; the whole header is checked again once those are known.
    if (!InRange(zip, at, CentralHeaderSize) || Read32(zip, at) != CentralHeaderSignature)
        Refuse("the archive's central directory is damaged: no central header at offset " +
               std::to_string(at));
    std::uint32_t nameLength = Read16(zip, at + 28), extraLength = Read16(zip, at + 30);
    std::uint32_t length = CentralHeaderSize + nameLength + extraLength + Read16(zip, at + 32);
    if (!InRange(zip, at, length))
        Refuse("the archive's central directory is damaged: a central header runs past its end");
    // Filled in before the remaining checks so that their messages can name the member.
    member.name.assign(zip.begin() + at + CentralHeaderSize,
                       zip.begin() + at + CentralHeaderSize + nameLength);
    entry = {Read16(zip, at + 10), Read32(zip, at + 16), Read32(zip, at + 20), Read32(zip, at + 24),
             Read32(zip, at + 42)};
    std::uint32_t firstDisk = Read16(zip, at + 34);
    // Tested before the plain disk check, so that 0xffff is reported as ZIP64 and not as a disk
    // set.
    if (entry.packed == 0xffffffff || entry.size == 0xffffffff || entry.localOffset == 0xffffffff ||
        firstDisk == 0xffff || HasZip64Extra(zip, at + CentralHeaderSize + nameLength, extraLength))
        Refuse("the archive is a ZIP64 archive (" + Quoted(member.name) + ")");
    if (firstDisk != 0) Refuse("the archive spans more than one disk");
    if (nameLength > MaxNameLength)
        Refuse(Quoted(member.name) + " has a name of " + std::to_string(nameLength) +
               " bytes; the limit is 200");
    if (entry.method != 0 && entry.method != 8)
        Refuse(Quoted(member.name) + " uses compression method " + std::to_string(entry.method) +
               "; only stored (0) and Deflate (8) can be extracted");
    return length;
}

// The member's local header, which is all the stub reads: it must hold what
// the central header holds. Returns the local header's flags.
std::uint32_t ReadLocalHeader(const Bytes& zip, std::int64_t base, const CentralEntry& entry,
                              MemberRecord& member) {
    // Signed and 64 bits wide because base can be negative. With 1000 bytes in front of the
    // archive, base is 1000 and a local offset of 0 leads to position 1000.
    std::int64_t local = base + entry.localOffset;
    if (local < 0 || !InRange(zip, std::uint64_t(local), LocalHeaderSize) ||
        Read32(zip, std::uint32_t(local)) != LocalHeaderSignature)
        Refuse("the archive is damaged: no local header where the central directory puts " +
               Quoted(member.name));
    std::uint32_t at = member.localHeader = std::uint32_t(local);
    std::uint32_t flags = Read16(zip, at + 6);
    std::uint32_t nameLength = Read16(zip, at + 26), extraLength = Read16(zip, at + 28);
    std::uint32_t extra = at + LocalHeaderSize + nameLength;
    // The extra field begins where the name ends, so this check covers the name as well.
    if (!InRange(zip, extra, extraLength))
        Refuse("the archive is damaged: the local header of " + Quoted(member.name) +
               " runs past its end");
    if (Read32(zip, at + 18) == 0xffffffff || Read32(zip, at + 22) == 0xffffffff ||
        HasZip64Extra(zip, extra, extraLength))
        Refuse("the archive is a ZIP64 archive (" + Quoted(member.name) + ")");
    if (nameLength > MaxNameLength)
        Refuse(Quoted(member.name) + " has a name of " + std::to_string(nameLength) +
               " bytes in its local header; the limit is 200");
    if (Read16(zip, at + 8) != entry.method)
        Refuse(Quoted(member.name) + ": the method in its local header differs from its central header");
    // A writer that defers its values to the data descriptor leaves zeros here and is refused when
    // the central values differ. Flag bit 3 alone is accepted as long as the local header already
    // holds the real values.
    if (Read32(zip, at + 14) != entry.crc || Read32(zip, at + 18) != entry.packed ||
        Read32(zip, at + 22) != entry.size)
        Refuse(Quoted(member.name) +
               ": the sizes or CRC in its local header differ from its central header" +
               ((flags & FlagDataDescriptor) ? " (deferred to a data descriptor)" : ""));

    // A packed size near 4 GiB would wrap in 32 bits and could pass the range check that follows.
    std::uint64_t dataEnd = std::uint64_t(extra) + extraLength + entry.packed;
    if (!InRange(zip, 0, dataEnd)) Refuse(Quoted(member.name) + ": its data runs past the archive's end");
    if (flags & FlagDataDescriptor) {
        if (!InRange(zip, dataEnd, DataDescriptorSize) ||
            Read32(zip, std::uint32_t(dataEnd)) != DataDescriptorSignature)
            Refuse(Quoted(member.name) +
                   ": its data descriptor lacks a signature; only the 16-byte form can be stepped over");
        // The descriptor counts as part of the member, so the next local header is expected right
        // behind it.
        dataEnd += DataDescriptorSize;
    }
    member.dataEnd = std::uint32_t(dataEnd);
    return flags;
}

// The stub reads the members in file order, each right behind the one before,
// and the central directory right behind the last.
std::uint32_t CheckMembersFollowOneAnother(std::vector<MemberRecord>& members,
                                           std::uint32_t centralStart) {
    // An archive without members has no local headers; the copy then starts at the central
    // directory.
    if (members.empty()) return centralStart;
    // The central directory may list members in another order than the file holds them, and
    // neighbours can be compared only in file order.
    std::sort(members.begin(), members.end(), [](const MemberRecord& a, const MemberRecord& b) {
        return a.localHeader < b.localHeader;
    });
    for (std::size_t i = 0; i < members.size(); i++) {
        // The last member is compared with the central directory. Members at 0 to 120 and 120 to
        // 300 fit a directory at 300; one at 310 is refused as a gap.
        std::uint32_t next = i + 1 < members.size() ? members[i + 1].localHeader : centralStart;
        if (members[i].dataEnd != next)
            Refuse("the archive cannot be read front to back: " +
                   std::string(members[i].dataEnd < next ? "a gap" : "an overlap") + " behind " +
                   Quoted(members[i].name));
    }
    // This becomes copyStart, so bytes in front of the first member are left out of the copy.
    return members.front().localHeader;
}

}  // namespace

ZipLayout ReadZipLayout(const Bytes& zip) {
    // Has to come first: the positions below are kept in 32 bits.
    if (zip.size() > 0xffffffffu) Refuse("the archive is larger than 4 GiB");
    ZipLayout layout{};
    layout.endRecord = FindEndRecord(zip);
    CheckEndRecord(zip, layout.endRecord);
    layout.copyEnd = layout.endRecord + EndRecordSize + Read16(zip, layout.endRecord + 20);

    std::uint32_t count = Read16(zip, layout.endRecord + 10);
    std::uint32_t centralSize = Read32(zip, layout.endRecord + 12);
    std::uint32_t centralOffset = Read32(zip, layout.endRecord + 16);
    // Without this the unsigned subtraction for centralStart would wrap.
    if (centralSize > layout.endRecord)
        Refuse("the archive is damaged: its central directory is larger than the file");
    // Located by its size, not by its recorded offset, which may count from another origin. The
    // difference is the base: a directory at 5000 recorded as 4000 gives 1000.
    layout.centralStart = layout.endRecord - centralSize;
    layout.base = std::int64_t(layout.centralStart) - centralOffset;

    std::vector<MemberRecord> members(count);
    std::uint32_t at = layout.centralStart;
    for (std::uint32_t i = 0; i < count; i++) {
        layout.centralHeaders.push_back(at);
        CentralEntry entry;
        at += ReadCentralHeader(zip, at, entry, members[i]);
        // Needs the entry that ReadCentralHeader has just filled, and completes the same
        // MemberRecord with its positions.
        std::uint32_t flags = ReadLocalHeader(zip, layout.base, entry, members[i]);
        layout.totalUncompressed += entry.size;
        if (flags & FlagEncrypted) layout.anyEncrypted = true;
    }
    // Catches an entry count that disagrees with the directory's size, for instance headers left
    // over after the last one counted.
    if (at != layout.endRecord)
        Refuse("the archive is damaged: its central directory does not end at the end record");
    layout.copyStart = CheckMembersFollowOneAnother(members, layout.centralStart);
    if (layout.totalUncompressed > 0xffffffffu)
        Refuse("the members' total uncompressed size exceeds 4 GiB");
    return layout;
}

Bytes RelocateArchive(const Bytes& zip, const ZipLayout& layout, std::uint32_t newStart) {
    Bytes out(zip.begin() + layout.copyStart, zip.begin() + layout.copyEnd);
    auto moved = [&](std::uint32_t field) {
        // Adding base gives the position in the ZIP, subtracting copyStart the position in the
        // copy, and newStart the position in the output. With base and copyStart 1000 and newStart
        // 50000, a field of 200 becomes 50200.
        return std::uint32_t(field + layout.base - layout.copyStart + newStart);
    };
    for (std::uint32_t header : layout.centralHeaders) {
        // The copy begins at copyStart, so positions in the ZIP are reduced by it; 42 is where a
        // central header keeps its local header offset.
        std::size_t at = header - layout.copyStart + 42;
        Write32(out, at, moved(Read32(out, at)));
    }
    // The central directory's own offset, at byte 16 of the end record, moves by the same rule.
    std::size_t end = layout.endRecord - layout.copyStart + 16;
    Write32(out, end, moved(Read32(out, end)));
    return out;
}
