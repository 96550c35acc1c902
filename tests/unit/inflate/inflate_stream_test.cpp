// Hand-made streams, each labelled with the result it must give: stored
// blocks, block types, fixed and dynamic codes, copies over the window's end,
// the window kept between streams, input that runs out, and the output path.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "decoder_harness.h"
#include "engine/state.h"
#include "stream_writer.h"

namespace {

// Deflate streams are written bit by bit with StreamWriter or DynamicHeader, decoded by
// RunInflate, and checked for result, output, input taken and tables still held. Expected outputs
// are spelled out or come from Expected, which applies the same literals and copies to a buffer
// that never wraps. Cases supplies the labelled streams, and the later tests build longer ones for
// the window, the end of input and the output path. The decoder's window outlives a run, so a test
// that depends on its old contents must call ResetWindow or fill it first. TableMemory.failAt is
// shared too and must be put back to 0 after use.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The same seed gives the same bytes on each run, so a failure can be repeated.
Bytes RandomBytes(size_t n, uint32 seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8>(random());
    return b;
}

// Output as a window model expects it: literals and copies applied to a
// growing buffer.
struct Expected {
    Bytes out;
    Expected& Add(const Bytes& b) {
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    // Copies one byte at a time and measures the distance from the growing end, so an overlapping
    // copy reads bytes it has just written: "ab" with length 3 and distance 2 becomes "ababa". The
    // distance must not exceed the bytes already there.
    Expected& Copy(uint32 length, uint32 distance) {
        for (uint32 i = 0; i < length; i++) {
            uint8 b = out[out.size() - distance];
            out.push_back(b);
        }
        return *this;
    }
};

struct StreamCase {
    const char* name;
    std::function<Bytes()> make;
    // 0 means the last block was decoded to its end, 1 bad data, an incomplete code or input that
    // ran out, and 2 block type 3 or an over-subscribed code.
    int result;
    // What left the window. A stream that fails before a flush gives nothing, even if literals
    // were decoded.
    Bytes output;
};

// Codes for the dynamic cases: 'a' and 'b' literals, the end code and the
// length symbol 257 (length 3), and one distance code.
std::vector<uint8> LiteralLengths(std::initializer_list<std::pair<uint32, uint8>> set, uint32 count = 257) {
    // The default of 257 lengths reaches just up to the end symbol 256. A set that names symbol
    // 257 or above has to pass a larger count, because the index is not checked.
    std::vector<uint8> l(count, 0);
    for (auto& p : set) l[p.first] = p.second;
    return l;
}

// The header and the codes that body writes with must come from the same lengths, or the data
// would not match the tables the decoder builds. The block is marked as the last one.
Bytes DynamicStream(const std::vector<uint8>& literal, const std::vector<uint8>& distance,
                    const std::function<void(StreamWriter&, const DynamicCodes&)>& body) {
    StreamWriter w;
    DynamicHeader::ForLengths(literal, distance).Write(w, true);
    DynamicCodes codes(literal, distance);
    body(w, codes);
    return w.Finish();
}

// For headers expected to fail, or to be refused before any data is decoded.
Bytes DynamicHeaderOnly(const DynamicHeader& h) {
    StreamWriter w;
    h.Write(w, true);
    return w.Finish();
}

// A header whose literal/length lengths are 'a' 1, end 1 and the rest 0,
// written with zero runs; distanceCount distance lengths follow, and the last
// run is given by the caller.
DynamicHeader RunsHeader(uint32 distanceField, CodeLengthSymbol lastRun) {
    DynamicHeader h;
    // The field holds the count less one, so 2 announces three distance lengths.
    h.distanceField = distanceField;
    h.codeLengthLengths = DynamicHeader::AllSymbolsCode();
    // Symbol 18 gives 11 zeros plus its extra value: 97 zeros for symbols 0 to 96, the 1 for 'a',
    // 138 + 20 zeros up to 255, and the 1 for symbol 256. That is 257 lengths, so lastRun begins
    // at the first distance length.
    h.symbols = {{18, 86}, {1, 0}, {18, 127}, {18, 9}, {1, 0}, lastRun};
    return h;
}

// The table is built once, on first use, while each stream is made only when a test calls make.
const std::vector<StreamCase>& Cases() {
    static const std::vector<StreamCase> cases = {
        {"stored block of LEN 0, last", [] { return StreamWriter().Stored(true, {}).Finish(); }, 0, {}},
        {"stored block with LEN 5 and NLEN 5",
         [] { return StreamWriter().StoredWithLengths(true, 5, 5, Text("abcde")).Finish(); }, 1, {}},
        {"block type 3", [] { return StreamWriter().Bits(1, 1).Bits(3, 2).Finish(); }, 2, {}},
        {"type 3 after a fixed block leaves its bytes unflushed",
         [] {
             // The 'a' is decoded into the window, but the window is neither full nor at the end
             // of a last block when type 3 is met, so the expected output is empty.
             return StreamWriter().FixedHeader(false).FixedLiteral('a').FixedEnd().Bits(1, 1).Bits(3, 2).Finish();
         },
         2, {}},
        {"fixed block of only its end code",
         [] { return StreamWriter().FixedHeader(true).FixedEnd().Finish(); }, 0, {}},
        {"stored block after a fixed block starts at the next byte",
         [] {
             StreamWriter w;
             // The block takes 3 + 8 + 8 + 7 = 26 bits and the stored header 3 more, so 3 bits
             // must be skipped before LEN starts at bit 32.
             w.FixedHeader(false).FixedLiteral('a').FixedLiteral('b').FixedEnd();
             return w.Stored(false, Text("cd")).FixedHeader(true).FixedLiteral('e').FixedEnd().Finish();
         },
         0, Text("abcde")},
        {"fixed literals of every code length",
         [] {
             // 0 and 143 are the ends of the first 8-bit range, 144 and 255 those of the 9-bit
             // range, and the end code has 7 bits.
             return StreamWriter().FixedHeader(true).FixedLiteral(0).FixedLiteral(143).FixedLiteral(144)
                 .FixedLiteral(255).FixedEnd().Finish();
         },
         0, Bytes{0, 143, 144, 255}},
        {"length 258 at distance 1",
         [] { return StreamWriter().FixedHeader(true).FixedLiteral('a').FixedCopy(258, 1).FixedEnd().Finish(); },
         0, Bytes(259, 'a')},
        {"length 3 at distance 2",
         [] {
             return StreamWriter().FixedHeader(true).FixedLiteral('a').FixedLiteral('b').FixedCopy(3, 2)
                 .FixedEnd().Finish();
         },
         0, Text("ababa")},
        {"every length symbol and its extra bits",
         [] {
             StreamWriter w;
             w.FixedHeader(true).FixedLiteral('x').FixedLiteral('y');
             // The lengths lie where symbols or extra bits change: 11 and 12 share symbol 265 and
             // differ in its one extra bit, while 257 is symbol 284 with extra value 30 and 258 is
             // symbol 285 with no extra bits.
             for (uint32 length : {3, 10, 11, 12, 18, 19, 34, 35, 66, 67, 130, 131, 257, 258}) w.FixedCopy(length, 2);
             return w.FixedEnd().Finish();
         },
         0,
         [] {
             Expected e;
             e.Add(Text("xy"));
             // Must list the same lengths in the same order as the stream above.
             for (uint32 length : {3, 10, 11, 12, 18, 19, 34, 35, 66, 67, 130, 131, 257, 258}) e.Copy(length, 2);
             return e.out;
         }()},
        {"two fixed blocks: the window position runs on",
         [] {
             // The copy opens the second block and reaches back 2 bytes into the first, which
             // works only if the window position is carried from block to block.
             return StreamWriter().FixedHeader(false).FixedLiteral('a').FixedLiteral('b').FixedEnd()
                 .FixedHeader(true).FixedCopy(3, 2).FixedEnd().Finish();
         },
         0, Text("ababa")},
        {"fixed literal/length symbol 286",
         [] { return StreamWriter().FixedHeader(true).FixedLiteral('a').FixedSymbol(286).Finish(); }, 1, {}},
        {"fixed literal/length symbol 287",
         [] { return StreamWriter().FixedHeader(true).FixedSymbol(287).Finish(); }, 1, {}},
        {"fixed distance symbol 30",
         [] { return StreamWriter().FixedHeader(true).FixedLiteral('a').FixedSymbol(257).Code(30, 5).Finish(); },
         1, {}},
        {"fixed distance symbol 31",
         [] { return StreamWriter().FixedHeader(true).FixedLiteral('a').FixedSymbol(257).Code(31, 5).Finish(); },
         1, {}},

        {"dynamic: literal/length count field 30 (287 codes)",
         [] {
             DynamicHeader h;
             // The field counts up from 257, so 30 announces 287 codes, one more than the 286 that
             // Deflate allows.
             h.literalField = 30;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: literal/length count field 31 (288 codes)",
         [] {
             DynamicHeader h;
             h.literalField = 31;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: distance count field 30 (31 codes)",
         [] {
             DynamicHeader h;
             // The field counts up from 1, so 30 announces 31 codes, one more than the 30 distance
             // symbols.
             h.distanceField = 30;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: distance count field 31 (32 codes)",
         [] {
             DynamicHeader h;
             h.distanceField = 31;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: a run that ends exactly at the total",
         [] {
             StreamWriter w;
             // Symbol 17 with extra value 0 is a run of three zeros, just enough for the three
             // distance lengths: 257 + 3 = 260 in all.
             RunsHeader(2, {17, 0}).Write(w, true);
             // With every distance length 0 there is no distance code, which is accepted as long
             // as the data holds no length symbol.
             DynamicCodes codes(LiteralLengths({{'a', 1}, {256, 1}}), {0, 0, 0});
             codes.Symbol(w, 'a');
             codes.Symbol(w, 'a');
             codes.Symbol(w, 256);
             return w.Finish();
         },
         0, Text("aa")},
        {"dynamic: a run one past the total",
         [] { return DynamicHeaderOnly(RunsHeader(1, {17, 0})); }, 1, {}},
        {"dynamic: a run of 18 past the total",
         [] { return DynamicHeaderOnly(RunsHeader(0, {18, 127})); }, 1, {}},
        {"dynamic: a run of 16 past the total",
         [] { return DynamicHeaderOnly(RunsHeader(0, {16, 0})); }, 1, {}},
        {"dynamic: a zero run across both codes, and a single one-bit distance code",
         [] {
             // Literal/length lengths 'a' 1, end 2, 257 2, 258 0; the run of
             // three zeros gives 258 and distances 0 and 1 their lengths.
             DynamicHeader h;
             h.literalField = 2;
             h.distanceField = 2;
             h.codeLengthLengths = DynamicHeader::AllSymbolsCode();
             // The lengths add up to 97 + 1 + 138 + 20 + 1 + 1 + 3 + 1 = 262, which is 259
             // literal/length codes plus 3 distance codes. The decoder must read both sets as one
             // sequence for the run of 17 to cross over.
             h.symbols = {{18, 86}, {1, 0}, {18, 127}, {18, 9}, {2, 0}, {2, 0}, {17, 0}, {1, 0}};
             StreamWriter w;
             h.Write(w, true);
             std::vector<uint8> literal = LiteralLengths({{'a', 1}, {256, 2}, {257, 2}}, 259);
             DynamicCodes codes(literal, {0, 0, 1});
             for (int i = 0; i < 3; i++) codes.Symbol(w, 'a');
             // Distance 3 is distance symbol 2, the only one with a code. Three literals must come
             // first so that the copy has something to read.
             codes.Copy(w, 3, 3);
             codes.Symbol(w, 256);
             return w.Finish();
         },
         0, Text("aaaaaa")},
        {"dynamic: 16 as the first symbol repeats length 0",
         [] {
             DynamicHeader h;
             h.codeLengthLengths = DynamicHeader::AllSymbolsCode();
             // Symbol 16 with extra value 3 repeats the previous length 6 times. Nothing precedes
             // it, so those are zeros, and the run of 91 after it completes the 97 zeros before
             // 'a'.
             h.symbols = {{16, 3}, {18, 80}, {1, 0}, {18, 127}, {18, 9}, {1, 0}, {0, 0}};
             StreamWriter w;
             h.Write(w, true);
             DynamicCodes codes(LiteralLengths({{'a', 1}, {256, 1}}), {0});
             codes.Symbol(w, 'a');
             codes.Symbol(w, 256);
             return w.Finish();
         },
         0, Text("a")},
        {"dynamic: incomplete literal/length code",
         [] {
             // Two 2-bit codes use half of the four patterns. The single 1-bit distance code is
             // acceptable, so the literal/length code is what fails.
             return DynamicStream(LiteralLengths({{'a', 2}, {256, 2}}), {1}, [](StreamWriter&, const DynamicCodes&) {});
         },
         1, {}},
        {"dynamic: over-subscribed literal/length code",
         [] {
             return DynamicStream(LiteralLengths({{'a', 1}, {'b', 1}, {256, 1}}), {1},
                                  [](StreamWriter&, const DynamicCodes&) {});
         },
         2, {}},
        {"dynamic: incomplete distance code of two 2-bit codes",
         [] {
             // The literal/length code is complete here, which lets the decoder get as far as the
             // distance code.
             return DynamicStream(LiteralLengths({{'a', 1}, {256, 1}}), {2, 2},
                                  [](StreamWriter&, const DynamicCodes&) {});
         },
         1, {}},
        {"dynamic: over-subscribed distance code",
         [] {
             return DynamicStream(LiteralLengths({{'a', 1}, {256, 1}}), {1, 1, 1},
                                  [](StreamWriter&, const DynamicCodes&) {});
         },
         2, {}},
        {"dynamic: incomplete code-length code",
         [] {
             DynamicHeader h;
             h.codeLengthLengths[0] = 2;
             h.codeLengthLengths[1] = 2;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: over-subscribed code-length code",
         [] {
             DynamicHeader h;
             h.codeLengthLengths[0] = 1;
             h.codeLengthLengths[1] = 1;
             h.codeLengthLengths[2] = 1;
             return DynamicHeaderOnly(h);
         },
         2, {}},
        {"dynamic: a code-length code of one 1-bit code reads both patterns as it",
         [] {
             // Every length becomes 8 through pattern 0 and the unused pattern
             // 1 alike: 257 literal/length codes of 8 bits are over-subscribed.
             DynamicHeader h;
             h.codeLengthLengths[8] = 1;
             StreamWriter w;
             h.Write(w, true);
             // 258 bits give 257 literal/length lengths and one distance length. Eight bits allow
             // 256 codes, so 257 are one too many.
             for (int i = 0; i < 258; i++) w.Bits(i & 1, 1);
             return w.Finish();
         },
         2, {}},
        {"dynamic: a code-length count of 4 gives only 16, 17, 18 and 0 lengths",
         [] {
             // The fifth entry (symbol 8) would give the 8 of the case above;
             // with count 4 it is not read, so the lengths are all 0.
             DynamicHeader h;
             h.codeLengthCount = 4;
             h.codeLengthLengths[8] = 1;
             h.codeLengthLengths[0] = 1;
             h.codeLengthLengths[18] = 1;
             StreamWriter w;
             h.Write(w, true);
             w.Bits(0, 1).Bits(127, 7).Bits(0, 1).Bits(109, 7);  // 18 with runs of 138 and 120
             return w.Finish();
         },
         1, {}},
        {"dynamic: every code-length length 0 (no table to look lengths up in)",
         [] {
             DynamicHeader h;
             h.codeLengthCount = 4;
             return DynamicHeaderOnly(h);
         },
         1, {}},
        {"dynamic: every literal/length length 0 (no literal/length table)",
         [] { return DynamicStream(std::vector<uint8>(257, 0), {1}, [](StreamWriter&, const DynamicCodes&) {}); },
         1, {}},
        {"dynamic: no distance code, and a length in the data",
         [] {
             return DynamicStream(LiteralLengths({{'a', 1}, {257, 2}, {256, 2}}, 258), {0},
                                  [](StreamWriter& w, const DynamicCodes& c) {
                                      c.Symbol(w, 'a');
                                      // The missing distance code does no harm until this symbol
                                      // asks for a distance. The 'a' before it was not flushed, so
                                      // the expected output stays empty.
                                      c.Symbol(w, 257);
                                      c.Symbol(w, 256);
                                  });
         },
         1, Text("")},
        {"dynamic: the last code needs bits beyond the stream's end",
         [] {
             // The end code is one bit and the root table nine bits wide, so
             // the last lookup asks for the byte after the stream.
             std::vector<uint8> literal = LiteralLengths(
                 {{256, 1}, {'a', 2}, {'b', 3}, {'c', 4}, {'d', 5}, {'e', 6}, {'f', 7}, {'g', 8}, {'h', 9}, {'i', 9}});
             // The ten lengths 1 to 8, 9 and 9 form a complete code. The literals run from the
             // longest codes to the shortest, so the one-bit end code comes last, with the fewest
             // bits behind it.
             return DynamicStream(literal, {0}, [](StreamWriter& w, const DynamicCodes& c) {
                 for (char ch : std::string("ihgfedcba")) c.Symbol(w, ch);
                 c.Symbol(w, 256);
             });
         },
         0, Text("ihgfedcba")},
    };
    return cases;
}

TEST(InflateStreams, HandMadeStreamsGiveTheirResult) {
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The window outlives a run, so each case starts from a cleared one.
        ResetWindow();
        Bytes stream = c.make();
        InflateRun byteByByte;
        // Piece size 1 has to come first, because its run is the reference the other sizes are
        // compared with.
        for (uint32 piece : {1u, 2048u, 3u}) {
            InflateOptions options;
            options.pieceSize = piece;
            InflateRun run = RunInflate(stream, options);
            EXPECT_EQ(run.result, c.result) << "piece size " << piece;
            EXPECT_EQ(run.output, c.output) << "piece size " << piece;
            EXPECT_EQ(run.liveTablesAfter, 0) << "every table of the stream is freed";
            // A third request past the end stops the stream, so 3 is the most any run can show,
            // and a stream that completed made at most two.
            EXPECT_LE(run.bytesPastEnd, 3u);
            if (c.result == 0) EXPECT_LE(run.bytesPastEnd, 2u) << "a complete stream";
            // One byte per refill takes every byte through NextInputByte:
            // larger pieces must consume exactly as much, flush for flush.
            if (piece == 1) byteByByte = run;
            EXPECT_EQ(run.consumed, byteByByte.consumed) << "piece size " << piece;
            EXPECT_EQ(run.takenAtFlush, byteByByte.takenAtFlush) << "piece size " << piece;
            EXPECT_EQ(run.bytesPastEnd, byteByByte.bytesPastEnd) << "piece size " << piece;
        }
    }
}

TEST(InflateStreams, StoredBlockOf40000BytesFlushesTheWindowInTheMiddle) {
    Bytes data = RandomBytes(40000, 7);
    // The block header's 3 bits are padded to one byte, and LEN and NLEN take two bytes each,
    // which makes the 5 bytes counted below.
    Bytes stream = StreamWriter().Stored(true, data).Finish();
    InflateRun run = RunInflate(stream);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, data);
    // Only full buffers of 2,048 bytes are flushed. The tail that stays in the buffer still
    // belongs to run.output, or the comparison above would fail.
    EXPECT_FALSE(run.flushedPartialBuffer);
    // 16 buffers when the window is full, after 5 header bytes and 32,768
    // data bytes; 3 more and the 1,088 left in the buffer at the end.
    ASSERT_EQ(run.takenAtFlush.size(), 19u);
    // The window goes out in one go once it is full, so no input is taken between these 16
    // flushes.
    for (int i = 0; i < 16; i++) EXPECT_EQ(run.takenAtFlush[i], 5u + 32768u) << i;
    // The remaining 7,232 bytes are all read before the window is flushed again, so these flushes
    // see the whole stream taken.
    for (int i = 16; i < 19; i++) EXPECT_EQ(run.takenAtFlush[i], stream.size()) << i;
}

TEST(InflateStreams, CopiesOverTheWindowsEndMatchAnUnboundedBuffer) {
    Bytes head = RandomBytes(32766, 3);
    StreamWriter w;
    w.Stored(false, head).FixedHeader(true);
    Expected e;
    e.Add(head);
    // A literal at position 32,767 flushes the full window; 'Z' goes to 0.
    w.FixedLiteral('X').FixedLiteral('Y').FixedLiteral('Z');
    e.Add(Text("XYZ"));
    // Distance 32,768 is the whole window, so source and destination are the same position. The
    // head and the three literals, 32,769 bytes, make even the longest distance valid from the
    // first round.
    const uint32 copies[][2] = {{258, 300},   {258, 32768}, {100, 32768}, {258, 1},   {3, 32767},
                                {258, 5000},  {200, 258},   {258, 32000}, {77, 2},    {258, 32768}};
    // A round adds 1,928 copied bytes and one literal. As 1,929 does not divide the window evenly,
    // the copies meet its end at different points during nearly twelve passes.
    for (int round = 0; round < 200; round++) {
        for (auto& c : copies) {
            w.FixedCopy(c[0], c[1]);
            e.Copy(c[0], c[1]);
        }
        w.FixedLiteral(static_cast<uint8>(round));
        e.Add({static_cast<uint8>(round)});
    }
    w.FixedEnd();
    InflateRun run = RunInflate(w.Finish());
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.output.size(), e.out.size());
    // Compared as a bool, so a mismatch does not print both buffers of more than 400,000 bytes.
    // The size check before it stops the test if the lengths differ.
    EXPECT_TRUE(run.output == e.out);
    EXPECT_FALSE(run.flushedPartialBuffer);
}

TEST(InflateStreams, OverlappingCopiesRepeatTheirBytes) {
    // Every distance up to 20 with short and long lengths, each after a fresh
    // run of distinct bytes, and then reaching back into the previous pass of
    // the window (source ahead of the destination).
    StreamWriter w;
    Expected e;
    w.FixedHeader(true);
    uint8 next = 0;
    for (int pass = 0; pass < 6; pass++) {
        for (uint32 distance = 1; distance <= 20; distance++) {
            for (uint32 length : {3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 258u}) {
                // Twenty fresh bytes are enough for the largest distance, 20, so a copy starts
                // inside this run and not in an earlier copy.
                for (int i = 0; i < 20; i++) {
                    w.FixedLiteral(next);
                    e.Add({next});
                    // Modulo 256 this step visits all 256 values before repeating, so 20 in a row
                    // are distinct and a wrong distance shows up in the output.
                    next = static_cast<uint8>(next * 5 + 1);
                }
                w.FixedCopy(length, distance);
                e.Copy(length, distance);
            }
        }
        // A pass writes 20 * (200 + 368) = 11,360 bytes, so the far copies begin with the third
        // pass, at 34,080 bytes, when a whole window lies behind them.
        if (e.out.size() < 32768) continue;
        w.FixedCopy(258, 32768 - pass * 1000).FixedCopy(13, 32760 - pass);
        e.Copy(258, 32768 - pass * 1000).Copy(13, 32760 - pass);
    }
    InflateRun run = RunInflate(w.FixedEnd().Finish());
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.output.size(), e.out.size());
    EXPECT_TRUE(run.output == e.out);
}

TEST(InflateStreams, TheWindowIsKeptBetweenStreams) {
    ResetWindow();
    // Nothing written since start-up: a distance before the stream's start
    // copies zero bytes.
    InflateRun first = RunInflate(StreamWriter().FixedHeader(true).FixedLiteral('a').FixedCopy(5, 10).FixedEnd().Finish());
    // The copy starts at position 1 - 10, which wraps to 32,759 in the window. ResetWindow left
    // zeros there.
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.output, (Bytes{'a', 0, 0, 0, 0, 0}));

    // A later stream reads what an earlier one left at window positions 6 to 9.
    RunInflate(StreamWriter().Stored(true, Text("HELLO WORLD")).Finish());
    // Each stream starts writing at position 0. After 'x' the position is 1, and 1 - 32,763 wraps
    // to 6, where "WORL" begins. No ResetWindow may come between these runs.
    InflateRun third = RunInflate(StreamWriter().FixedHeader(true).FixedLiteral('x').FixedCopy(4, 32763).FixedEnd().Finish());
    EXPECT_EQ(third.result, 0);
    EXPECT_EQ(third.output, Text("xWORL"));
}

TEST(InflateStreams, InputThatRunsOutStopsTheStream) {
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"fixed literals without an end code",
         StreamWriter().FixedHeader(true).FixedLiteral('a').FixedLiteral('b').FixedLiteral('c').Finish()},
        {"stored block longer than the input", StreamWriter().StoredWithLengths(true, 1000, ~1000, Text("abc")).Finish()},
        {"no input at all", {}},
        {"dynamic literals whose last byte repeats as 'a' forever",
         DynamicStream(LiteralLengths({{'a', 1}, {256, 1}}), {0},
                       [](StreamWriter& w, const DynamicCodes& c) {
                           // 'a' has the one-bit code 0, so sixteen of them fill at least one
                           // whole byte with zero bits.
                           for (int i = 0; i < 16; i++) c.Symbol(w, 'a');
                       })},
        {"a long copy run repeating forever",
         DynamicStream(LiteralLengths({{'a', 1}, {285, 1}}, 286), {1},
                       [](StreamWriter& w, const DynamicCodes& c) {
                           c.Symbol(w, 'a');
                           // Symbol 285 has no extra bits and each code is one bit long, so two
                           // bits yield 258 bytes. The end symbol has no code here, so the data
                           // cannot end the block itself.
                           for (int i = 0; i < 4; i++) c.Copy(w, 258, 1);
                       })},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        InflateRun byteByByte;
        for (uint32 piece : {1u, 2048u}) {
            InflateOptions options;
            options.pieceSize = piece;
            // A bound in case the repeated last byte kept the decoder going. The run must end
            // before it is reached, as outputCapped checks.
            options.outputCap = 1 << 20;
            InflateRun run = RunInflate(c.stream, options);
            if (piece == 1) byteByByte = run;
            EXPECT_TRUE(run.output == byteByByte.output) << "the last byte repeats alike";
            EXPECT_EQ(run.takenAtFlush, byteByByte.takenAtFlush);
            EXPECT_EQ(run.result, 1);
            EXPECT_FALSE(run.outputCapped);
            EXPECT_EQ(run.bytesPastEnd, 3u) << "the third request past the end stops it";
            // No bit can yield more than 129 bytes, since a copy gives at most 258 and needs at
            // least one bit for the length and one for the distance. The 3 covers the bytes
            // requested past the end.
            EXPECT_LE(run.output.size(), (c.stream.size() + 3) * 8 * 129);
            EXPECT_EQ(run.liveTablesAfter, 0);
        }
    }
}

