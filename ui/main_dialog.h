// The main dialog, its template's item numbers and its procedure.
#pragma once
#include "engine/win32.h"

enum MainDialogItem {
    ItemUnzip = 1,
    ItemClose = 2,
    ItemInfoLine = 101,
    ItemOverwrite = 102,
    ItemSpareText = 103,
    ItemHelp = 104,
    ItemFolderLabel = 105,
    ItemFolder = 106,
    ItemStatusLine = 109,
    ItemSpareCheck = 111,
    ItemAbout = 112,
    ItemRun = 113,
    ItemBrowse = 115,
    ItemMeter = 201,
};

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shared by both dialogs: the dialog font and the centring of a dialog that
// initialises; and a template of size bytes copied into a zero-filled global
// block and run modally, with the dialog's result (0 when no block is had).
// The dialog font on a window (none: nothing) when the code page wants it.
void SetDialogFont(HWND window);
void StartDialog(HWND dialog);
INT_PTR RunTemplateDialog(const void* source, uint32 size, HWND owner, DLGPROC procedure);
