// Sample inputs (text, binary, random, runs, already-compressed data) and the
// raw Deflate streams that zlib, Info-ZIP zip and 7z make of them, for the
// differential and truncation tests. zlib is the oracle here, nothing more.
#pragma once
#include <string>
#include <vector>

#include "decoder_harness.h"

struct SampleInput {
    std::string name;
    Bytes data;
};

struct SampleStream {
    std::string name;  // maker, settings and input
    Bytes stream;
    const Bytes* input;
};

// The inputs, by size: the small and medium ones, and the few large ones.
const std::vector<SampleInput>& MediumInputs();
const std::vector<SampleInput>& LargeInputs();

// zlib's raw deflate at a level and strategy; syncEvery > 0 adds a sync flush
// (an empty stored block) after every syncEvery input bytes.
Bytes ZlibDeflate(const Bytes& input, int level, int strategy, size_t syncEvery = 0);
// zlib's raw inflate; true when the stream ended properly.
bool ZlibInflate(const Bytes& stream, Bytes* output);

// Every zlib level 0-9 with every strategy over the medium inputs, plus sync
// flushes.
const std::vector<SampleStream>& ZlibStreams();
// The raw Deflate data of the single member of archives written by the given
// command ("zip" or "7z") at several levels; empty when the tool is missing.
std::vector<SampleStream> ArchiverStreams(const std::string& tool, const std::vector<SampleInput>& inputs,
                                          const std::vector<int>& levels);
