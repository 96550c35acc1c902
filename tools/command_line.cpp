// Parses the builder's options into BuildOptions, prints its help and names
// the flags of its success line. Called by main. The normal options and the
// test-only options sit in two tables so that the help keeps them apart.
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/header_block.h"

namespace {

// Two option tables drive the parsing, the help text and the naming of flags, so an option and its
// description are defined in one row. ParseCommandLine looks each argument up with FindOption. A
// Flag row ORs its bits into the options, a Text row fills a configuration entry, and the other
// kinds go through ApplySlot, which converts numbers with ParseValue. PrintHelp and DescribeFlags
// read the same rows back. Bad input leaves through Refuse, which throws, so a CommandLine is
// returned only when parsing succeeded.
enum class OptionKind { Flag, Text, File, Hex, Number, Switch };

// One row of an option table. The kind decides which of bits and entry counts: Flag rows leave
// entry at 0 without meaning entry 0, and the other rows leave bits at 0.
struct OptionRule {
    const char* name;
    OptionKind kind;
    std::uint32_t bits;  // for Flag
    int entry;           // ConfigStrings entry for Text, else the slot
    const char* help;
};

// Slots for File, Switch, Hex and Number options.
enum {
    // These values start at 0 and so overlap the Text entries 0 to 4; only the row's kind tells
    // the two apart. A new slot also needs a case in ApplySlot, whose switch has no default and
    // would ignore it silently.
    SlotNoPasswordFlag, SlotNoCrc, SlotFlags, SlotHelp, SlotStub, SlotQuiet,
    SlotTestBadCrc, SlotTestEntryPoint, SlotTestEndRecord, SlotTestIncomplete,
    SlotTestTotalSize, SlotTestConfigFile, SlotTestRawArchive,
};

// Row order is visible to the user: the help prints the rows from top to bottom, and DescribeFlags
// lists the flag names in the same order.
const OptionRule NormalOptions[] = {
    {"--folder", OptionKind::Text, 0, 0, "TEXT  default target folder (\".\" = the program's own folder)"},
    {"--unused", OptionKind::Text, 0, 1, "TEXT  configuration entry 1, read past by the stub"},
    {"--startup", OptionKind::Text, 0, 2, "TEXT  start-up message"},
    {"--title", OptionKind::Text, 0, 3, "TEXT  title (loaded only with --use-title)"},
    {"--info", OptionKind::Text, 0, 4, "TEXT  information text shown for -info"},
    {"--overwrite", OptionKind::Flag, SfxOverwrite, 0, "overwrite without prompting (0x2)"},
    {"--use-title", OptionKind::Flag, SfxTitle, 0, "load the title (0x10)"},
    {"--password", OptionKind::Flag, SfxPassword, 0, "ask for a password before the first run (0x100; set by itself when a member is encrypted)"},
    {"--no-password-flag", OptionKind::Switch, 0, SlotNoPasswordFlag, "never set 0x100"},
    {"--auto", OptionKind::Flag, SfxAuto, 0, "unattended mode (0x200)"},
    {"--crc-from-section-table", OptionKind::Flag, SfxCrcFromSectionTable, 0, "CRC range starts at the section table (0x800)"},
    {"--disk-set", OptionKind::Flag, SfxDiskSet, 0, "disk set (0x1000)"},
    {"--exe-segments", OptionKind::Flag, SfxExeSegments, 0, "disk-set segments are .EXE files (0x8000)"},
    {"--title-caption", OptionKind::Flag, SfxDialogCaption, 0, "dialog caption from the title (0x40000)"},
    {"--startup-yesno", OptionKind::Flag, SfxStartupAsks, 0, "start-up message asks Yes/No (0x80000)"},
    {"--startup-okcancel", OptionKind::Flag, SfxStartupAsks | SfxStartupOkCancel, 0, "start-up message asks OK/Cancel (0x180000)"},
    {"--flags", OptionKind::Hex, 0, SlotFlags, "HEX  OR raw bits into SfxFlags"},
    {"--no-crc", OptionKind::Switch, 0, SlotNoCrc, "StubCrc 0: no self-check"},
    {"--stub", OptionKind::File, 0, SlotStub, "FILE  the stub program (default: the one installed beside the builder)"},
    {"--quiet", OptionKind::Switch, 0, SlotQuiet, "no line on success"},
    {"--help", OptionKind::Switch, 0, SlotHelp, "this text"},
};

const OptionRule TestOptions[] = {
    {"--test-bad-crc", OptionKind::Switch, 0, SlotTestBadCrc, "StubCrc off by one"},
    {"--test-entry-point", OptionKind::Hex, 0, SlotTestEntryPoint, "HEX  EntryPointRva"},
    {"--test-end-record", OptionKind::Hex, 0, SlotTestEndRecord, "HEX  EndRecordOffset"},
    {"--test-incomplete", OptionKind::Switch, 0, SlotTestIncomplete, "CompleteWord 0"},
    {"--test-total-size", OptionKind::Number, 0, SlotTestTotalSize, "N  TotalUncompressedSize"},
    {"--test-config-file", OptionKind::File, 0, SlotTestConfigFile, "FILE  raw ConfigStrings block, unchecked"},
    {"--test-raw-archive", OptionKind::Switch, 0, SlotTestRawArchive, "append ZIP unparsed, offsets not moved"},
};

// Matches the whole name exactly, so neither abbreviations nor the form --title=TEXT are found.
// Returns a pointer into a static table, or null for an unknown name.
const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : NormalOptions)
        if (name == rule.name) return &rule;
    for (const OptionRule& rule : TestOptions)
        if (name == rule.name) return &rule;
    return nullptr;
}

