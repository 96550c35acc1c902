// The steps by which a member becomes a file below the target folder:
// the join with the target folder, the folders on the way, the overwrite
// question, the output file and its time stamp. ProcessLocalHeader calls the
// first three for each member, ExtractMember the last two.
#include "engine/win32.h"
#include "bounded_format.h"
#include "byte_helpers.h"
#include "error_escape.h"
#include "fatal_messages.h"
#include "header_block.h"
#include "message_table.h"
#include "output_files.h"
#include "state.h"
#include "ui/main_dialog.h"
#include "ui/meter.h"

static const uint32 QuestionSize = 320;

[[noreturn]] static void FatalWithPath(int index, const char* path) {
    FatalMessage(FormatMessageEntry(index, path));
}

int PrefixTargetFolder() {
    if (!JoinTargetFolder(State.MemberName, State.TargetFolder))
        FatalMessage(MessageText(MsgNameTooLong));
    return 1;
}

int MakeFolders() {
    char work[JoinBufferSize];
    if (!FormFolderWalkPath(work, sizeof work, State.MemberName, State.TargetFolder))
        FatalMessage(MessageText(MsgNameTooLong));
    if (work[0] && work[1] == ':' && !IsValidDrive(work)) {
        work[1] = 0;
        FatalWithPath(MsgInvalidDrive, work);
    }
    uint32 position = FolderWalkStart(work);
    uint32 end = static_cast<uint32>(FileNamePart(work) - work);
    // Every folder on the way, from the outermost in; an entry of that name
    // that exists, a file included, counts as present.
    while (position < end) {
        uint32 cut = position;
        while (!IsPathSeparator(work[cut])) cut++;
        work[cut] = 0;
        if (LookUpPath(work, nullptr) != 0 && !IsBareDrive(work)) {
            if (MakeFolder(work) != 0) FatalWithPath(MsgCouldNotCreateFolder, work);
        }
        work[cut] = '\\';
        position = cut + 1;
    }
    return 1;
}

int ConfirmOverwrite() {
    if (State.OverwriteWithoutPrompt) return 1;
    if (LookUpPath(State.MemberName, nullptr) != 0) return 1;
    HWND dialog = static_cast<HWND>(State.MainWindow);
    if (State.MeterVisible) {
        // The meter shows the progress so far and, from OutputPath, the name
        // of the member in question.
        SendDlgItemMessageA(dialog, ItemMeter, MeterSetPosition,
                            MeterPercentage(State.BytesWritten, HeaderBlock.TotalUncompressedSize), 0);
        InvalidateRect(GetDlgItem(dialog, ItemMeter), nullptr, FALSE);
        UpdateWindow(dialog);
    }
    lstrcpyA(State.OutputPath, State.MemberName);
    char question[QuestionSize];
    FormatText(question, sizeof question, MessageText(MsgOverwrite), State.OutputPath);
    int answer = ShowTitledBox(dialog, question, MB_YESNOCANCEL);
    if (answer == IDCANCEL) TakeErrorEscape(1);
    return answer == IDYES ? 1 : 0;
}

void CreateOutputFile() {
    lstrcpyA(State.OutputPath, State.MemberName);
    HFILE file = _lcreat(State.OutputPath, 0);
    if (file == HFILE_ERROR) FatalWithPath(MsgCannotCreate, State.OutputPath);
    State.OutputHandle = file;
}

void SetOutputFileTime() {
    SetFileStamp(State.OutputHandle, ClampDosDate(State.LocalFileHeader.DosDate),
                 ClampDosTime(State.LocalFileHeader.DosTime));
}
