// Fatal messages and the two helpers of the disk prompts. Every box here is
// titled with the product title and owned by the main dialog once it exists;
// every fatal one ends in the ErrorEscape with code 2, which lands in the
// main function or in the extraction run, whichever armed it last.
#include "engine/win32.h"
#include "fatal_messages.h"
#include "bounded_format.h"
#include "byte_helpers.h"
#include "error_escape.h"
#include "message_table.h"
#include "state.h"
#include "ui/status_pump.h"


static HWND Owner() {
    return static_cast<HWND>(State.MainWindow);
}

int ShowTitledBox(OpaqueHandle owner, const char* text, uint32 style) {
    return MessageBoxA(static_cast<HWND>(owner), text, ProductTitle, style);
}

// A box that cannot be shown counts as shown.
void FatalMessage(const char* text) {
    ShowTitledBox(Owner(), text, MB_ICONSTOP);
    TakeErrorEscape(2);
}

// A literal, not a table entry: it is the one text that a failure can show
// before the message table is loaded.
void ReportHeaderCorrupt() {
    FatalMessage(ProductTitleText " header corrupt.  Possible cause:  bad disk or file transfer error");
}

// Message 36 with the program's own path, then " <code>": with a path of 260
// characters the text stays well inside MessageBuffer, and the bounded
// formatter cuts anything longer.
void ReportReadError(int code) {
    char* buffer = FormatMessageEntry(MsgReadError, State.OwnPath);
    uint32 length = TextLength(buffer);
    FormatText(buffer + length, MessageBufferSize - length, " <%d>", code);
    FatalMessage(buffer);
}

// Behind every write of output data: a short write is fatal; otherwise the
// messages waiting for the main dialog are handled, and Yes to the abort
// question ends the run.
void CheckWrite(int written) {
    if (written != static_cast<int>(State.OutputFill)) {
        FatalMessage(FormatMessageEntry(MsgWriteError, State.OutputPath));
    }
    if (PumpMessages()) TakeErrorEscape(2);
}

// A box that cannot be shown (result 0) counts as Cancel.
bool32 AskOkCancel(const char* text, bool32 exclamation) {
    UINT style = exclamation ? MB_OKCANCEL | MB_ICONEXCLAMATION : MB_OKCANCEL;
    return ShowTitledBox(Owner(), text, style) == IDOK;
}

void AbortExtraction() {
    TakeErrorEscape(2);
}
