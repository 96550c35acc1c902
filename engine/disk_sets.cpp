// Disk sets: the program's own file opened as the archive, and the disks of
// a set brought in one by one by their "PKBACK#" volume labels, with the
// prompts that ask for them. The labels are read from the drive from which
// the program was started; each disk's segment is the program's own name
// with ".EXE" or ".ZIP".
#include "engine/win32.h"
#include "disk_sets.h"
#include "bounded_format.h"
#include "byte_helpers.h"
#include "disk_label.h"
#include "fatal_messages.h"
#include "message_table.h"
#include "state.h"

static const uint32 LabelSize = 32;

static void OpenArchiveFile(const char* path) {
    int handle = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    if (handle == HFILE_ERROR) ReportHeaderCorrupt();
    State.ArchiveHandle = handle;
}

void OpenArchive() {
    OpenArchiveFile(State.OwnPath);
}

// The system takes a root folder only with its backslash: the drive text
// ("A:") gets one here.
uint16 ReadDiskNumber(const char* drive) {
    char root[4] = {drive[0], drive[1], '\\', 0};
    char label[LabelSize + 1];
    FillBytes(label, 0, sizeof label);
    if (!GetVolumeInformationA(root, label, LabelSize, nullptr, nullptr, nullptr, nullptr, 0))
        return NoDiskNumber;
    return DiskNumberFromLabel(label);
}

// Message 4 until the drive holds a numbered label: Retry reads it again,
// Ignore takes the disk in the drive as the wanted one.
static uint16 AskForLabelledDisk(const char* drive, uint16 wanted) {
    uint16 number = ReadDiskNumber(drive);
    while (number == NoDiskNumber) {
        int answer = ShowTitledBox(State.MainWindow, FormatMessageEntry(MsgDiskLabel, wanted),
                                   MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
        if (answer == IDABORT) AbortExtraction();
        number = answer == IDIGNORE ? wanted : ReadDiskNumber(drive);
    }
    return number;
}

// Wanted 0 is the last disk of the set.
void SwitchDisk(uint16 wanted, bool32 exe) {
    if (State.ArchiveHandle) {
        _lclose(State.ArchiveHandle);
        State.ArchiveHandle = 0;
    }
    char drive[3] = {State.OwnPath[0], ':', 0};
    for (;;) {
        State.CurrentDisk = AskForLabelledDisk(drive, wanted);
        if (State.CurrentDisk == wanted) break;
        const char* prompt = wanted == 0 ? FormatMessageEntry(MsgInsertLastDisk, drive)
                                         : FormatMessageEntry(MsgInsertDisk, wanted, drive);
        if (!AskOkCancel(prompt, 0)) AbortExtraction();
    }
    char segment[261];
    if (!FormSegmentPath(segment, State.OwnPath, exe)) ReportHeaderCorrupt();
    OpenArchiveFile(segment);
}
