// Help and the hand-off to the archiver application. The main dialog calls
// ShowHelp for "&Help" and OpenInArchiver for "Run &Tolvane", and ends
// itself when the archiver has started. Every box here is owned by the main
// dialog and carries the product title and an OK button alone.
#include "engine/win32.h"
#include "help_handoff.h"
#include "archiver_command.h"
#include "engine/bounded_format.h"
#include "engine/byte_helpers.h"
#include "engine/fatal_messages.h"
#include "engine/header_block.h"
#include "engine/message_table.h"
#include "engine/output_files.h"
#include "engine/state.h"

static const uint32 HelpTextSize = 500;
static const char ArchiverKey[] = "tolvane\\shell\\open\\command";
// WinExec's results up to 31 are errors.
static const uint32 LastExecError = 31;

static int ShowBox(const char* text) {
    return ShowTitledBox(State.MainWindow, text, MB_OK);
}

// A file name too long for the buffer cuts the text short.
int ShowHelp() {
    char text[HelpTextSize];
    FormatText(text, sizeof text, MessageText(MsgHelp), FileNamePart(State.OwnPath));
    return ShowBox(text);
}

uint32 RunCommand(const char* commandLine) {
    return WinExec(commandLine, SW_SHOWNORMAL);
}

// The registered open command, read into a zero-filled buffer so that it
// ends in a terminator whatever the registry stored.
static bool32 ReadArchiverCommand(char* command) {
    FillBytes(command, 0, ArchiverCommandSize);
    LONG size = RegisteredCommandLimit + 1;
    return RegQueryValueA(HKEY_CLASSES_ROOT, ArchiverKey, command, &size) == ERROR_SUCCESS;
}

bool32 OpenInArchiver() {
    char command[ArchiverCommandSize];
    bool32 zipName = (HeaderBlock.SfxFlags & SfxDiskSet) && !(HeaderBlock.SfxFlags & SfxExeSegments);
    if (GetKeyState(VK_SHIFT) < 0 || !ReadArchiverCommand(command) ||
        !FormArchiverCommand(command, State.OwnPath, zipName)) {
        ShowBox(MessageText(MsgNoArchiver));
        return 0;
    }
    return RunCommand(command) > LastExecError;
}
