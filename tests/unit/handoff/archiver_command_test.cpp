// The archiver's command line: the program part of the registered command
// (cut at the first blank, or at the closing quote of a quoted program
// path), the quoted own path, the "zip" name of a disk set of .ZIP segments,
// and the longest inputs inside the buffer.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

#include "ui/archiver_command.h"

namespace {

// The buffer is allocated at exactly its size, so a write past it stops
// the sanitizer; the bytes behind the registered value are poisoned.
struct CommandBuffer {
    std::unique_ptr<char[]> text{new char[ArchiverCommandSize]};
    explicit CommandBuffer(const std::string& value) {
        std::memset(text.get(), 'Z', ArchiverCommandSize);
        std::memcpy(text.get(), value.c_str(), value.size() + 1);
    }
};

const char* const Own = "C:\\Downloads\\SETUP.EXE";

TEST(FormArchiverCommand, KeepsTheProgramPartAndQuotesTheOwnPath) {
    struct {
        const char* registered;
        bool zipName;
        const char* formed;
    } cases[] = {
        {"C:\\TOLVANE\\TOLVANE.EXE \"%1\"", false, "C:\\TOLVANE\\TOLVANE.EXE \"C:\\Downloads\\SETUP.EXE\""},
        // no blank: the whole value and one blank
        {"C:\\TOLVANE\\TOLVANE.EXE", false, "C:\\TOLVANE\\TOLVANE.EXE \"C:\\Downloads\\SETUP.EXE\""},
        // everything behind the first blank goes, further blanks included
        {"TOLVANE.EXE  -open %1 -x", false, "TOLVANE.EXE \"C:\\Downloads\\SETUP.EXE\""},
        // an unquoted path with a blank is cut at that blank
        {"C:\\Program Files\\Tolvane\\tolvane.exe \"%1\"", false, "C:\\Program \"C:\\Downloads\\SETUP.EXE\""},
        // a quoted program path runs to its closing quote, blanks and all
        {"\"C:\\Program Files\\Tolvane\\tolvane.exe\" \"%1\"", false,
         "\"C:\\Program Files\\Tolvane\\tolvane.exe\" \"C:\\Downloads\\SETUP.EXE\""},
        {"\"C:\\Program Files\\Tolvane\\tolvane.exe\"", false,
         "\"C:\\Program Files\\Tolvane\\tolvane.exe\" \"C:\\Downloads\\SETUP.EXE\""},
        {"\"C:\\T\\t.exe\"-x %1", false, "\"C:\\T\\t.exe\" \"C:\\Downloads\\SETUP.EXE\""},
        // a value that starts with a blank keeps only that blank
        {" TOLVANE.EXE", false, " \"C:\\Downloads\\SETUP.EXE\""},
        {"", false, " \"C:\\Downloads\\SETUP.EXE\""},
        // a disk set of .ZIP segments hands over the .zip file of that name
        {"TOLVANE.EXE \"%1\"", true, "TOLVANE.EXE \"C:\\Downloads\\SETUP.zip\""},
        {"\"C:\\Program Files\\t.exe\" \"%1\"", true, "\"C:\\Program Files\\t.exe\" \"C:\\Downloads\\SETUP.zip\""},
    };
    for (auto& c : cases) {
        CommandBuffer command(c.registered);
        EXPECT_TRUE(FormArchiverCommand(command.text.get(), Own, c.zipName)) << c.registered;
        EXPECT_STREQ(command.text.get(), c.formed) << c.registered;
    }
}

TEST(FormArchiverCommand, RefusesAnOpeningQuoteWithoutItsClosingQuote) {
    const char* cases[] = {"\"", "\"C:\\Program Files\\t.exe %1", "\"C:\\t.exe"};
    for (const char* registered : cases) {
        CommandBuffer command(registered);
        EXPECT_FALSE(FormArchiverCommand(command.text.get(), Own, false)) << registered;
    }
}

// The longest value (260 characters, with or without a blank, quoted or
// not) and the longest own path fill the buffer to its last byte.
TEST(FormArchiverCommand, LongestInputsFitTheBuffer) {
    std::string own = "C:\\" + std::string(OwnPathLimit - 7, 'o') + ".EXE";
    ASSERT_EQ(own.size(), OwnPathLimit);
    const std::string longest(RegisteredCommandLimit, 'p');
    struct {
        std::string registered;
        std::string program;
    } cases[] = {
        {longest, longest + " "},
        {std::string(RegisteredCommandLimit - 1, 'p') + " ", std::string(RegisteredCommandLimit - 1, 'p') + " "},
        {"\"" + std::string(RegisteredCommandLimit - 2, 'p') + "\"",
         "\"" + std::string(RegisteredCommandLimit - 2, 'p') + "\" "},
        {"p " + std::string(RegisteredCommandLimit - 2, 'x'), "p "},
    };
    for (auto& c : cases) {
        ASSERT_EQ(c.registered.size(), RegisteredCommandLimit);
        for (bool zipName : {false, true}) {
            CommandBuffer command(c.registered);
            ASSERT_TRUE(FormArchiverCommand(command.text.get(), own.c_str(), zipName));
            std::string tail = zipName ? own.substr(0, own.size() - 3) + "zip" : own;
            EXPECT_EQ(std::string(command.text.get()), c.program + "\"" + tail + "\"");
        }
    }
    CommandBuffer full(longest);
    FormArchiverCommand(full.text.get(), own.c_str(), false);
    EXPECT_EQ(std::strlen(full.text.get()), ArchiverCommandSize - 1u);
}

}  // namespace
