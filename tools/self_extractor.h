// Assembling a self-extractor in memory: stub with its HeaderBlock filled,
// ConfigStrings, and the archive with its offsets moved.
#pragma once
#include <optional>

#include "config_strings.h"
#include "refusal.h"

struct BuildOptions {
    ConfigTexts config;
    std::uint32_t flags = 0;        // SfxFlags bits asked for
    bool noPasswordFlag = false;    // never set SfxPassword, not even by itself
    bool noCrc = false;             // StubCrc 0

    // Deliberately damaged output, for tests only.
    bool testBadCrc = false;
    std::optional<std::uint32_t> testEntryPoint;
    std::optional<std::uint32_t> testEndRecord;
    bool testIncomplete = false;
    std::optional<std::uint32_t> testTotalSize;
    std::optional<Bytes> testConfigBlock;  // raw ConfigStrings, unchecked
    bool testRawArchive = false;           // archive appended unparsed
};

struct SelfExtractor {
    Bytes file;
    std::uint32_t flags = 0;              // SfxFlags as written
    std::optional<std::size_t> members;   // central-directory entries; none when unparsed
};

// Refuses (see refusal.h) anything the stub could not read.
SelfExtractor BuildSelfExtractor(const Bytes& stub, const Bytes& zip, const BuildOptions& options);
