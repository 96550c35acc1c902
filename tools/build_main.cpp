// tsfx-build: makes a self-extractor from the stub, a ZIP archive and the
// options. Reads the inputs, hands them to BuildSelfExtractor and writes the
// result; on any refusal prints one line, leaves no output file and exits 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "command_line.h"

namespace {

Bytes ReadWholeFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse(std::string("cannot open the ") + what + " " + path);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Refuse(std::string("cannot read the ") + what + " " + path);
    return bytes;
}

void WriteWholeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Refuse("cannot create " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) Refuse("cannot write " + path);
}

// A refusal removes OUT, so OUT must never be one of the inputs.
void CheckOutputIsNoInput(const CommandLine& line) {
    for (const std::string* input : {&line.stubPath, &line.zipPath, &line.configFilePath}) {
        std::error_code ignored;
        if (!input->empty() && std::filesystem::equivalent(*input, line.outPath, ignored))
            Refuse("the output file " + line.outPath + " is also an input");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string outPath;
    try {
        CommandLine line = ParseCommandLine(argc, argv);
        if (line.help) {
            PrintHelp();
            return 0;
        }
        CheckOutputIsNoInput(line);
        outPath = line.outPath;
        if (!line.configFilePath.empty())
            line.options.testConfigBlock = ReadWholeFile(line.configFilePath, "configuration file");
        Bytes stub = ReadWholeFile(line.stubPath, "stub");
        Bytes zip = ReadWholeFile(line.zipPath, "archive");
        Bytes file = BuildSelfExtractor(stub, zip, line.options);
        WriteWholeFile(outPath, file);
        return 0;
    } catch (const Refusal& refusal) {
        std::fprintf(stderr, "tsfx-build: %s\n", refusal.reason.c_str());
        if (!outPath.empty()) std::remove(outPath.c_str());
        return 1;
    }
}