TEST(InflateStreams, FlushWindowFillsTheOutputBufferExactly) {
    uint8* window = TestWindow();
    // i * 13 alone repeats every 256 bytes. Adding i >> 8 makes the 128 blocks differ, so a piece
    // copied from the wrong place is noticed.
    for (int i = 0; i < 32768; i++) window[i] = static_cast<uint8>(i * 13 + (i >> 8));
    const struct {
        uint32 fill;
        // A full window is 32,768 bytes, which fits in 16 bits only because the type is unsigned.
        uint16 count;
        size_t flushes;
        uint32 fillAfter;
    } cases[] = {
        {1000, 3000, 1, 1952}, {0, 0, 0, 0}, {2047, 1, 1, 0}, {0, 32768, 16, 0}, {100, 32768, 16, 100}, {5, 10, 0, 15},
    };
    // The number of flushes is (fill + count) / 2,048 and the remainder is the new fill: 1,000 +
    // 3,000 gives one flush and 1,952 left. A buffer that becomes exactly full, as with 2,047 + 1,
    // is flushed at once and leaves 0.
    for (auto& c : cases) {
        SCOPED_TRACE("fill " + std::to_string(c.fill) + ", count " + std::to_string(c.count));
        // A value that no case expects, so a fill that was not reported back fails the check.
        uint32 fillAfter = 9999;
        InflateRun run = FlushWindowAfter(c.fill, c.count, &fillAfter);
        EXPECT_EQ(run.takenAtFlush.size(), c.flushes);
        EXPECT_FALSE(run.flushedPartialBuffer);
        EXPECT_EQ(fillAfter, c.fillAfter);
        // The bytes already in the buffer before the call are expected as 0x5A, followed by the
        // window from its start.
        Bytes expected(c.fill, 0x5A);
        expected.insert(expected.end(), window, window + c.count);
        EXPECT_TRUE(run.output == expected);
    }
}

