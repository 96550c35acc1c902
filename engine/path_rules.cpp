// Pure rules on 8-bit ANSI paths (a slash and a backslash both separate),
// on the member names that are refused, on MS-DOS dates and times, and on
// the meter's percentage. The walk, the output-file steps, the main dialog
// and the status line call them; they touch no process-wide state, so the
// native tests run them as they are.
#include "output_files.h"
#include "byte_helpers.h"

bool32 IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

bool32 EndsInSeparator(const char* path) {
    uint32 length = TextLength(path);
    return length && IsPathSeparator(path[length - 1]);
}

char* FileNamePart(char* path) {
    uint32 length = TextLength(path);
    // From the last character down to the second: a separator in the first
    // position does not count.
    for (uint32 i = length; i > 1; i--) {
        if (IsPathSeparator(path[i - 1])) return path + i;
    }
    return path;
}

void TrimTrailingSeparator(char* path) {
    uint32 length = TextLength(path);
    if (length <= 2 || path[length - 1] != '\\') return;
    // A drive root (C:\) and a doubled backslash stay whole.
    char before = path[length - 2];
    if (before == '\\' || before == ':') return;
    path[length - 1] = 0;
}

void AppendSeparator(char* path) {
    uint32 length = TextLength(path);
    if (length > 0 && IsPathSeparator(path[length - 1])) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

bool32 JoinTargetFolder(char* memberName, const char* folder) {
    if (folder[0]) {
        char work[JoinBufferSize];
        uint32 length = TextLength(folder);
        for (uint32 i = 0; i <= length; i++) work[i] = folder[i];
        AppendSeparator(work);
        length = TextLength(work);
        // One leading separator of the name is dropped, never more.
        const char* name = IsPathSeparator(memberName[0]) ? memberName + 1 : memberName;
        uint32 nameLength = TextLength(name);
        if (length + nameLength > MaxJoinedPath) return 0;
        for (uint32 i = 0; i <= nameLength; i++) work[length + i] = name[i];
        for (uint32 i = 0; i <= length + nameLength; i++) memberName[i] = work[i];
    }
    for (char* p = memberName; *p; p++) {
        if (*p == '/') *p = '\\';
    }
    return 1;
}

// A folder entry's name has not been joined yet: the folder goes in front
// here, nothing dropped and no slash changed.
bool32 FormFolderWalkPath(char* work, uint32 size, const char* name, const char* folder) {
    uint32 length = 0;
    if (EndsInSeparator(name)) {
        uint32 folderLength = TextLength(folder);
        if (folderLength >= size) return 0;
        CopyBytes(work, folder, folderLength);
        length = folderLength;
        if (length && !IsPathSeparator(work[length - 1])) work[length++] = '\\';
    }
    uint32 nameLength = TextLength(name);
    if (length + nameLength >= size) return 0;
    CopyBytes(work + length, name, nameLength + 1);
    return 1;
}

// Up to four bytes of text packed into a word, low byte first, ASCII
// letters as capitals: a device name is then compared as one number, and
// the names stay out of the program's data.
static uint32 PackCapitals(const char* text, uint32 count) {
    uint32 packed = 0;
    for (uint32 i = count; i-- > 0;) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        packed = packed << 8 | static_cast<uint8>(c);
    }
    return packed;
}

// The same packing of a name of three or four capitals, at compile time.
static constexpr uint32 PackedName(const char* name) {
    return static_cast<uint8>(name[0]) | static_cast<uint8>(name[1]) << 8 |
           static_cast<uint8>(name[2]) << 16 | static_cast<uint32>(static_cast<uint8>(name[3])) << 24;
}

