// The builder's command line: tsfx-build [options] [STUB] ZIP OUT.
#pragma once
#include "self_extractor.h"

struct CommandLine {
    BuildOptions options;
    std::string stubPath;  // the first of three paths, or --stub; empty: the default stub
    std::string zipPath, outPath;
    std::string configFilePath;  // --test-config-file, read by main
    bool help = false;
    bool quiet = false;  // no line on success
};

// Refuses an unknown option, a missing value, a wrong number of paths, or a
// stub named both by --stub and by a path.
CommandLine ParseCommandLine(int argc, char** argv);

void PrintHelp();

// SfxFlags as the success line shows them: the word in hexadecimal, then the
// options that set its bits, e.g. "0x300 (--password --auto)", or "none".
std::string DescribeFlags(std::uint32_t flags);
