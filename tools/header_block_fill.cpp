// The HeaderBlock side of the builder. Called by the self-extractor assembly;
// the CRC comes from engine/crc32, the same code the stub runs.
#include "header_block_fill.h"

#include <algorithm>
#include <cstring>

#include "engine/crc32.h"

namespace {

// Locates the HeaderBlock in a stub, writes it and computes the checksum stored inside it. The
// caller finds the block, stores it with its other fields filled, passes every byte before the
// archive to ComputeStubCrc, and stores the block again with the result. The CRC runs through the
// global RunningCrc, so two computations must not overlap, and BuildCrcTable has to come before
// the first of them.
const std::uint8_t MarkerBytes[8] = {'Q', 'V', 'X', 0x01, 's', 'f', 'x', 0x02};
const std::uint32_t MarkerSize = sizeof MarkerBytes;
const std::uint32_t CrcFieldAt = 8;

// Reads eight bytes without a range check; the loops that call it stop early enough.
bool MarkerAt(const Bytes& b, std::size_t at) {
    return std::memcmp(&b[at], MarkerBytes, MarkerSize) == 0;
}

// First position p in [0, end-8] holding the marker, as the stub searches.
std::int64_t FirstMarker(const Bytes& b, std::size_t end) {
    for (std::size_t at = 0; at + MarkerSize <= end; at++)
        if (MarkerAt(b, at)) return std::int64_t(at);
    return -1;
}

std::uint32_t CrcOfRange(const Bytes& b, std::uint32_t start) {
    RunningCrc = 0xFFFFFFFF;
    UpdateCrc(b.data() + start, std::uint32_t(b.size() - start));
    return RunningCrc ^ 0xFFFFFFFF;
}

// Solves crc(x) = x for the CRC field value x, where crc is affine in x over
// GF(2): crc(x) = crc(0) ^ M x. Gaussian elimination on (M ^ I) x = crc(0).
bool SolveSelfCoveringCrc(Bytes work, std::uint32_t start, std::uint32_t field,
                          std::uint32_t& value) {
    // With the field at zero the CRC is the constant part of the affine function, crc(0).
    Write32(work, field, 0);
    std::uint32_t constant = CrcOfRange(work, start);
    std::uint32_t column[32];
    for (int bit = 0; bit < 32; bit++) {
        Write32(work, field, 1u << bit);
        // Setting a single bit and removing the constant leaves that bit's column of M; the last
        // XOR adds the identity, giving M ^ I.
        column[bit] = CrcOfRange(work, start) ^ constant ^ (1u << bit);
    }
    // rows[r]: bits 0..31 the coefficients of equation r, bit 32 its right side.
    std::uint64_t rows[32];
    for (int r = 0; r < 32; r++) {
        rows[r] = std::uint64_t((constant >> r) & 1) << 32;
        for (int bit = 0; bit < 32; bit++) rows[r] |= std::uint64_t((column[bit] >> r) & 1) << bit;
    }
    int pivotRow = 0;
    int pivotOf[32];
    for (int bit = 0; bit < 32; bit++) {
        pivotOf[bit] = -1;
        int r = pivotRow;
        while (r < 32 && !((rows[r] >> bit) & 1)) r++;
        // No remaining row has this bit, so it is a free variable. pivotRow stays put and the next
        // bit may use that row.
        if (r == 32) continue;
        std::swap(rows[r], rows[pivotRow]);
        for (int other = 0; other < 32; other++)
            if (other != pivotRow && ((rows[other] >> bit) & 1)) rows[other] ^= rows[pivotRow];
        pivotOf[bit] = pivotRow++;
    }
    // Rows past the last pivot have no coefficients left, so a right side of 1 reads 0 = 1 and no
    // value can work.
    for (int r = pivotRow; r < 32; r++)
        if (rows[r] >> 32) return false;
    // Free bits stay 0, and each pivot bit then equals its row's right side, because elimination
    // cleared the pivot columns from all other rows.
    value = 0;
    for (int bit = 0; bit < 32; bit++)
        if (pivotOf[bit] >= 0 && (rows[pivotOf[bit]] >> 32)) value |= 1u << bit;
    return true;
}

}  // namespace

std::uint32_t FindHeaderBlock(const Bytes& stub) {
    std::int64_t first = -1;
    // The bound covers the whole record, not just the Marker, so StoreHeaderBlock can write at the
    // returned position without leaving the stub.
    for (std::size_t at = 0; at + sizeof(HeaderBlockRecord) <= stub.size(); at++) {
        if (!MarkerAt(stub, at)) continue;
        if (first < 0) first = std::int64_t(at);
        auto fields = stub.begin() + at + MarkerSize;
        if (std::all_of(fields, fields + (sizeof(HeaderBlockRecord) - MarkerSize),
                        [](std::uint8_t b) { return b == 0; }))
            return std::uint32_t(at);
    }
    if (first < 0) Refuse("the stub holds no HeaderBlock marker");
    return std::uint32_t(first);
}

void StoreHeaderBlock(Bytes& file, std::uint32_t at, const HeaderBlockRecord& block) {
    std::memcpy(&file[at], &block, sizeof block);
}

std::uint32_t ComputeStubCrc(const Bytes& prefix, std::uint32_t start, std::uint32_t crcField) {
    if (start > prefix.size())
        Refuse("the CRC range would start at " + std::to_string(start) +
               ", beyond the archive's start");
    BuildCrcTable();
    Bytes work = prefix;
    std::int64_t first = FirstMarker(work, work.size());
    if (first < 0) Refuse("the HeaderBlock marker is missing from the checked range");
    std::uint32_t zeroed = std::uint32_t(first) + CrcFieldAt;
    // The search guarantees only the Marker's own eight bytes, so the four behind it are checked
    // against the end.
    for (std::uint32_t i = 0; i < 4 && zeroed + i < work.size(); i++) work[zeroed + i] = 0;
    // If the zeroed bytes are the CRC field itself, or the field ends at or before start, its
    // value cannot affect the CRC and one pass is enough.
    bool fieldCovered = crcField + 4 > start && crcField != zeroed;
    if (!fieldCovered) return CrcOfRange(work, start);
    std::uint32_t value;
    if (!SolveSelfCoveringCrc(work, start, crcField, value))
        Refuse("no StubCrc value passes the self-check for this stub");
    return value;
}
