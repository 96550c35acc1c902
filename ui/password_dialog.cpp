// The password question that the Unzip command asks before a run when the
// archive is protected: AskPassword inflates the built-in template, runs the
// modal dialog over the main dialog, and PasswordDialogProc leaves what the
// user typed in Password for the decryption of every encrypted member.
//
// The password is a secret: the dialog's text buffer is wiped on every way
// out of the OK handler, and a Password block is wiped before it is released.
#include "engine/win32.h"
#include "builtin_streams.h"
#include "engine/byte_helpers.h"
#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/global_blocks.h"
#include "engine/state.h"
#include "main_dialog.h"
#include "password_dialog.h"

// Both blocks of one question: the inflation block and the template block.
static const uint32 TemplateBlockSize = 600;
// GetDlgItemTextA limit, the terminator included: at most 254 characters.
static const uint32 TypedLimit = 255;
static const int ItemPasswordField = 402;

// Keeps every byte of the old password from lingering in freed memory.
static void ReleasePassword() {
    WipeBytes(State.Password, TextLength(State.Password));
    FreeLockedGlobalBlock(State.Password);
    State.Password = nullptr;
}

static char* StorePassword(const char* typed, uint32 length) {
    char* text = LockedGlobalBlock(length + 1);
    if (text) lstrcpyA(text, typed);
    return text;
}

// An empty field does nothing; a failed allocation leaves no password and
// the dialog open, so the user may press OK again or Cancel.
static void OnOk(HWND dialog) {
    char typed[TypedLimit];
    uint32 length = GetDlgItemTextA(dialog, ItemPasswordField, typed, TypedLimit);
    if (length) {
        if (State.Password) ReleasePassword();
        State.Password = StorePassword(typed, length);
        if (State.Password) EndDialog(dialog, 1);
    }
    WipeBytes(typed, sizeof typed);
}

// Only the field takes the dialog font; the prompt and the buttons keep the
// template's. The dialog manager sends this before the items exist too.
static void OnSetFont(HWND dialog) {
    SetDialogFont(GetDlgItem(dialog, ItemPasswordField));
}

// TRUE: the dialog manager puts the focus on the password field.
static INT_PTR OnInitDialog(HWND dialog) {
    StartDialog(dialog);
    return TRUE;
}

// Commands count only with notification code 0: the whole wParam is compared.
static INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
        OnSetFont(dialog);
        return 0;
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        if (wParam == IDOK) OnOk(dialog);
        else if (wParam == IDCANCEL) EndDialog(dialog, 0);
        return 0;
    }
    return 0;
}

bool32 AskPassword(OpaqueHandle owner) {
    if (!State.PasswordNeeded) return 1;
    uint8* inflated = static_cast<uint8*>(LocalAlloc(LPTR, TemplateBlockSize));
    if (!inflated) FatalMessage("no memory for resources");
    InflateToMemory(PasswordTemplateStream, PasswordTemplateStreamLength, inflated, TemplateBlockSize);
    // Only the low byte of the dialog's result counts, so a dialog that
    // cannot be created (-1) lets the run go on.
    INT_PTR answer = RunTemplateDialog(inflated, TemplateBlockSize, static_cast<HWND>(owner), PasswordDialogProc);
    bool32 result = static_cast<uint8>(answer) != 0;
    LocalFree(inflated);
    return result;
}
