// Differential: streams from zlib at every level and strategy, and the raw
// Deflate data of archives written by Info-ZIP zip and 7z, must decode to
// exactly what zlib's inflate makes of them, with input in 2,048-byte pieces
// and one byte per refill. Truncation: the same streams cut short end with a
// nonzero result or a short output, and the output stays bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "decoder_harness.h"
#include "sample_streams.h"

namespace {

// A stream cut short runs on at most two repeated bytes before the bit input
// stops it: at most 16 codes, each at most 258 bytes.
const size_t MaxBytesAfterCut = 16 * 258;

void ExpectDecodesLikeZlib(const SampleStream& s, uint32 piece) {
    Bytes oracle;
    ASSERT_TRUE(ZlibInflate(s.stream, &oracle)) << s.name;
    ASSERT_TRUE(oracle == *s.input) << s.name << ": the oracle gives the input back";
    InflateOptions options;
    options.pieceSize = piece;
    InflateRun run = RunInflate(s.stream, options);
    EXPECT_EQ(run.result, 0) << s.name << ", piece " << piece;
    EXPECT_EQ(run.output.size(), oracle.size()) << s.name << ", piece " << piece;
    EXPECT_TRUE(run.output == oracle) << s.name << ", piece " << piece;
    EXPECT_FALSE(run.flushedPartialBuffer) << s.name;
    EXPECT_EQ(run.liveTablesAfter, 0) << s.name;
    EXPECT_LE(run.bytesPastEnd, 2u) << s.name;
}

// One byte per refill takes every byte through NextInputByte; with 2,048-byte
// pieces (and odd ones) the decoder takes most bytes from the piece itself.
// Either way the same bytes must be consumed by every flush and by the end.
void ExpectTheSameInputAtEveryFlush(const SampleStream& s) {
    InflateOptions options;
    options.pieceSize = 1;
    InflateRun byteByByte = RunInflate(s.stream, options);
    for (uint32 piece : {2048u, 1000u, 9u}) {
        options.pieceSize = piece;
        InflateRun run = RunInflate(s.stream, options);
        EXPECT_EQ(run.result, byteByByte.result) << s.name << ", piece " << piece;
        EXPECT_EQ(run.consumed, byteByByte.consumed) << s.name << ", piece " << piece;
        EXPECT_EQ(run.takenAtFlush, byteByByte.takenAtFlush) << s.name << ", piece " << piece;
        EXPECT_EQ(run.bytesPastEnd, byteByByte.bytesPastEnd) << s.name << ", piece " << piece;
    }
}

TEST(InflateDifferential, InputConsumedIsTheSameForEveryPieceSize) {
    for (const SampleStream& s : ZlibStreams()) ExpectTheSameInputAtEveryFlush(s);
    for (const SampleStream& s : ArchiverStreams("7z", MediumInputs(), {9})) ExpectTheSameInputAtEveryFlush(s);
    for (const SampleStream& s : ArchiverStreams("zip", MediumInputs(), {6})) ExpectTheSameInputAtEveryFlush(s);
}

TEST(InflateDifferential, ZlibEveryLevelAndStrategy) {
    for (const SampleStream& s : ZlibStreams()) {
        ExpectDecodesLikeZlib(s, 2048);
        ExpectDecodesLikeZlib(s, 1);
    }
}

TEST(InflateDifferential, ZlibLargeInputs) {
    const int settings[][2] = {{1, 0}, {6, 0}, {9, 0}, {6, 2}, {6, 4}, {0, 0}};
    for (const SampleInput& input : LargeInputs()) {
        for (auto& setting : settings) {
            SampleStream s = {"zlib level " + std::to_string(setting[0]) + " strategy " +
                                  std::to_string(setting[1]) + ", " + input.name,
                              ZlibDeflate(input.data, setting[0], setting[1]), &input.data};
            ExpectDecodesLikeZlib(s, setting[0] == 6 && setting[1] == 0 ? 1 : 2048);
        }
    }
}

TEST(InflateDifferential, InfoZipArchives) {
    std::vector<SampleStream> streams = ArchiverStreams("zip", MediumInputs(), {1, 3, 6, 9});
    if (streams.empty()) GTEST_SKIP() << "zip is not installed";
    std::vector<SampleStream> large = ArchiverStreams("zip", LargeInputs(), {6, 9});
    streams.insert(streams.end(), large.begin(), large.end());
    for (const SampleStream& s : streams) {
        ExpectDecodesLikeZlib(s, 2048);
        ExpectDecodesLikeZlib(s, 1);
    }
}

TEST(InflateDifferential, SevenZipArchives) {
    std::vector<SampleStream> streams = ArchiverStreams("7z", MediumInputs(), {1, 5, 7, 9});
    if (streams.empty()) GTEST_SKIP() << "7z is not installed";
    std::vector<SampleStream> large = ArchiverStreams("7z", LargeInputs(), {5, 9});
    streams.insert(streams.end(), large.begin(), large.end());
    for (const SampleStream& s : streams) {
        ExpectDecodesLikeZlib(s, 2048);
        ExpectDecodesLikeZlib(s, 1);
    }
}

void ExpectCutStreamEnds(const SampleStream& s, size_t cut, uint32 piece) {
    Bytes stream(s.stream.begin(), s.stream.begin() + cut);
    InflateOptions options;
    options.pieceSize = piece;
    options.outputCap = s.input->size() + MaxBytesAfterCut + 65536;
    InflateRun run = RunInflate(stream, options);
    std::string where = s.name + ", cut at " + std::to_string(cut) + " of " + std::to_string(s.stream.size());
    EXPECT_FALSE(run.outputCapped) << where;
    // Up to two missing bytes can be stood in for by the repeated last byte,
    // which the bit input allows a complete stream; such a cut may still end
    // with 0 (and a wrong tail, which the member's CRC reports). A stream
    // that lacks more never ends with 0 and all of its output.
    if (cut + 3 <= s.stream.size())
        EXPECT_TRUE(run.result != 0 || run.output.size() < s.input->size()) << where;
    EXPECT_EQ(run.liveTablesAfter, 0) << where;
    // Up to the cut the stream decodes as the whole one does.
    size_t same = std::mismatch(run.output.begin(), run.output.end(), s.input->begin(),
                                s.input->end()).first - run.output.begin();
    EXPECT_GE(same + MaxBytesAfterCut, run.output.size()) << where;
}

TEST(InflateTruncation, CutStreamsEndShortOrWithAFailure) {
    std::vector<SampleStream> streams;
    for (const SampleStream& s : ZlibStreams())
        if (s.name.find("level 0 ") == std::string::npos || s.name.find("default") != std::string::npos)
            streams.push_back(s);
    std::vector<SampleStream> zip = ArchiverStreams("7z", MediumInputs(), {9});
    streams.insert(streams.end(), zip.begin(), zip.end());
    for (const SampleStream& s : streams) {
        size_t n = s.stream.size();
        std::vector<size_t> cuts = {0, 1, 2, 3, n / 2, n - 1};
        for (int k = 1; k < 8; k += 2) cuts.push_back(n * k / 8);
        for (size_t tail : {2, 3, 4})
            if (n > tail) cuts.push_back(n - tail);
        for (size_t cut : cuts) {
            if (cut >= n) continue;
            ExpectCutStreamEnds(s, cut, 2048);
            if (cut % 2) ExpectCutStreamEnds(s, cut, 1);
        }
    }
}

}  // namespace