// Base 16 accepts digits with or without 0x, so "800" and "0x800" both give 2048.
std::uint32_t ParseValue(const std::string& name, const std::string& text, int base) {
    char* end = nullptr;
    // strtoull reports overflow only through errno and never clears it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, base);
    // Empty text would parse as 0 without an error, and strtoull negates a number after a minus
    // sign instead of failing, so both are tested by hand. The test of *end refuses trailing
    // characters such as the "z" of "12z".
    if (text.empty() || text[0] == '-' || *end != 0 || errno != 0 || value > 0xffffffffu)
        Refuse(name + " wants a " + (base == 16 ? "hexadecimal" : "") + " number below 2^32, not \"" +
               text + "\"");
    return std::uint32_t(value);
}

void ApplySlot(CommandLine& line, int slot, const std::string& name, const std::string& value) {
    BuildOptions& o = line.options;
    switch (slot) {
    case SlotNoPasswordFlag: o.noPasswordFlag = true; break;
    case SlotNoCrc: o.noCrc = true; break;
    // ORed rather than assigned, so --flags adds to named flag options in either order and may be
    // repeated.
    case SlotFlags: o.flags |= ParseValue(name, value, 16); break;
    case SlotHelp: line.help = true; break;
    case SlotStub: line.stubPath = value; break;
    case SlotQuiet: line.quiet = true; break;
    case SlotTestBadCrc: o.testBadCrc = true; break;
    case SlotTestEntryPoint: o.testEntryPoint = ParseValue(name, value, 16); break;
    case SlotTestEndRecord: o.testEndRecord = ParseValue(name, value, 16); break;
    case SlotTestIncomplete: o.testIncomplete = true; break;
    case SlotTestTotalSize:
        // Decimal unless the value starts with a lower-case "0x": "0x10" gives 16, while "010"
        // gives 10 because base 10 is passed explicitly and no octal form applies.
        o.testTotalSize = ParseValue(name, value, value.rfind("0x", 0) == 0 ? 16 : 10);
        break;
    case SlotTestConfigFile: line.configFilePath = value; break;
    case SlotTestRawArchive: o.testRawArchive = true; break;
    }
}