// The output is 70,258 bytes, so the window fills at 32,768 and again at 65,536, and each part
// must land directly behind the one before it.
TEST(InflateStreams, InMemoryOutputRunsOnInTheCallersBuffer) {
    Bytes data = RandomBytes(70000, 11);
    StreamWriter w;
    // At output position 50,000 the window position is 17,232. Distance 30,000 therefore wraps to
    // 20,000, ahead of the destination and written during the previous pass.
    w.Stored(false, Bytes(data.begin(), data.begin() + 50000)).FixedHeader(false).FixedCopy(258, 30000).FixedEnd();
    w.Stored(true, Bytes(data.begin() + 50000, data.end()));
    Expected e;
    e.Add(Bytes(data.begin(), data.begin() + 50000)).Copy(258, 30000).Add(Bytes(data.begin() + 50000, data.end()));
    InflateOptions options;
    options.toMemory = true;
    options.outputCap = 1 << 20;
    InflateRun run = RunInflate(w.Finish(), options);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.output == e.out);
}

struct MemoryCase {
    const char* name;
    Bytes stream;
    // Numbers the table allocations from the start of the run. The fixed literal/length code takes
    // 1 to 105, so 106 is the fixed distance table.
    long failAt;
    long leftover;  // tables of the block's earlier builds, still held
};

