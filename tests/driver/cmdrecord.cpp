// A program that records how it was started: it writes its command line to
// a file beside itself (its own path with ".cmdline" behind it) and ends.
// The hand-off tests register it as the archiver and read what the
// self-extractor handed over. The file appears whole (written under another
// name, then renamed), so a test may wait for it.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char own[MAX_PATH + 16], part[MAX_PATH + 32], done[MAX_PATH + 32];
    DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    strcpy(done, own);
    strcat(done, ".cmdline");
    strcpy(part, done);
    strcat(part, ".part");
    HANDLE file = CreateFileA(part, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, line, (DWORD)strlen(line), &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(part, done, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
