// The MessageTable: 52 texts and the main dialog template (entry 52), inflated
// once at start-up. MessageText returns an entry by index.
#pragma once
#include "types.h"

void LoadMessageTable();
char* MessageText(int index);
// Entry index formatted with the arguments into the MessageBuffer, which it
// returns.
char* FormatMessageEntry(int index, ...);

// Indices of the entries that the program shows.
enum MessageIndex {
    MsgIncomplete = 0,
    MsgInsertDisk = 1,
    MsgInsertLastDisk = 2,
    MsgDiskLabel = 4,
    MsgNoPassword = 5,
    MsgWrongPassword = 6,
    MsgNoAutoKeyword = 7,
    MsgSetup = 8,
    MsgAutoKeyword = 9,
    MsgNeedsWin32 = 10,
    MsgAbortQuestion = 11,
    MsgUnzipAborted = 13,
    MsgOverwrite = 16,
    MsgNoFolder = 17,
    MsgFilesUnzipped = 21,
    MsgInfoLine = 22,
    MsgNoArchiver = 27,
    MsgCannotCreate = 28,
    MsgUnsupportedMethod = 29,
    MsgBadCrc = 30,
    MsgInvalidHeader = 31,
    MsgCouldNotCreateFolder = 32,
    MsgUnzipping = 34,
    MsgWriteError = 35,
    MsgReadError = 36,
    MsgIoError = 37,
    MsgHelp = 38,
    MsgDamaged = 39,
    MsgUnsafeName = 40,
    MsgCredits = 43,
    MsgInvalidDrive = 45,
    MsgBrowseTitle = 48,
    MsgTempFolderName = 49,
    MsgNameTooLong = 50,
    MsgThisFile = 51,
    MsgMainDialog = 52,
};
