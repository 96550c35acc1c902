// The builder's command line: tsfx-build [options] STUB ZIP OUT.
#pragma once
#include "self_extractor.h"

struct CommandLine {
    BuildOptions options;
    std::string stubPath, zipPath, outPath;
    std::string configFilePath;  // --test-config-file, read by main
    bool help = false;
};

// Refuses an unknown option, a missing value or a wrong number of paths.
CommandLine ParseCommandLine(int argc, char** argv);

void PrintHelp();
