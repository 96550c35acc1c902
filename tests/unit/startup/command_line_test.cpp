// The command-line rules: the entry point's cut of the program name, the
// "-info" search and ParseCommandLine's one switch.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "engine/command_line.h"
#include "engine/startup.h"
#include "engine/state.h"

namespace {

// Each line sits at the very end of a heap block of its own size, so a scan
// that reads past the terminator shows under ASan.
struct ExactText {
    explicit ExactText(const std::string& text) : data(new char[text.size() + 1]) {
        std::memcpy(data, text.c_str(), text.size() + 1);
    }
    ~ExactText() { delete[] data; }
    char* data;
};

TEST(SkipProgramName, CutsByTheEntryPointsOwnRule) {
    struct { const char* line; const char* rest; } cases[] = {
        {"\"C:\\dl\\setup.exe\" -auto", " -auto"},     // quoted name, one blank: the blank stays
        {"C:\\dl\\setup.exe  -auto", " -auto"},         // unquoted, two blanks: from the second
        {"setup.exe", ""},                              // the name alone
        {"\"C:\\dl\\set up.exe", ""},                   // unclosed quote: nothing is left
        {"\"C:\\x.exe\"-info", "-info"},                // behind the quote directly
        {"", ""},                                       // empty line
        {"a\tb c", "c"},                                // a tab is no delimiter
        {" a b", "b"},                                  // the first character is never examined
        {"\"\" rest", " rest"},                         // empty quoted name
    };
    for (auto& c : cases) {
        ExactText line(c.line);
        EXPECT_STREQ(SkipProgramName(line.data), c.rest) << "line: " << c.line;
    }
}

TEST(HasInfoRequest, ExactCaseAnywhereBehindTheName) {
    struct { const char* rest; bool info; } cases[] = {
        {" -info", true},
        {"-info", true},
        {" x-infox", true},       // inside a longer word
        {" /auto -info", true},
        {" -INFO", false},        // another case
        {" /info", false},        // behind a slash
        {" -inf", false},         // cut short at the terminator
        {"", false},
        {" -i", false},
    };
    for (auto& c : cases) {
        ExactText rest(c.rest);
        EXPECT_EQ(HasInfoRequest(rest.data) != 0, c.info) << "rest: " << c.rest;
    }
}

struct SwitchCase {
    const char* rest;
    bool autoBefore;        // AutoMode from SfxFlags
    bool autoAfter;
    const char* folder;     // TargetFolder afterwards ("configured" = unchanged)
    const char* restAfter;  // the line after the in-place upper-casing
};

TEST(ParseCommandLine, SwitchRules) {
    const SwitchCase cases[] = {
        {" -auto", false, true, "configured", " -AUTO"},
        {" /AuTo", false, true, "configured", " /AUTO"},
        {" -noauto", true, false, "configured", " -NOAUTO"},
        {" -NOAUTOxyz", true, false, "configured", " -NOAUTOXYZ"},    // anything may follow NOAUTO
        {" -aut", false, false, "configured", " -aut"},               // three letters: ignored, not changed
        {" -au x", false, false, "configured", " -AU x"},             // upper-cased up to the blank, no keyword
        {" -auto \"C:\\My Files\\out\" -x", false, true, "C:\\My Files\\out", nullptr},
        {" -auto \"C:\\open quote", false, true, "C:\\open quote", nullptr},
        {" -auto C:\\My Files\\out -x  ", false, true, "C:\\My Files\\out -x  ", nullptr},
        {" -auto    D:\\x", false, true, "D:\\x", nullptr},            // every blank stepped over
        {" -autoextra", false, true, "EXTRA", " -AUTOEXTRA"},         // the rest of the word, upper-cased
        {" -auto:c", false, true, "\x1a" "C", nullptr},               // a colon loses bit 5 too
        {" -auto   ", false, true, "configured", nullptr},            // blanks only: folder kept
        {" C:\\a-b -auto D:\\x", false, false, "configured", " C:\\a-B -auto D:\\x"},  // first hyphen wins
        {" -foo -auto", false, false, "configured", " -FOO -auto"},   // not a keyword; no second switch
        {" -NOAUTO", false, false, "configured", nullptr},
        {" no switch", true, true, "configured", nullptr},
        {"", false, false, "configured", nullptr},
    };
    for (auto& c : cases) {
        State.AutoMode = c.autoBefore;
        std::strcpy(State.TargetFolder, "configured");
        ExactText rest(c.rest);
        ParseCommandLine(rest.data);
        EXPECT_EQ(State.AutoMode != 0, c.autoAfter) << "rest: " << c.rest;
        EXPECT_STREQ(State.TargetFolder, c.folder) << "rest: " << c.rest;
        if (c.restAfter) EXPECT_STREQ(rest.data, c.restAfter) << "rest: " << c.rest;
    }
}

TEST(ParseCommandLine, FolderIsCutAfter260Characters) {
    for (size_t length : {259u, 260u, 261u, 400u}) {
        std::string folder(length, 'f');
        for (bool quoted : {false, true}) {
            std::string line = " -auto " + (quoted ? "\"" + folder + "\"" : folder);
            std::strcpy(State.TargetFolder, "configured");
            ExactText rest(line);
            ParseCommandLine(rest.data);
            EXPECT_EQ(std::string(State.TargetFolder), folder.substr(0, 260)) << length << " quoted " << quoted;
        }
    }
}

}  // namespace
