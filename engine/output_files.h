// Output files, folders and paths: the small file-system helpers shared by
// the engine and the user interface, and the member steps.
#pragma once
#include "types.h"

// Pure path rules.
bool32 IsPathSeparator(char c);  // a slash or a backslash
bool32 EndsInSeparator(const char* path);  // a folder entry's name
char* FileNamePart(char* path);
void TrimTrailingSeparator(char* path);
void AppendSeparator(char* path);

const uint32 MaxJoinedPath = 263;   // characters of MemberName behind a join
const uint32 JoinBufferSize = 520;  // working buffer of a join: 260 + 1 + 200 fit
// Puts folder and a separator in front of memberName (one leading separator
// of the name dropped) and turns slashes into backslashes; 0 when the join
// would exceed MaxJoinedPath, memberName then untouched.
bool32 JoinTargetFolder(char* memberName, const char* folder);
// The path whose folders MakeFolders walks, formed in work (size bytes): a
// folder entry's name behind folder and a separator, a file entry's joined
// name alone. 0 when it would not fit; nothing is written past size bytes.
bool32 FormFolderWalkPath(char* work, uint32 size, const char* name, const char* folder);
// True when a member name cannot stand below the target folder: it is empty
// once its leading separators are dropped, or a step between separators is
// ".." or a device name.
bool32 IsUnsafeName(const char* name);
// True when a search could only match something else: the path ends in a
// backslash, or holds a wildcard (* or ?).
bool32 NamesNoEntry(const char* path);
// Index at which MakeFolders' walk starts: behind the share of a UNC path,
// behind one leading separator, else 0.
uint32 FolderWalkStart(const char* path);
// Two characters, the second a colon.
bool32 IsBareDrive(const char* path);

// MS-DOS dates and times: each field brought into its range; and whether a
// date names a day that exists.
uint16 ClampDosDate(uint16 date);
uint16 ClampDosTime(uint16 time);
bool32 DosDateIsValid(uint16 date);

// BytesWritten x 100 / TotalUncompressedSize, rounded down, low 16 bits;
// 0 when the total is 0.
uint16 MeterPercentage(uint32 bytesWritten, uint32 total);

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
