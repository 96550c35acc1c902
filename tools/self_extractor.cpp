// The builder's assembly step, called by main and by the unit tests: checks
// the stub and the archive, lays out the file and fills the HeaderBlock.
#include "self_extractor.h"

#include <cstring>

#include "header_block_fill.h"
#include "pe_reading.h"
#include "zip_reading.h"

namespace {

// Builds the output in memory as stub, optional configuration block and archive, with the stub's
// HeaderBlock describing the result. BuildSelfExtractor fixes the archive's offset first, since
// PlaceArchive needs it to move the ZIP's offsets, and hands the parsed facts over in an
// ArchivePart. The checksum comes after the header and configuration are in place and before the
// archive is appended, because it covers just the bytes in front of the archive.
struct ArchivePart {
    Bytes bytes;
    std::uint32_t endRecordOffset = 0;
    std::uint32_t totalUncompressed = 0;
    bool anyEncrypted = false;
    std::optional<std::size_t> members;
};

ArchivePart PlaceArchive(const Bytes& zip, std::uint32_t archiveOffset, const BuildOptions& options) {
    ArchivePart part;
    // Nothing is parsed here, so the end record offset and total size stay 0 and members stays
    // empty.
    if (options.testRawArchive) {
        part.bytes = zip;
        return part;
    }
    ZipLayout layout = ReadZipLayout(zip);
    part.bytes = RelocateArchive(zip, layout, archiveOffset);
    // Rebases the record's position: with copyStart 100, endRecord 900 and archiveOffset 50000 it
    // becomes 50800.
    part.endRecordOffset = archiveOffset + (layout.endRecord - layout.copyStart);
    part.totalUncompressed = std::uint32_t(layout.totalUncompressed);
    part.anyEncrypted = layout.anyEncrypted;
    part.members = layout.centralHeaders.size();
    return part;
}

}  // namespace

SelfExtractor BuildSelfExtractor(const Bytes& stub, const Bytes& zip, const BuildOptions& options) {
    StubImage image = ReadStubImage(stub);
    std::uint32_t blockAt = FindHeaderBlock(stub);

    Bytes config;
    // A text given as empty still counts as given and produces a block of terminators with a
    // nonzero ConfigOffset. A test block replaces the texts altogether.
    bool haveConfig = options.testConfigBlock.has_value() || AnyConfigGiven(options.config);
    if (options.testConfigBlock)
        config = *options.testConfigBlock;
    else if (haveConfig)
        config = BuildConfigStrings(options.config);

    // Summed in 64 bits and checked before the narrowing below, so later 32-bit offsets cannot
    // wrap.
    std::uint64_t prefixSize = std::uint64_t(stub.size()) + config.size();
    if (prefixSize + zip.size() > 0xffffffffu)
        Refuse("the self-extractor would be larger than 4 GiB");
    std::uint32_t archiveOffset = std::uint32_t(prefixSize);
    ArchivePart archive = PlaceArchive(zip, archiveOffset, options);

    HeaderBlockRecord block{};
    // The record is written whole, Marker included; left at zero it would erase the stub's own
    // Marker.
    std::memcpy(block.Marker, &stub[blockAt], sizeof block.Marker);
    block.ArchiveOffset = archiveOffset;
    block.ConfigOffset = haveConfig ? std::uint32_t(stub.size()) : 0;
    block.EndRecordOffset = options.testEndRecord.value_or(archive.endRecordOffset);
    block.TotalUncompressedSize = options.testTotalSize.value_or(archive.totalUncompressed);
    block.SfxFlags = options.flags;
    if (archive.anyEncrypted) block.SfxFlags |= SfxPassword;
    // Comes last so that it overrides both a requested password flag and the one set for encrypted
    // members.
    if (options.noPasswordFlag) block.SfxFlags &= ~std::uint32_t(SfxPassword);
    block.CompleteWord = options.testIncomplete ? 0 : 1;
    block.EntryPointRva = options.testEntryPoint.value_or(image.entryPointRva);

    SelfExtractor made;
    made.flags = block.SfxFlags;
    made.members = archive.members;
    Bytes& file = made.file;
    file = stub;
    file.insert(file.end(), config.begin(), config.end());
    // Stored with StubCrc still 0, because the other header fields may belong to the checked range
    // and must have their final values first.
    StoreHeaderBlock(file, blockAt, block);
    if (!options.noCrc) {
        std::uint32_t start = (block.SfxFlags & SfxCrcFromSectionTable) ? image.endOfPeHeaders : 0;
        std::uint32_t crc = ComputeStubCrc(file, start, blockAt + 8);
        // The wrong value must not be 0, which stands for no self-check: 0xFFFFFFFF therefore goes
        // down to 0xFFFFFFFE instead of wrapping.
        if (options.testBadCrc) crc = crc + 1 != 0 ? crc + 1 : crc - 1;
        block.StubCrc = crc;
        StoreHeaderBlock(file, blockAt, block);
    }
    file.insert(file.end(), archive.bytes.begin(), archive.bytes.end());
    return made;
}
