// The Unzip command: reads the folder and the overwrite setting from the
// dialog, refuses an empty or unusable folder, asks for the password when
// one is needed, prepares the progress display, runs ExtractAll and reports.
// A run that fails or is cancelled ends the dialog, and with it the program.
//
// The progress display is the status line or the meter in the same place.
// For a small archive a timer delays the meter: when, half a second into
// the run, less than a third of the total has been written, the meter
// replaces the status line; a run that ends sooner never shows it.
#include "engine/win32.h"
#include "unzip_command.h"
#include "engine/bounded_format.h"
#include "engine/extraction.h"
#include "engine/fatal_messages.h"
#include "engine/header_block.h"
#include "engine/message_table.h"
#include "engine/state.h"
#include "main_dialog.h"
#include "meter.h"
#include "password_dialog.h"
#include "temp_folder.h"

static const uint32 ResultTextSize = 300;
static const int32 MeterDelayLimit = 0x80000;  // end records below 512 KiB
static const char UnsupportedFolderText[] =
    "The selected folder contains unsupported\ncharacters, please choose a different folder.";

// Close becomes the default button for good.
static void MakeCloseDefault(HWND dialog) {
    SendMessageA(dialog, DM_SETDEFID, ItemClose, 0);
    SendDlgItemMessageA(dialog, ItemUnzip, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, ItemClose, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

static void ShowMeterNow(HWND dialog) {
    HWND status = GetDlgItem(dialog, ItemStatusLine);
    if (status) ShowWindow(status, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ItemMeter), SW_SHOW);
    State.MeterVisible = 1;
}

static bool MeterDelayWanted() {
    return static_cast<int32>(HeaderBlock.EndRecordOffset) < MeterDelayLimit &&
           !(HeaderBlock.SfxFlags & SfxDiskSet);
}

static void PrepareMeter(HWND dialog) {
    State.MeterVisible = 0;
    HWND meter = GetDlgItem(dialog, ItemMeter);
    if (!meter) return;
    SendMessageA(meter, MeterSetPosition, 0, 0);
    SendMessageA(meter, MeterSetRange, 100, 0);
    State.MeterTimer = 0;
    if (MeterDelayWanted())
        State.MeterTimer = static_cast<uint32>(SetTimer(dialog, MeterTimerId, MeterTimerPeriod, nullptr));
    if (State.MeterTimer == 0) ShowMeterNow(dialog);
}

static void RepaintDialog(HWND dialog) {
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
}

// A shown meter is painted full before it is hidden.
static void EndProgressDisplay(HWND dialog) {
    if (State.MeterTimer) {
        KillTimer(dialog, MeterTimerId);
        State.MeterTimer = 0;
    }
    SendDlgItemMessageA(dialog, ItemMeter, MeterSetPosition, 100, 0);
    RepaintDialog(dialog);
    HWND meter = GetDlgItem(dialog, ItemMeter);
    if (meter && State.MeterVisible) ShowWindow(meter, SW_HIDE);
    RepaintDialog(dialog);
    SetDlgItemTextA(dialog, ItemStatusLine, "");
}

static void ReportRun(HWND dialog, int result) {
    if (result != 0) {
        SetDlgItemTextA(dialog, ItemStatusLine, MessageText(MsgUnzipAborted));
        EndDialog(dialog, 1);
        return;
    }
    char text[ResultTextSize];
    FormatText(text, sizeof text, MessageText(MsgFilesUnzipped), State.FilesExtracted);
    SetDlgItemTextA(dialog, ItemStatusLine, text);
    if (State.AutoMode)
        PostMessageA(dialog, WM_COMMAND, ItemClose, 0);
    else
        ShowTitledBox(dialog, text, MB_OK);
}

INT_PTR UnzipCommand(HWND dialog) {
    MakeCloseDefault(dialog);
    HWND unzip = GetDlgItem(dialog, ItemUnzip);
    EnableWindow(unzip, FALSE);
    State.OverwriteWithoutPrompt = SendDlgItemMessageA(dialog, ItemOverwrite, BM_GETCHECK, 0, 0) == BST_CHECKED;
    GetDlgItemTextA(dialog, ItemFolder, State.TargetFolder, sizeof State.TargetFolder);
    const char* refusal = State.TargetFolder[0] == 0                 ? MessageText(MsgNoFolder)
                          : HasUnsupportedChars(State.TargetFolder) ? UnsupportedFolderText
                                                                    : nullptr;
    if (refusal) {
        ShowTitledBox(dialog, refusal, MB_ICONSTOP);
        EnableWindow(unzip, TRUE);
        return FALSE;
    }
    SetDlgItemTextA(dialog, ItemStatusLine, "");
    if (!AskPassword(dialog)) {
        EnableWindow(unzip, TRUE);
        return TRUE;
    }
    PrepareMeter(dialog);
    State.BytesWritten = 0;
    State.BytesAtLastMeterUpdate = 0;
    State.FilesExtracted = 0;
    int result = ExtractAll();
    EndProgressDisplay(dialog);
    ReportRun(dialog, result);
    EnableWindow(unzip, TRUE);
    return FALSE;
}

// Acts at most once per run: at the first tick that finds no box of the
// dialog open, it shows the meter or gives up for the rest of the run.
void MeterTimerTick(HWND dialog, WPARAM id) {
    if (id != MeterTimerId) return;
    if (GetLastActivePopup(dialog) != dialog) return;
    if (State.MeterTimer) KillTimer(dialog, MeterTimerId);
    State.MeterTimer = 0;
    HWND meter = GetDlgItem(dialog, ItemMeter);
    if (!meter || !State.Extracting) return;
    if (State.BytesWritten >= HeaderBlock.TotalUncompressedSize / 3) return;
    ShowMeterNow(dialog);
    InvalidateRect(meter, nullptr, FALSE);
}