void PrintRules(const OptionRule* rules, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        // A help text may begin with the option's value, "TEXT  ...".
        std::string name = rules[i].name, help = rules[i].help;
        // Two blanks separate the value's name from the description. "FILE  the stub program"
        // under --stub prints as "--stub FILE" in the left column, with the rest in the right one.
        std::size_t gap = help.find("  ");
        if (rules[i].kind != OptionKind::Flag && rules[i].kind != OptionKind::Switch &&
            gap != std::string::npos) {
            name += " " + help.substr(0, gap);
            help = help.substr(gap + 2);
        }
        std::printf("  %-30s %s\n", name.c_str(), help.c_str());
    }
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // A lone "-" is too short to be an option and counts as a path. After "--" every argument
        // is a path, which allows file names that begin with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRule* rule = FindOption(arg);
        if (!rule) Refuse("unknown option " + arg + " (see --help)");
        std::string value;
        if (rule->kind != OptionKind::Flag && rule->kind != OptionKind::Switch) {
            // The next argument is taken as the value whatever it looks like: "--title --quiet"
            // sets the title to "--quiet" and does not make the builder quiet.
            if (i + 1 >= argc) Refuse(arg + " wants a value");
            value = argv[++i];
        }
        if (rule->kind == OptionKind::Flag)
            line.options.flags |= rule->bits;
        else if (rule->kind == OptionKind::Text)
            line.options.config.entry[rule->entry] = value;
        else
            ApplySlot(line, rule->entry, arg, value);
    }
    // Help needs no paths, so it returns before they are counted. The loop has already run to its
    // end, so an unknown option beside --help is still refused.
    if (line.help) return line;
    if (paths.size() != 2 && paths.size() != 3)
        Refuse("usage: tsfx-build [options] [STUB] ZIP OUT (see --help)");
    if (paths.size() == 3) {
        if (!line.stubPath.empty()) Refuse("the stub is named twice: by --stub and by " + paths[0]);
        line.stubPath = paths[0];
    }
    // Counting from the end serves both forms: with two paths ZIP is paths[0], with three it is
    // paths[1], and OUT is the last in each.
    line.zipPath = paths[paths.size() - 2];
    line.outPath = paths[paths.size() - 1];
    return line;
}

void PrintHelp() {
    std::printf("usage: tsfx-build [options] [STUB] ZIP OUT\n"
                "Makes a self-extractor OUT from the ZIP archive ZIP and the stub program STUB\n"
                "(or --stub FILE; without either, the stub installed beside the builder, or\n"
                "the one of its build tree).\n\n"
                "Options:\n");
    PrintRules(NormalOptions, sizeof NormalOptions / sizeof NormalOptions[0]);
    std::printf("\nTest-only options (deliberately damaged output):\n");
    PrintRules(TestOptions, sizeof TestOptions / sizeof TestOptions[0]);
}

std::string DescribeFlags(std::uint32_t flags) {
    if (flags == 0) return "none";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", flags);
    // Last to first, so that --startup-okcancel takes its bits before
    // --startup-yesno, whose bit it includes.
    std::string names;
    std::uint32_t left = flags;
    // The index is unsigned, so it is tested before it is decremented; the body sees the last row
    // first and row 0 last.
    for (std::size_t i = sizeof NormalOptions / sizeof NormalOptions[0]; i-- > 0;) {
        const OptionRule& rule = NormalOptions[i];
        // A row is named only when all its bits are still left. Bits that no row claims, such as
        // raw ones from --flags, show up in the hexadecimal word alone.
        if (rule.kind != OptionKind::Flag || (left & rule.bits) != rule.bits) continue;
        left &= ~rule.bits;
        // Names are put in front because the rows are walked backwards: for 0x300, --auto is found
        // first and --password then goes before it.
        names = std::string(rule.name) + (names.empty() ? "" : " ") + names;
    }
    return names.empty() ? hex : std::string(hex) + " (" + names + ")";
}
