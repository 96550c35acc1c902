// The builder's one error convention: every check that fails calls Refuse
// with a line naming the reason; main catches the Refusal, prints the line,
// removes any partial output and exits with 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<std::uint8_t> Bytes;

struct Refusal {
    std::string reason;
};

[[noreturn]] inline void Refuse(const std::string& reason) { throw Refusal{reason}; }

// Little-endian fields inside a byte buffer; the caller has checked the range.
inline std::uint32_t Read16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
inline std::uint32_t Read32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
inline void Write32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = std::uint8_t(v >> (8 * i));
}
