// The command-line rules: EntryPoint's cut of the program name, the "-info"
// search of SelfExtractorMain and ParseCommandLine's switch. The keywords are
// texts of the message table (entries 9 and 7), so ParseCommandLine runs
// after LoadMessageTable.
#include "command_line.h"
#include "byte_helpers.h"
#include "message_table.h"
#include "startup.h"
#include "state.h"

static const uint32 FolderLimit = 260;
static const uint32 ShortestKeyword = 4;  // "AUTO"

// A leading double quote makes the delimiter a double quote, else a blank.
// The first character is never examined and a tab is no delimiter; one
// delimiter is stepped over, so behind a quoted name the rest begins with
// whatever followed the closing quote.
char* SkipProgramName(char* line) {
    if (line[0] == 0) return line;
    char delimiter = line[0] == '"' ? '"' : ' ';
    char* p = line + 1;
    while (*p && *p != delimiter) p++;
    if (*p == delimiter) p++;
    return p;
}

// BytesDiffer stops at the first difference, so the comparison never reads
// past the text's terminator, which differs from every byte of "-info".
bool32 HasInfoRequest(const char* rest) {
    for (const char* p = rest; *p; p++)
        if (BytesDiffer(p, "-info", 5) == 0) return 1;
    return 0;
}

// Bit 5 cleared in every byte of the word, up to the first blank or the
// terminator: letters become capitals, other bytes change the same way.
static void UpperCaseWord(char* word) {
    for (char* p = word; *p && *p != ' '; p++) *p = static_cast<char>(*p & ~0x20);
}

static void TakeFolder(const char* from) {
    char closing = 0;
    if (*from == '"') {
        closing = '"';
        from++;
    }
    uint32 length = 0;
    while (from[length] && from[length] != closing && length < FolderLimit) {
        State.TargetFolder[length] = from[length];
        length++;
    }
    State.TargetFolder[length] = 0;
}

// Only the first "-" or "/" of the line starts a switch; nothing behind it is
// searched for a second one.
void ParseCommandLine(char* rest) {
    char* p = rest;
    while (*p && *p != '-' && *p != '/') p++;
    if (*p == 0) return;
    char* word = p + 1;
    if (TextLength(word) < ShortestKeyword) return;
    UpperCaseWord(word);
    if (BytesDiffer(word, MessageText(MsgNoAutoKeyword), 6) == 0) {
        State.AutoMode = 0;
        return;
    }
    if (BytesDiffer(word, MessageText(MsgAutoKeyword), 4) != 0) return;
    State.AutoMode = 1;
    const char* folder = word + 4;
    while (*folder == ' ') folder++;
    if (*folder == 0) return;
    TakeFolder(folder);
}
