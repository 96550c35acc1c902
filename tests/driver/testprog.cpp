// A small Win32 GUI program that proves the test bench: a question box, then
// a dialog with an edit field, a check box and buttons, then a box that
// echoes what was typed; its exit code tells which way it went. Started by
// tests/e2e/test_bench.py through the UI driver.
//
// Command line words:
//   exit=N       end with N instead of the code below
//   crash        write through a null pointer at once
//   volume=X:\   show the volume label of X:\ in two boxes one after the other
//   report       show one box with GetVersion, the ANSI code page, the current
//                folder, TMP, the drive type of A: to Z: (one digit each) and
//                the command line, so that tests can check the bench's settings
// Exit codes: 20 = No at the question, 30 = Cancel in the dialog,
// 10 + check box state = Accept.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char Caption[] = "Testprog";
const int NameLabelId = 100, NameEditId = 101, RememberId = 102, HiddenId = 103, EventId = 104;

// The dialog template is written into this block at run time; items start on
// DWORD boundaries as DLGTEMPLATE requires.
alignas(4) WORD TemplateWords[1024];
int TemplateLength;  // in WORDs

void PutWord(WORD w) { TemplateWords[TemplateLength++] = w; }
void PutDword(DWORD d) { PutWord(LOWORD(d)); PutWord(HIWORD(d)); }
void PutText(const char* text)
{
    do PutWord((WORD)(unsigned char)*text); while (*text++);
}
void AlignDword() { if (TemplateLength & 1) PutWord(0); }

void PutItem(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char* text)
{
    AlignDword();
    PutDword(style | WS_CHILD);
    PutDword(0);
    PutWord(x); PutWord(y); PutWord(cx); PutWord(cy);
    PutWord(id);
    PutWord(0xFFFF); PutWord(atom);
    PutText(text);
    PutWord(0);
}

DLGTEMPLATE* BuildDialog()
{
    const WORD Button = 0x80, Edit = 0x81, Static = 0x82;
    TemplateLength = 0;
    PutDword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    PutDword(0);
    PutWord(7);  // items
    PutWord(0); PutWord(0); PutWord(200); PutWord(90);
    PutWord(0); PutWord(0);  // no menu, standard class
    PutText("Testprog dialog");
    PutWord(8);
    PutText("MS Shell Dlg");
    PutItem(WS_VISIBLE | SS_LEFT, 7, 9, 30, 10, NameLabelId, Static, "&Name:");
    PutItem(WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 7, 150, 12, NameEditId, Edit, "initial text");
    PutItem(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 40, 25, 100, 10, RememberId, Button, "&Remember me");
    PutItem(WS_VISIBLE | SS_LEFT, 7, 42, 180, 10, EventId, Static, "");
    PutItem(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 68, 50, 14, IDOK, Button, "&Accept");
    PutItem(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 90, 68, 50, 14, IDCANCEL, Button, "&Cancel");
    PutItem(WS_TABSTOP | BS_PUSHBUTTON, 150, 68, 40, 14, HiddenId, Button, "&Hidden");
    return (DLGTEMPLATE*)TemplateWords;
}

void OnAccept(HWND dialog)
{
    char name[256], text[400];
    GetDlgItemTextA(dialog, NameEditId, name, sizeof name);
    int remember = IsDlgButtonChecked(dialog, RememberId) == BST_CHECKED;
    snprintf(text, sizeof text, "You typed: %s\nRemember: %d", name, remember);
    MessageBoxA(dialog, text, Caption, MB_OK | MB_ICONINFORMATION);
    EndDialog(dialog, 10 + remember);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char text[64];
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_LBUTTONDOWN:
        snprintf(text, sizeof text, "click %d,%d", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        SetDlgItemTextA(dialog, EventId, text);
        return TRUE;
    case WM_KEYDOWN:
        snprintf(text, sizeof text, "key %u", (unsigned)wParam);
        SetDlgItemTextA(dialog, EventId, text);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) OnAccept(dialog);
        else if (wParam == IDCANCEL) EndDialog(dialog, 30);
        return TRUE;
    }
    return FALSE;
}

void ShowVolume(const char* root)
{
    for (int round = 1; round <= 2; round++) {
        char label[MAX_PATH + 1] = "", text[400];
        if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            snprintf(label, sizeof label, "(error %lu)", GetLastError());
        snprintf(text, sizeof text, "Label %d: %s", round, label);
        MessageBoxA(nullptr, text, "Testprog volume", MB_OK);
    }
}

void ShowReport()
{
    char folder[MAX_PATH] = "", tmp[MAX_PATH] = "", types[27] = "", text[800];
    GetCurrentDirectoryA(sizeof folder, folder);
    if (!GetEnvironmentVariableA("TMP", tmp, sizeof tmp)) strcpy(tmp, "(unset)");
    for (int letter = 0; letter < 26; letter++) {
        char root[4] = {(char)('A' + letter), ':', '\\', 0};
        types[letter] = (char)('0' + GetDriveTypeA(root));
    }
    snprintf(text, sizeof text, "version=%08lX\nacp=%u\ncwd=%s\nTMP=%s\ndrives=%s\nline=%.300s",
             GetVersion(), GetACP(), folder, tmp, types, GetCommandLineA());
    MessageBoxA(nullptr, text, "Testprog report", MB_OK);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    const char* exitWord = strstr(commandLine, "exit=");
    const char* volumeWord = strstr(commandLine, "volume=");
    int code;
    if (strstr(commandLine, "crash")) {
        *(volatile int*)nullptr = 1;
        return 99;
    }
    if (strstr(commandLine, "report")) {
        ShowReport();
        code = 0;
    } else if (volumeWord) {
        char root[8] = "";
        strncpy(root, volumeWord + 7, 3);
        ShowVolume(root);
        code = 0;
    } else if (MessageBoxA(nullptr, "Hello from the bench.\nOpen the dialog?", Caption,
                           MB_YESNO | MB_ICONQUESTION) != IDYES) {
        code = 20;
    } else {
        code = (int)DialogBoxIndirectParamA(instance, BuildDialog(), nullptr, DialogProc, 0);
    }
    if (exitWord) code = atoi(exitWord + 5);
    return code;
}
