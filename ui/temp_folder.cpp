// The default temporary folder: TMP, else TEMP, else the TEMP subfolder of
// the Windows folder, which is made when missing. The main dialog calls
// ChooseTempFolder while it initialises with no folder given; the Unzip
// command refuses a folder for which HasUnsupportedChars is true. Nothing
// here reports a failure: each one passes on to the next source.
#include "engine/win32.h"
#include "temp_folder.h"
#include "engine/message_table.h"
#include "engine/output_files.h"

static const uint32 CandidateSize = 264;
static const uint32 VariableSize = 261;       // 260 characters and the terminator
static const uint32 WindowsFolderSize = 250;  // with "\TEMP" it stays within 254

// In a double-byte code page the trail byte of a character may be 0x2F or
// 0x5C; the path rules, which step byte by byte, would take it for a
// separator, so such a folder is refused as a whole.
bool32 HasUnsupportedChars(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p;) {
        const char* next = CharNextA(p);
        if (next - p > 1 && (IsPathSeparator(p[0]) || IsPathSeparator(p[1]))) return 1;
        p = next;
    }
    return 0;
}

uint32 ReadEnvironmentVariable(const char* name, char* buffer, uint32 size) {
    return GetEnvironmentVariableA(name, buffer, size);
}

// A result of the buffer's size or more is the size a longer value needs;
// the buffer then holds nothing usable.
bool32 FolderFromEnvironment(const char* name, char* buffer) {
    uint32 length = ReadEnvironmentVariable(name, buffer, VariableSize);
    if (length == 0 || length >= VariableSize) return 0;
    return buffer[0] && !HasUnsupportedChars(buffer);
}

bool32 EnsureTempSubfolder(char* path) {
    AppendSeparator(path);
    lstrcatA(path, MessageText(MsgTempFolderName));
    uint32 attributes = 0;
    if (LookUpPath(path, &attributes) != 0) return MakeFolder(path) == 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The test comes after the subfolder was made: a refused Windows folder may
// still have gained its TEMP subfolder.
bool32 WindowsTempFolder(char* buffer) {
    uint32 length = GetWindowsDirectoryA(buffer, WindowsFolderSize);
    if (length == 0 || length >= WindowsFolderSize) return 0;
    if (!EnsureTempSubfolder(buffer)) return 0;
    return !HasUnsupportedChars(buffer);
}

bool32 ChooseTempFolder(char* destination) {
    char candidate[CandidateSize];
    if (!FolderFromEnvironment("TMP", candidate) && !FolderFromEnvironment("TEMP", candidate) &&
        !WindowsTempFolder(candidate))
        return 0;
    TrimTrailingSeparator(candidate);
    lstrcpyA(destination, candidate);
    return 1;
}
