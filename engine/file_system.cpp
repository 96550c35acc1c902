// The small Win32 file-system helpers shared by the engine and the user
// interface: looking up and making folders, the current folder, the time
// stamp of an output file, the drive test and the cursor.
#include "engine/win32.h"
#include "output_files.h"

int LookUpPath(const char* path, uint32* attributes) {
    // A path that ends in a backslash or holds a wildcard names no entry,
    // whatever the search would match with it.
    if (NamesNoEntry(path)) return 1;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return 1;
    FindClose(search);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && attributes)
        *attributes = FILE_ATTRIBUTE_DIRECTORY;
    return 0;
}

char* GetCurrentFolder(char* buffer, uint32 size) {
    GetCurrentDirectoryA(size, buffer);
    return buffer;
}

int MakeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) ? 0 : 1;
}

// A date that names no real day, or one the system refuses, leaves the file
// with the time of its creation: no time is set from a value never filled.
int SetFileStamp(FileHandle file, uint16 dosDate, uint16 dosTime) {
    if (!DosDateIsValid(dosDate)) return 1;
    FILETIME local;
    FILETIME universal;
    if (!DosDateTimeToFileTime(dosDate, dosTime, &local)) return 1;
    if (!LocalFileTimeToFileTime(&local, &universal)) return 1;
    SetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &universal, &universal,
                &universal);
    return 1;
}

OpaqueHandle SetCursorShape(OpaqueHandle cursor) {
    return SetCursor(static_cast<HCURSOR>(cursor));
}

bool32 IsValidDrive(const char* path) {
    char root[4] = {path[0], ':', '\\', 0};
    return GetDriveTypeA(root) >= DRIVE_REMOVABLE;
}
