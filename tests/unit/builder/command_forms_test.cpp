// The builder's forms of command: the stub named by a path, by --stub, or
// found by the builder itself (in this build tree, and installed into a
// temporary prefix by `cmake --install`); the refusal when it finds none; and
// the one line it prints on success.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder_fixtures.h"

namespace {

void MakeSmallZip(const ScratchFolder& f) {
    RunPython(f, "import zipfile\nwith zipfile.ZipFile('in.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                 "    z.writestr('a.txt', 'hello ' * 50)\n    z.writestr('d/', '')\n"
                 "    z.writestr('d/b.txt', 'world')\n");
}

// Installs the host build into `prefix` and returns the installed builder.
std::string InstallInto(const std::string& prefix) {
    RunResult r = RunCommand(Quote(TSFX_CMAKE) + " --install " + Quote(TSFX_HOST_BUILD) + " --prefix " +
                             Quote(prefix));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return prefix + "/bin/tsfx-build";
}

TEST(BuilderStub, EveryFormMakesTheLongFormsFile) {
    if (RealStubPath().empty()) GTEST_SKIP() << "build/win32/tsfx32.exe not built yet";
    ScratchFolder f;
    MakeSmallZip(f);
    WriteFile(f.Path("synthetic.exe"), MakeSyntheticStub());
    std::string installed = InstallInto(f.Path("prefix"));
    ASSERT_TRUE(FileExists(f.Path("prefix/share/tolvane/tsfx32.exe")));
    EXPECT_EQ(ReadFile(f.Path("prefix/share/tolvane/tsfx32.exe")), ReadFile(RealStubPath()));
    std::string paths = " " + Quote(f.Path("in.zip")) + " " + Quote(f.Path("out.exe"));
    std::string synthetic = Quote(f.Path("synthetic.exe"));
    struct { const char* name; std::string tool, arguments, stub; } cases[] = {
        {"the build tree's builder", TSFX_BUILD_TOOL, "--auto" + paths, RealStubPath()},
        {"the installed builder", installed, "--auto" + paths, RealStubPath()},
        {"the installed builder with --stub", installed, "--auto --stub " + synthetic + paths,
         f.Path("synthetic.exe")},
        {"--stub behind the paths", TSFX_BUILD_TOOL, "--auto" + paths + " --stub " + synthetic,
         f.Path("synthetic.exe")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult shortForm = RunCommand(Quote(c.tool) + " " + c.arguments);
        ASSERT_EQ(shortForm.exitCode, 0) << shortForm.output;
        RunResult longForm = RunBuilder("--auto " + Quote(c.stub) + " " + Quote(f.Path("in.zip")) + " " +
                                        Quote(f.Path("long.exe")));
        ASSERT_EQ(longForm.exitCode, 0) << longForm.output;
        EXPECT_EQ(ReadFile(f.Path("out.exe")), ReadFile(f.Path("long.exe")));
        std::filesystem::remove(f.Path("out.exe"));
    }
}

// Without its stub the builder says in one line where it looked, and leaves
// no output, a stale one included: a builder copied into a bin/ folder
// without share/ beside it, and the long form's missing file for contrast.
TEST(BuilderStub, MissingStubNamesWhereItLooked) {
    ScratchFolder f;
    MakeSmallZip(f);
    std::filesystem::create_directories(f.Path("alone/bin"));
    std::filesystem::copy_file(TSFX_BUILD_TOOL, f.Path("alone/bin/tsfx-build"));
    // The builder reads its own path with the links resolved.
    std::string real = std::filesystem::canonical(f.path).string();
    std::string paths = " " + Quote(f.Path("in.zip")) + " " + Quote(f.Path("out.exe"));
    struct { std::string command, message; } cases[] = {
        {Quote(f.Path("alone/bin/tsfx-build")) + paths,
         "no stub at " + real + "/alone/share/tolvane/tsfx32.exe; name one with --stub FILE"},
        {Quote(TSFX_BUILD_TOOL) + " --stub " + Quote(f.Path("none.exe")) + paths,
         "cannot open the stub " + f.Path("none.exe")},
    };
    for (auto& c : cases) {
        WriteFile(f.Path("out.exe"), Bytes{'s', 't', 'a', 'l', 'e'});
        RunResult r = RunCommand(c.command);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.output, "tsfx-build: " + c.message + "\n");
        EXPECT_FALSE(FileExists(f.Path("out.exe"))) << c.command;
    }
}

TEST(BuilderSuccessLine, NamesTheFileItsSizeMembersAndFlags) {
    ScratchFolder f;
    MakeSmallZip(f);
    WriteFile(f.Path("stub.exe"), MakeSyntheticStub());
    std::string paths = " " + Quote(f.Path("stub.exe")) + " " + Quote(f.Path("in.zip")) + " " +
                        Quote(f.Path("out.exe"));
    struct { std::string options, tail; } cases[] = {
        {"", "3 members, flags none"},
        {"--auto --overwrite", "3 members, flags 0x202 (--overwrite --auto)"},
        {"--startup-yesno", "3 members, flags 0x80000 (--startup-yesno)"},
        {"--startup-okcancel --use-title", "3 members, flags 0x180010 (--use-title --startup-okcancel)"},
        {"--flags 28 --password", "3 members, flags 0x128 (--password)"},
        {"--test-raw-archive", "archive appended unparsed, flags none"},
    };
    for (auto& c : cases) {
        RunResult r = RunBuilder(c.options + paths);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::size_t size = ReadFile(f.Path("out.exe")).size();
        EXPECT_EQ(r.output, "tsfx-build: made " + f.Path("out.exe") + ": " + std::to_string(size) +
                                " bytes, " + c.tail + "\n");
        RunResult quiet = RunBuilder("--quiet " + c.options + paths);
        EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
        EXPECT_EQ(quiet.output, "") << c.options;
    }
}

}  // namespace
