// Output files, folders and paths: the small file-system helpers shared by
// the engine and the user interface, and the member steps.
#pragma once
#include "types.h"

// Pure path rules.
char* FileNamePart(char* path);
void TrimTrailingSeparator(char* path);
void AppendSeparator(char* path);

// Small file-system helpers (Win32).
int LookUpPath(const char* path, uint32* attributes);  // 0 found, 1 none
char* GetCurrentFolder(char* buffer, uint32 size);
int MakeFolder(const char* path);                       // 0 created
int SetFileStamp(FileHandle file, uint16 dosDate, uint16 dosTime);
OpaqueHandle SetCursorShape(OpaqueHandle cursor);
bool32 IsValidDrive(const char* path);

// The member steps.
int PrefixTargetFolder();
int MakeFolders();
int ConfirmOverwrite();
void CreateOutputFile();
void SetOutputFileTime();
