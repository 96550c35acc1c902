// The main dialog: its procedure, its start-up sequence and its commands.
// The main function runs it modally from the template in the message table;
// its modal loop is the program's main loop, and the Unzip command runs an
// extraction inside it (unzip_command.cpp).
#include "engine/win32.h"
#include <shlobj.h>
#include "engine/bounded_format.h"
#include "engine/byte_helpers.h"
#include "engine/fatal_messages.h"
#include "engine/global_blocks.h"
#include "engine/header_block.h"
#include "engine/message_table.h"
#include "engine/output_files.h"
#include "engine/state.h"
#include "help_handoff.h"
#include "main_dialog.h"
#include "temp_folder.h"
#include "unzip_command.h"

static const uint32 CaptionSize = 300;     // info line and caption
static const uint32 LongTextSize = 512;    // About text and the browser's display name
static const uint32 InfoNameLimit = 24;    // longer names give "this self-extractor file"
static const uint32 FolderFieldLimit = 260;

typedef LPITEMIDLIST(WINAPI* BrowseForFolderCall)(LPBROWSEINFOA);
typedef HRESULT(WINAPI* GetMallocCall)(IMalloc**);
typedef BOOL(WINAPI* PathFromIdListCall)(LPCITEMIDLIST, LPSTR);

void SetDialogFont(HWND window) {
    if (window && State.UseDialogFont && State.DialogFont)
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(State.DialogFont), TRUE);
}

// Only the info line and the status line take the dialog font.
static void OnSetFont(HWND dialog) {
    SetDialogFont(GetDlgItem(dialog, ItemInfoLine));
    SetDialogFont(GetDlgItem(dialog, ItemStatusLine));
}

// The start of both dialogs: the dialog font on the dialog itself when the
// code page wants it, and the dialog centred on the screen.
void StartDialog(HWND dialog) {
    SetDialogFont(dialog);
    RECT frame;
    GetWindowRect(dialog, &frame);
    int x = (GetSystemMetrics(SM_CXSCREEN) + frame.left - frame.right) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) + frame.top - frame.bottom) / 2;
    SetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The template's place in its inflated block is not aligned; the copy is, as
// the dialog manager requires. Without the copy no dialog is shown.
INT_PTR RunTemplateDialog(const void* source, uint32 size, HWND owner, DLGPROC procedure) {
    char* copy = LockedGlobalBlock(size);
    if (!copy) return 0;
    CopyBytes(copy, source, size);
    INT_PTR result = DialogBoxIndirectParamA(static_cast<HINSTANCE>(State.Instance),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(copy), owner, procedure, 0);
    FreeLockedGlobalBlock(copy);
    return result;
}

static bool ShellBrowserPresent() {
    const ShellLibraryRecord& shell = State.ShellLibrary;
    return shell.BrowseForFolder && shell.GetMalloc && shell.GetPathFromIDList &&
           State.BrowseAvailable;
}

static void SetInfoLineAndCaption(HWND dialog) {
    char* name = FileNamePart(State.OwnPath);
    const char* shown = lstrlenA(name) > static_cast<int>(InfoNameLimit) ? MessageText(MsgThisFile) : name;
    char text[CaptionSize];
    FormatText(text, sizeof text, MessageText(MsgInfoLine), shown);
    SetDlgItemTextA(dialog, ItemInfoLine, text);
    FormatText(text, sizeof text, "%s - %s", ProductTitle, name);
    SetWindowTextA(dialog, text);
    if (HeaderBlock.SfxFlags & SfxDialogCaption)
        SetWindowTextA(dialog, State.Title && State.Title[0] ? State.Title : MessageText(MsgSetup));
}

// No folder given: a temporary folder is proposed, and when none serves the
// field starts empty. "." is the program's own folder, made current by main.
static void PresetFolder(HWND dialog) {
    if (State.TargetFolder[0] == 0)
        ChooseTempFolder(State.TargetFolder);
    else if (lstrcmpiA(State.TargetFolder, ".") == 0)
        GetCurrentFolder(State.TargetFolder, sizeof State.TargetFolder);
    SetDlgItemTextA(dialog, ItemFolder, State.TargetFolder);
}

static INT_PTR OnInitDialog(HWND dialog) {
    StartDialog(dialog);
    if (!ShellBrowserPresent()) DestroyWindow(GetDlgItem(dialog, ItemBrowse));
    SendDlgItemMessageA(dialog, ItemOverwrite, BM_SETCHECK, State.OverwriteWithoutPrompt ? 1 : 0, 0);
    HWND meter = GetDlgItem(dialog, ItemMeter);
    if (meter) ShowWindow(meter, SW_HIDE);
    State.Extracting = 0;
    SetInfoLineAndCaption(dialog);
    SendDlgItemMessageA(dialog, ItemFolder, EM_LIMITTEXT, FolderFieldLimit, 0);
    PresetFolder(dialog);
    State.MainWindow = dialog;
    ShowWindow(GetDlgItem(dialog, ItemSpareCheck), SW_HIDE);
    SetDlgItemTextA(dialog, ItemStatusLine, "");
    if (State.AutoMode) PostMessageA(dialog, WM_COMMAND, ItemUnzip, 0);
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    return TRUE;
}

static void ShowAbout(HWND dialog) {
    char text[LongTextSize];
    FormatText(text, sizeof text, MessageText(MsgCredits));
    ShowTitledBox(dialog, text, MB_OK);
}

// The shell's folder browser; a pick that is a file-system folder replaces
// the folder field's text, anything else leaves it alone.
static void BrowseForFolder(HWND dialog) {
    const ShellLibraryRecord& shell = State.ShellLibrary;
    IMalloc* allocator = nullptr;
    if (reinterpret_cast<GetMallocCall>(shell.GetMalloc)(&allocator) != 0) return;
    char displayName[LongTextSize];
    BROWSEINFOA browse;
    browse.hwndOwner = dialog;
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = MessageText(MsgBrowseTitle);
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    browse.lpfn = nullptr;
    browse.lParam = 0;
    browse.iImage = 0;
    LPITEMIDLIST picked = reinterpret_cast<BrowseForFolderCall>(shell.BrowseForFolder)(&browse);
    if (picked) {
        if (reinterpret_cast<PathFromIdListCall>(shell.GetPathFromIDList)(picked, State.TargetFolder))
            SetDlgItemTextA(dialog, ItemFolder, State.TargetFolder);
        allocator->Free(picked);
    }
    allocator->Release();
}

static INT_PTR OnCommand(HWND dialog, WPARAM command) {
    switch (command) {
    case ItemUnzip:
        return UnzipCommand(dialog);
    case ItemClose:
        EndDialog(dialog, 1);
        return TRUE;
    case ItemHelp:
        ShowHelp();
        return FALSE;
    case ItemAbout:
        ShowAbout(dialog);
        return FALSE;
    case ItemRun:
        if (OpenInArchiver()) EndDialog(dialog, 1);
        return FALSE;
    case ItemBrowse:
        BrowseForFolder(dialog);
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
        OnSetFont(dialog);
        return FALSE;
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_TIMER:
        MeterTimerTick(dialog, wParam);
        return FALSE;
    }
    return FALSE;
}
