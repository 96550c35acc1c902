#!/usr/bin/python3
"""Drops the zero-filled tail of the stub's data section from the file.

The linker script puts the zero-filled data behind the initialised data in
one section, so that the image has three sections and its headers fit in
512 bytes; but the linker writes the whole section, zeros included. Every
Windows loader fills a section from its end in the file (SizeOfRawData) up
to its size in memory (VirtualSize) with zeros, so the file needs only the
initialised part, rounded up to the file alignment. This step cuts the
section there, moves the sections behind it forward and mends the headers.

It cuts no byte before the end of the initialised data: that end is given by
the caller (from the link map), not guessed from the zeros, since zero
fields of the HeaderBlock are bytes the builder fills in the file.

Usage: trim_stub.py STUB MAP
"""
import re
import struct
import sys

SECTION_NAME = b".data"
BOUNDARY_SYMBOL = "__stub_zero_fill_start"


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def boundary_from_map(path):
    """The virtual address where the zero-filled data starts."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"\s+0x([0-9a-f]+)\s+" + BOUNDARY_SYMBOL + r"\b", line)
            if m:
                return int(m.group(1), 16)
    raise SystemExit(f"trim_stub: {BOUNDARY_SYMBOL} not in {path}")


def pe_checksum(data, checksum_at):
    total = 0
    for i in range(0, len(data) - 1, 2):
        if checksum_at <= i < checksum_at + 4:
            continue
        total += u16(data, i)
        total = (total & 0xFFFF) + (total >> 16)
    if len(data) % 2:
        total += data[-1]
    total = (total & 0xFFFF) + (total >> 16)
    total = (total + (total >> 16)) & 0xFFFF
    return total + len(data)


def trim(stub, zero_fill_va):
    data = bytearray(stub)
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("trim_stub: not a PE image")
    sections = u16(data, pe + 6)
    optional = pe + 24
    table = optional + u16(data, pe + 20)
    image_base = u32(data, optional + 28)
    file_alignment = u32(data, optional + 36)
    headers = [table + 40 * i for i in range(sections)]
    target = next((h for h in headers if data[h:h + 8].rstrip(b"\0") == SECTION_NAME), None)
    if target is None:
        raise SystemExit("trim_stub: no .data section")
    rva = u32(data, target + 12)
    raw_size = u32(data, target + 16)
    raw_at = u32(data, target + 20)
    initialised = zero_fill_va - image_base - rva
    if not 0 <= initialised <= raw_size:
        raise SystemExit("trim_stub: the zero-fill boundary lies outside .data")
    if any(data[raw_at + initialised:raw_at + raw_size]):
        raise SystemExit("trim_stub: the zero-filled tail of .data holds data")
    keep = -(-initialised // file_alignment) * file_alignment
    cut = raw_size - keep
    if cut == 0:
        return bytes(data)
    del data[raw_at + keep:raw_at + raw_size]
    struct.pack_into("<I", data, target + 16, keep)
    for h in headers:
        at = u32(data, h + 20)
        if h != target and at > raw_at:
            struct.pack_into("<I", data, h + 20, at - cut)
    # SizeOfInitializedData counts file bytes of initialised sections.
    struct.pack_into("<I", data, optional + 8, u32(data, optional + 8) - cut)
    checksum_at = optional + 64
    struct.pack_into("<I", data, checksum_at, 0)
    struct.pack_into("<I", data, checksum_at, pe_checksum(data, checksum_at))
    return bytes(data)


def layout(stub):
    """One line: the headers and each section's size in memory and in the file."""
    pe = u32(stub, 0x3C)
    optional = pe + 24
    table = optional + u16(stub, pe + 20)
    parts = [f"headers {u32(stub, optional + 60)}"]
    for i in range(u16(stub, pe + 6)):
        h = table + 40 * i
        name = stub[h:h + 8].rstrip(b"\0").decode("ascii", "replace")
        parts.append(f"{name} {u32(stub, h + 8)} ({u32(stub, h + 16)} in the file)")
    return ", ".join(parts)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    stub_path, map_path = sys.argv[1:]
    with open(stub_path, "rb") as f:
        stub = f.read()
    trimmed = trim(stub, boundary_from_map(map_path))
    if trimmed != stub:
        with open(stub_path, "wb") as f:
            f.write(trimmed)
    print(f"tsfx32.exe layout: {layout(trimmed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