// Windows opens a step as a device when the part before its first dot (or
// colon), trailing blanks dropped, is NUL, CON, AUX, PRN, COM1 to COM9, LPT1
// to LPT9, CONIN$ or CONOUT$ in any case: "nul.txt", "Nul .txt", "aux.d" and
// "nul:x" are devices, "CONSOLE", "com10" and "nul_" are not.
static bool32 IsDeviceStep(const char* step, uint32 length) {
    uint32 stem = 0;
    while (stem < length && step[stem] != '.' && step[stem] != ':') stem++;
    while (stem && step[stem - 1] == ' ') stem--;
    if (stem < 3) return 0;
    uint32 head = PackCapitals(step, 3);
    switch (stem) {
    case 3:
        return head == PackedName("NUL") || head == PackedName("CON") || head == PackedName("AUX") ||
               head == PackedName("PRN");
    case 4:
        return (head == PackedName("COM") || head == PackedName("LPT")) && step[3] >= '1' &&
               step[3] <= '9';
    case 6:
        return head == PackedName("CON") && PackCapitals(step + 3, 3) == PackedName("IN$");
    case 7:
        return head == PackedName("CON") && PackCapitals(step + 3, 4) == PackedName("OUT$");
    }
    return 0;
}

static bool32 IsParentStep(const char* step, uint32 length) {
    return length == 2 && step[0] == '.' && step[1] == '.';
}

bool32 IsUnsafeName(const char* name) {
    const char* rest = name;
    while (IsPathSeparator(*rest)) rest++;
    if (*rest == 0) return 1;
    const char* step = name;
    for (const char* p = name;; p++) {
        if (*p == 0 || IsPathSeparator(*p)) {
            uint32 length = static_cast<uint32>(p - step);
            if (IsParentStep(step, length) || IsDeviceStep(step, length)) return 1;
            if (*p == 0) return 0;
            step = p + 1;
        }
    }
}

bool32 NamesNoEntry(const char* path) {
    uint32 length = TextLength(path);
    if (length && path[length - 1] == '\\') return 1;
    for (const char* p = path; *p; p++) {
        if (*p == '*' || *p == '?') return 1;
    }
    return 0;
}

uint32 FolderWalkStart(const char* path) {
    if (IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // A UNC path: server and share are never looked up or made, so the
        // walk starts behind the separator that ends the share name.
        uint32 i = 2;
        int separators = 0;
        for (; path[i]; i++) {
            if (IsPathSeparator(path[i]) && ++separators == 2) return i + 1;
        }
        return i;
    }
    return IsPathSeparator(path[0]) ? 1 : 0;
}

bool32 IsBareDrive(const char* path) {
    return path[0] && path[1] == ':' && path[2] == 0;
}

// Each field alone is brought into its range; the year stays as it is.
uint16 ClampDosDate(uint16 date) {
    uint32 day = date & 0x1F;
    uint32 month = (date >> 5) & 0x0F;
    uint32 year = date >> 9;
    if (day == 0) day = 1;
    if (month == 0) month = 1;
    if (month > 12) month = 12;
    return static_cast<uint16>(year << 9 | month << 5 | day);
}

uint16 ClampDosTime(uint16 time) {
    uint32 halfSeconds = time & 0x1F;
    uint32 minutes = (time >> 5) & 0x3F;
    uint32 hours = time >> 11;
    if (halfSeconds > 29) halfSeconds = 29;
    if (minutes > 59) minutes = 59;
    if (hours > 23) hours = 23;
    return static_cast<uint16>(hours << 11 | minutes << 5 | halfSeconds);
}

bool32 DosDateIsValid(uint16 date) {
    static const uint8 DaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32 day = date & 0x1F;
    uint32 month = (date >> 5) & 0x0F;
    uint32 year = 1980 + (date >> 9);
    if (day == 0 || month == 0 || month > 12) return 0;
    if (day > DaysInMonth[month - 1]) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return 0;
    return 1;
}

// Long division one bit at a time: a 64-bit divide by the compiler would
// bring a runtime routine (and its unwind tables) into the stub.
static uint64 DivideWide(uint64 dividend, uint32 divisor) {
    uint64 quotient = 0, remainder = 0;
    for (int bit = 63; bit >= 0; bit--) {
        remainder = remainder << 1 | ((dividend >> bit) & 1);
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1ull << bit;
        }
    }
    return quotient;
}

uint16 MeterPercentage(uint32 bytesWritten, uint32 total) {
    if (total == 0) return 0;
    // The product needs 39 bits for any 32-bit count.
    return static_cast<uint16>(DivideWide(static_cast<uint64>(bytesWritten) * 100, total));
}
