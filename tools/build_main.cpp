// tsfx-build: makes a self-extractor from the stub, a ZIP archive and the
// options. Finds the stub when no path names it, reads the inputs, hands them
// to BuildSelfExtractor, writes the result and prints one line naming it; on
// any refusal prints one line, leaves no output file and exits 1.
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

// The stub when no path names one. The builder of a build tree (its own
// folder is the tree's tools folder) takes that tree's stub; an installed
// builder takes the stub installed beside it, <prefix>/share/tolvane, found
// from its own path so that any prefix works.
std::string DefaultStubPath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) Refuse("cannot find the builder's own path to look for the stub; name one with --stub FILE");
    std::filesystem::path folder = self.parent_path();
    std::filesystem::path stub = std::filesystem::equivalent(folder, TSFX_BUILD_TREE_FOLDER, error)
                                     ? std::filesystem::path(TSFX_BUILD_TREE_STUB)
                                     : (folder / TSFX_INSTALLED_STUB).lexically_normal();
    return stub.string();
}

void PrintMade(const std::string& path, const SelfExtractor& made) {
    std::string members = made.members ? std::to_string(*made.members) + " members"
                                       : std::string("archive appended unparsed");
    std::printf("tsfx-build: made %s: %zu bytes, %s, flags %s\n", path.c_str(), made.file.size(),
                members.c_str(), DescribeFlags(made.flags).c_str());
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
        bool stubNamed = !line.stubPath.empty();
        if (!stubNamed) line.stubPath = DefaultStubPath();
        CheckOutputIsNoInput(line);
        outPath = line.outPath;
        std::error_code error;
        if (!stubNamed && !std::filesystem::is_regular_file(line.stubPath, error))
            Refuse("no stub at " + line.stubPath + "; name one with --stub FILE");
        if (!line.configFilePath.empty())
            line.options.testConfigBlock = ReadWholeFile(line.configFilePath, "configuration file");
        Bytes stub = ReadWholeFile(line.stubPath, "stub");
        Bytes zip = ReadWholeFile(line.zipPath, "archive");
        SelfExtractor made = BuildSelfExtractor(stub, zip, line.options);
        WriteWholeFile(outPath, made.file);
        if (!line.quiet) PrintMade(outPath, made);
        return 0;
    } catch (const Refusal& refusal) {
        std::fprintf(stderr, "tsfx-build: %s\n", refusal.reason.c_str());
        if (!outPath.empty()) std::remove(outPath.c_str());
        return 1;
    }
}
