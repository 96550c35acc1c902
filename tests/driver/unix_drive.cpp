// Re-defines a drive letter to a Unix folder while the program under test
// runs, the way Wine's configuration tool does: one request to Wine's mount
// manager. The volume label is cached while the wineserver runs, so this is
// how a test swaps the "disk" in a drive between two prompts. Called by the
// driver's "drive" step.
#include "driver.h"

namespace {

// CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)
const DWORD DefineUnixDriveIoctl = (0x6D << 16) | (3 << 14) | (32 << 2) | 0;

// The request record; the strings follow it, found by their offsets from
// the start of the record (0 = absent). Natural alignment, as the mount
// manager declares it.
struct UnixDriveRecord {
    ULONG size;                 // whole request: record and strings
    ULONG type;                 // GetDriveType value of the new drive
    ULONG fsType;               // file system kind; 0 lets Wine choose
    DWORD serial;               // volume serial; 0 lets Wine choose
    ULONGLONG unixDevice;       // Unix device number, 0 for none
    WCHAR letter;               // drive letter, lower case
    USHORT mountPointOffset;    // Unix folder, NUL-terminated
    USHORT deviceOffset;        // Unix device path, NUL-terminated
    USHORT labelOffset;         // not used here: the label is .windows-label
};

}  // namespace

DWORD DefineUnixDrive(char letter, const std::string& unixFolder, unsigned driveType)
{
    std::vector<char> request(sizeof(UnixDriveRecord) + unixFolder.size() + 1, 0);
    UnixDriveRecord* record = (UnixDriveRecord*)request.data();
    record->size = (ULONG)request.size();
    record->type = driveType;
    record->letter = (WCHAR)(letter | 0x20);
    record->mountPointOffset = (USHORT)sizeof(UnixDriveRecord);
    memcpy(request.data() + sizeof(UnixDriveRecord), unixFolder.c_str(), unixFolder.size() + 1);

    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (manager == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(manager, DefineUnixDriveIoctl, request.data(), (DWORD)request.size(),
                              nullptr, 0, &returned, nullptr);
    DWORD error = ok ? 0 : GetLastError();
    CloseHandle(manager);
    return error;
}
