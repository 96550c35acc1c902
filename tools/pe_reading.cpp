// Reads the MS-DOS header, the PE signature and the PE32 optional header of
// the stub. Called by the self-extractor assembly for EntryPointRva and for
// the start of the CRC range.
#include "pe_reading.h"

namespace {

const std::uint32_t DosHeaderSize = 64;
const std::uint32_t PeHeaderOffsetField = 0x3c;
// PE signature (4) + file header (20) + PE32 optional header (224).
const std::uint32_t PeHeadersSize = 248;
const std::uint32_t OptionalHeaderAt = 24;
const std::uint32_t EntryPointAt = OptionalHeaderAt + 16;
const std::uint32_t Pe32Magic = 0x10b;

}  // namespace

StubImage ReadStubImage(const Bytes& stub) {
    if (stub.size() < DosHeaderSize || stub[0] != 'M' || stub[1] != 'Z')
        Refuse("the stub is not a PE executable: no MZ header");
    StubImage image;
    image.peHeaderOffset = Read32(stub, PeHeaderOffsetField);
    std::uint64_t end = std::uint64_t(image.peHeaderOffset) + PeHeadersSize;
    if (end > stub.size())
        Refuse("the stub is not a PE executable: its PE headers lie beyond its end");
    std::uint32_t pe = image.peHeaderOffset;
    if (stub[pe] != 'P' || stub[pe + 1] != 'E' || stub[pe + 2] != 0 || stub[pe + 3] != 0)
        Refuse("the stub is not a PE executable: no PE signature");
    if (Read16(stub, pe + OptionalHeaderAt) != Pe32Magic)
        Refuse("the stub is not a 32-bit PE image");
    image.entryPointRva = Read32(stub, pe + EntryPointAt);
    image.endOfPeHeaders = std::uint32_t(end);
    return image;
}
