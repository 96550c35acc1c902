// Finding the stub's HeaderBlock by its Marker, writing the filled block into
// the output, and working out StubCrc the way the stub's self-check will.
#pragma once
#include "engine/header_block.h"
#include "refusal.h"

// Position of the HeaderBlock in the stub: the first copy of the Marker that
// still carries the build's empty fields, else the first copy. Refuses a stub
// without the Marker.
std::uint32_t FindHeaderBlock(const Bytes& stub);

void StoreHeaderBlock(Bytes& file, std::uint32_t at, const HeaderBlockRecord& block);

// The StubCrc that makes the stub's check pass on `prefix` (every byte before
// the archive, HeaderBlock filled but for its CRC field at crcField): CRC-32
// from `start` to the end, with the 4 bytes behind the first Marker in the
// range counted as zero. When that first Marker is not the HeaderBlock's own,
// the CRC field lies inside the range and the value that covers itself is
// solved for. Refuses when start lies beyond the prefix or no value exists.
std::uint32_t ComputeStubCrc(const Bytes& prefix, std::uint32_t start, std::uint32_t crcField);