// A build that fails frees just its own tables, so the literal/length tables stay live when the
// distance build fails: 105 for the fixed code and 1 for the dynamic one. The code-length table is
// already gone when the dynamic literal/length build runs, hence 0 there.
TEST(InflateStreams, OutOfMemoryInABlockEndsInTheFatalMessage) {
    Bytes fixed = StreamWriter().FixedHeader(true).FixedLiteral('a').FixedEnd().Finish();
    Bytes dynamic = DynamicStream(LiteralLengths({{'a', 1}, {256, 1}}), {1},
                                  [](StreamWriter& w, const DynamicCodes& c) { c.Symbol(w, 256); });
    const MemoryCase cases[] = {
        {"fixed literal/length build, first table", fixed, 1, 0},
        {"fixed literal/length build, second table", fixed, 2, 0},
        {"fixed distance build", fixed, 106, 105},
        {"dynamic code-length build", dynamic, 1, 0},
        {"dynamic literal/length build", dynamic, 2, 0},
        {"dynamic distance build", dynamic, 3, 1},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableMemory.failAt = c.failAt;
        InflateRun run = RunInflate(c.stream);
        // Put back before the checks, so no later allocation can be made to fail.
        TableMemory.failAt = 0;
        // -1 sets a run that ended in the fatal message apart from the decoder's own results 0, 1
        // and 2.
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.fatal, "not enough memory");
        EXPECT_EQ(run.liveTablesAfter, c.leftover);
        // Releases the tables the block still held, so they are not carried into the next case,
        // and confirms their number a second time.
        EXPECT_EQ(FreeLeftoverTables(), c.leftover);
    }
}

}  // namespace
