// Hand-made Deflate streams for the decoder tests: a bit writer in RFC 1951's
// bit order, the fixed codes, and dynamic block headers from given lengths.
#pragma once
#include <vector>

#include "decoder_harness.h"

class StreamWriter {
public:
    // value's low n bits, first bit lowest (header fields, extra bits).
    StreamWriter& Bits(uint32 value, uint32 n) {
        for (uint32 i = 0; i < n; i++) PutBit((value >> i) & 1);
        return *this;
    }
    // A Huffman code, its most significant bit first (RFC 1951 section 3.1.1).
    StreamWriter& Code(uint32 code, uint32 length) {
        for (uint32 i = length; i-- > 0;) PutBit((code >> i) & 1);
        return *this;
    }
    StreamWriter& Align() {
        while (used_ != 0) PutBit(0);
        return *this;
    }
    StreamWriter& Byte(uint8 b) { return Bits(b, 8); }
    StreamWriter& Raw(const Bytes& bytes) {
        for (uint8 b : bytes) Byte(b);
        return *this;
    }

    // A stored block: header, alignment, LEN, NLEN, data.
    StreamWriter& Stored(bool last, const Bytes& data) {
        return StoredWithLengths(last, static_cast<uint16>(data.size()),
                                 static_cast<uint16>(~data.size()), data);
    }
    StreamWriter& StoredWithLengths(bool last, uint16 len, uint16 nlen, const Bytes& data) {
        Bits(last, 1).Bits(0, 2).Align().Bits(len, 16).Bits(nlen, 16);
        return Raw(data);
    }

    // Fixed codes (RFC 1951 section 3.2.6).
    StreamWriter& FixedHeader(bool last) { return Bits(last, 1).Bits(1, 2); }
    StreamWriter& FixedSymbol(uint32 s) {
        if (s < 144) return Code(0x30 + s, 8);
        if (s < 256) return Code(0x190 + s - 144, 9);
        if (s < 280) return Code(s - 256, 7);
        return Code(0xC0 + s - 280, 8);
    }
    StreamWriter& FixedLiteral(uint8 b) { return FixedSymbol(b); }
    StreamWriter& FixedEnd() { return FixedSymbol(256); }
    // A length/distance pair with the fixed codes.
    StreamWriter& FixedCopy(uint32 length, uint32 distance) {
        uint32 symbol, extra, extraBits;
        LengthSymbol(length, &symbol, &extra, &extraBits);
        FixedSymbol(symbol).Bits(extra, extraBits);
        DistanceSymbol(distance, &symbol, &extra, &extraBits);
        return Code(symbol, 5).Bits(extra, extraBits);
    }

    static void LengthSymbol(uint32 length, uint32* symbol, uint32* extra, uint32* extraBits) {
        static const uint16 base[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8 bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int i = 28;
        while (base[i] > length) i--;
        *symbol = 257 + i;
        *extra = length - base[i];
        *extraBits = bits[i];
    }
    static void DistanceSymbol(uint32 distance, uint32* symbol, uint32* extra, uint32* extraBits) {
        uint32 i = 0, base = 1;
        for (;; i++) {
            uint32 bits = i < 4 ? 0 : i / 2 - 1;
            uint32 next = base + (1u << bits);
            if (distance < next || i == 29) {
                *symbol = i;
                *extra = distance - base;
                *extraBits = bits;
                return;
            }
            base = next;
        }
    }

    Bytes Finish() {
        Align();
        return bytes_;
    }

private:
    void PutBit(uint32 bit) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8>(bit << used_);
        used_ = (used_ + 1) & 7;
    }
    Bytes bytes_;
    uint32 used_ = 0;
};

// Canonical codes of RFC 1951 section 3.2.2 (most significant bit first).
inline std::vector<uint32> CanonicalCodes(const std::vector<uint8>& lengths) {
    uint32 counts[17] = {}, next[17] = {};
    for (uint8 l : lengths) counts[l]++;
    counts[0] = 0;
    for (uint32 n = 1, code = 0; n <= 16; n++) {
        code = (code + counts[n - 1]) << 1;
        next[n] = code;
    }
    std::vector<uint32> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// A dynamic block header (RFC 1951 section 3.2.7). The code-length symbols
// and their extra values are given as they stand in the stream, so that bad
// runs can be written too.
struct CodeLengthSymbol {
    uint32 symbol;
    uint32 extra;  // for 16, 17, 18: the run's extra bits
};

struct DynamicHeader {
    uint32 literalField = 0;     // HLIT: literal/length count - 257
    uint32 distanceField = 0;    // HDIST: distance count - 1
    uint32 codeLengthCount = 19; // HCLEN + 4
    std::vector<uint8> codeLengthLengths = std::vector<uint8>(19, 0);  // by symbol
    std::vector<CodeLengthSymbol> symbols;

    // A complete code-length code over all 19 symbols: 0 to 12 in 4 bits,
    // 13 to 18 in 5 bits.
    static std::vector<uint8> AllSymbolsCode() {
        std::vector<uint8> l(19);
        for (int s = 0; s < 19; s++) l[s] = s < 13 ? 4 : 5;
        return l;
    }
    // The lengths of both codes written as plain symbols 0 to 15.
    static DynamicHeader ForLengths(const std::vector<uint8>& literal, const std::vector<uint8>& distance) {
        DynamicHeader h;
        h.literalField = static_cast<uint32>(literal.size()) - 257;
        h.distanceField = static_cast<uint32>(distance.size()) - 1;
        h.codeLengthLengths = AllSymbolsCode();
        for (uint8 l : literal) h.symbols.push_back({l, 0});
        for (uint8 l : distance) h.symbols.push_back({l, 0});
        return h;
    }

    void Write(StreamWriter& w, bool last) const {
        static const uint8 order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        w.Bits(last, 1).Bits(2, 2).Bits(literalField, 5).Bits(distanceField, 5).Bits(codeLengthCount - 4, 4);
        for (uint32 n = 0; n < codeLengthCount; n++) w.Bits(codeLengthLengths[order[n]], 3);
        std::vector<uint32> codes = CanonicalCodes(codeLengthLengths);
        for (const CodeLengthSymbol& s : symbols) {
            w.Code(codes[s.symbol], codeLengthLengths[s.symbol]);
            if (s.symbol == 16) w.Bits(s.extra, 2);
            if (s.symbol == 17) w.Bits(s.extra, 3);
            if (s.symbol == 18) w.Bits(s.extra, 7);
        }
    }
};

// Writes data symbols with a block's own codes.
struct DynamicCodes {
    std::vector<uint8> literalLengths, distanceLengths;
    std::vector<uint32> literalCodes, distanceCodes;
    DynamicCodes(const std::vector<uint8>& literal, const std::vector<uint8>& distance)
        : literalLengths(literal), distanceLengths(distance),
          literalCodes(CanonicalCodes(literal)), distanceCodes(CanonicalCodes(distance)) {}
    void Symbol(StreamWriter& w, uint32 s) const { w.Code(literalCodes[s], literalLengths[s]); }
    void Copy(StreamWriter& w, uint32 length, uint32 distance) const {
        uint32 symbol, extra, bits;
        StreamWriter::LengthSymbol(length, &symbol, &extra, &bits);
        Symbol(w, symbol);
        w.Bits(extra, bits);
        StreamWriter::DistanceSymbol(distance, &symbol, &extra, &bits);
        w.Code(distanceCodes[symbol], distanceLengths[symbol]);
        w.Bits(extra, bits);
    }
};
