// The status line and the message pump of an extraction run. The run goes on
// inside the Unzip command, so the dialog manager's loop stands still: the
// engine calls PumpMessages after every output write to dispatch timer and
// paint messages, keep the wait cursor up, and turn the user's clicks and
// keys on the main dialog into the abort question.
#include "engine/win32.h"
#include "engine/bounded_format.h"
#include "engine/fatal_messages.h"
#include "engine/message_table.h"
#include "engine/output_files.h"
#include "engine/state.h"
#include "main_dialog.h"
#include "status_pump.h"

static const uint32 StatusTextSize = 292;

int FormatUnzippingText(char* buffer, uint32 size) {
    return FormatText(buffer, size, MessageText(MsgUnzipping), FileNamePart(State.OutputPath));
}

void ShowUnzippingStatus() {
    char text[StatusTextSize];
    FormatUnzippingText(text, sizeof text);
    if (State.MeterVisible) return;
    HWND dialog = static_cast<HWND>(State.MainWindow);
    SetDlgItemTextA(dialog, ItemStatusLine, text);
    InvalidateRect(GetDlgItem(dialog, ItemStatusLine), nullptr, FALSE);
}

static bool IsCursorMessage(UINT message) {
    return message == WM_SETCURSOR || message == WM_NCMOUSEMOVE || message == WM_MOUSEMOVE;
}

static bool IsAbortCandidate(UINT message) {
    switch (message) {
    case WM_VKEYTOITEM:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return true;
    }
    return false;
}

// A click or key aimed at the main dialog, one of its controls or a window it
// owns asks whether to abort; anything else of that kind is dropped.
static bool AimsAtMainWindow(HWND window) {
    HWND dialog = static_cast<HWND>(State.MainWindow);
    return window && (window == dialog || GetParent(window) == dialog);
}

bool32 PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsCursorMessage(message.message)) {
            SetCursorShape(State.WaitCursor);
            continue;
        }
        if (!IsAbortCandidate(message.message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        // A WM_CHAR of a key being pressed (transition bit clear) is dropped.
        if (message.message == WM_CHAR && !(message.lParam & 0x80000000)) continue;
        if (!AimsAtMainWindow(message.hwnd)) continue;
        int answer = ShowTitledBox(State.MainWindow, MessageText(MsgAbortQuestion),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        return answer == IDYES;
    }
    return false;
}
