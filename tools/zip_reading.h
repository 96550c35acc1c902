// Reads a ZIP archive the way the builder must know it: the central
// directory and the end record for the offsets to move, every local header
// for the checks that the stub's front-to-back walk depends on.
#pragma once
#include "refusal.h"

struct ZipLayout {
    std::uint32_t copyStart;       // first byte copied: the first local header (or the
                                   // central directory of an empty archive)
    std::uint32_t copyEnd;         // behind the end record's comment
    std::uint32_t endRecord;       // position of the end record
    std::uint32_t centralStart;    // position of the first central header
    std::int64_t base;             // the archive's own offsets + base = positions in the file
    std::vector<std::uint32_t> centralHeaders;  // position of each central header
    std::uint64_t totalUncompressed;
    bool anyEncrypted;
};

// Refuses an archive the stub cannot read: unparsable, ZIP64, several disks,
// a method other than stored or Deflate, a name over 200 bytes, a local header
// that disagrees with its central header, or members that do not follow one
// another without gaps up to the central directory.
ZipLayout ReadZipLayout(const Bytes& zip);

// The bytes [copyStart, copyEnd) with every central header's local-header
// offset and the end record's directory offset counted from the start of a
// file in which the copy begins at newStart.
Bytes RelocateArchive(const Bytes& zip, const ZipLayout& layout, std::uint32_t newStart);
