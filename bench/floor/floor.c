/* The floor of an extraction run: a small Win32 program that does exactly
 * the self-extractor's I/O and nothing more, so the benchmark can tell what
 * the stub spends above it. It walks the local headers of a ZIP archive (or a
 * self-extractor, from the first local header on) and writes every member
 * into a folder: member data read in pieces of 2,048 bytes, output written in
 * pieces of 2,048 bytes, a CRC-32 over every piece (the same 256-entry
 * table), a PeekMessage loop after every write, and a meter window that is
 * invalidated and updated at once every 64 KiB, with a font made once.
 * Stored members are copied, deflated ones inflated by zlib.
 *
 *     floor.exe ARCHIVE FOLDER        exit code 0, or 1 on any failure
 *
 * Built by bench/extraction_bench.py with i686-w64-mingw32-gcc. */
#include <windows.h>
#include <zlib.h>

enum { Piece = 2048, MeterStep = 65536 };

static unsigned CrcTable[256];
static unsigned Crc;
static unsigned char Input[Piece], Output[Piece];
static HWND Meter;
static HFONT MeterFont;
static unsigned Written, LastMeterStep;
static unsigned Total;  /* the archive's size: enough to move the filled part */

static void BuildCrcTable(void) {
    for (unsigned n = 0; n < 256; n++) {
        unsigned c = n;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        CrcTable[n] = c;
    }
}

static void Pump(void) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

static LRESULT CALLBACK MeterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    int filled = Total ? (int)((unsigned long long)client.right * Written / Total) : 0;
    HGDIOBJ kept = SelectObject(context, MeterFont);
    SetTextAlign(context, TA_CENTER);
    RECT part = {0, 0, filled, client.bottom};
    SetBkColor(context, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(context, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOutA(context, client.right / 2, 0, ETO_OPAQUE | ETO_CLIPPED, &part, "Unzipping", 9, NULL);
    RECT rest = {filled, 0, client.right, client.bottom};
    SetBkColor(context, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetTextColor(context, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOutA(context, client.right / 2, 0, ETO_OPAQUE | ETO_CLIPPED, &rest, "Unzipping", 9, NULL);
    SelectObject(context, kept);
    EndPaint(window, &paint);
    return 0;
}

static int WritePiece(HFILE file, unsigned count) {
    Written += count;
    if (Written - LastMeterStep >= MeterStep) {
        LastMeterStep = Written;
        InvalidateRect(Meter, NULL, FALSE);
        UpdateWindow(Meter);
    }
    for (unsigned i = 0; i < count; i++) Crc = CrcTable[(Crc ^ Output[i]) & 0xFF] ^ (Crc >> 8);
    if (_lwrite(file, (LPCCH)Output, count) != count) return 0;
    Pump();
    return 1;
}

static unsigned Word(const unsigned char* at, int bytes) {
    unsigned value = 0;
    while (bytes--) value = value << 8 | at[bytes];
    return value;
}

static int ReadPiece(HFILE archive, unsigned* left, unsigned* got) {
    unsigned wanted = *left < Piece ? *left : Piece;
    *got = _lread(archive, Input, wanted);
    *left -= wanted;
    return *got == wanted;
}

static int CopyStored(HFILE archive, HFILE file, unsigned left) {
    unsigned got;
    while (left) {
        if (!ReadPiece(archive, &left, &got)) return 0;
        CopyMemory(Output, Input, got);
        if (!WritePiece(file, got)) return 0;
    }
    return 1;
}

static int InflateMember(HFILE archive, HFILE file, unsigned left) {
    z_stream stream;
    ZeroMemory(&stream, sizeof stream);
    if (inflateInit2(&stream, -15) != Z_OK) return 0;
    int status = Z_OK;
    stream.next_out = Output;
    stream.avail_out = Piece;
    while (status == Z_OK) {
        if (stream.avail_in == 0 && left) {
            unsigned got;
            if (!ReadPiece(archive, &left, &got)) break;
            stream.next_in = Input;
            stream.avail_in = got;
        }
        status = inflate(&stream, Z_NO_FLUSH);
        if (stream.avail_out == 0 || status == Z_STREAM_END) {
            if (!WritePiece(file, Piece - stream.avail_out)) break;
            stream.next_out = Output;
            stream.avail_out = Piece;
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

static int FindFirstHeader(HFILE archive) {
    unsigned char block[Piece];
    LONG at = 0;
    for (;;) {
        UINT got = _lread(archive, block, sizeof block);
        if (got == HFILE_ERROR || got < 4) return 0;
        for (UINT i = 0; i + 4 <= got; i++)
            if (Word(block + i, 4) == 0x04034b50) return _llseek(archive, at + i, FILE_BEGIN) == at + (LONG)i;
        at += got - 3;
        _llseek(archive, at, FILE_BEGIN);
    }
}

static int Extract(const char* archivePath, const char* folder) {
    HFILE archive = _lopen(archivePath, OF_READ);
    if (archive == HFILE_ERROR || !FindFirstHeader(archive)) return 0;
    unsigned char header[30];
    char name[MAX_PATH], path[2 * MAX_PATH];
    while (_lread(archive, header, 30) == 30 && Word(header, 4) == 0x04034b50) {
        unsigned method = Word(header + 8, 2), crc = Word(header + 14, 4);
        unsigned size = Word(header + 18, 4), nameLength = Word(header + 26, 2);
        if (nameLength >= sizeof name || _lread(archive, name, nameLength) != nameLength) return 0;
        name[nameLength] = 0;
        _llseek(archive, (LONG)Word(header + 28, 2), FILE_CURRENT);
        wsprintfA(path, "%s\\%s", folder, name);
        HFILE file = _lcreat(path, 0);
        if (file == HFILE_ERROR) return 0;
        Crc = 0xFFFFFFFF;
        int ok = method == 0 ? CopyStored(archive, file, size) : InflateMember(archive, file, size);
        _lclose(file);
        if (!ok || (Crc ^ 0xFFFFFFFF) != crc) return 0;
    }
    _lclose(archive);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    BuildCrcTable();
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA meterClass = {CS_HREDRAW | CS_VREDRAW, MeterProc, 0, 0, instance, NULL,
                            LoadCursorA(NULL, IDC_ARROW), NULL, NULL, "FloorMeter"};
    RegisterClassA(&meterClass);
    HWND main = CreateWindowA("STATIC", "Floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200,
                              NULL, NULL, instance, NULL);
    Meter = CreateWindowA("FloorMeter", "", WS_CHILD | WS_VISIBLE, 10, 100, 360, 20, main, NULL,
                          instance, NULL);
    LOGFONTA description;
    ZeroMemory(&description, sizeof description);
    description.lfHeight = -8;
    lstrcpyA(description.lfFaceName, "MS Sans Serif");
    MeterFont = CreateFontIndirectA(&description);
    HFILE sizing = _lopen(argv[1], OF_READ);
    Total = (unsigned)_llseek(sizing, 0, FILE_END);
    _lclose(sizing);
    Pump();
    int ok = Extract(argv[1], argv[2]);
    DestroyWindow(main);
    return ok ? 0 : 1;
}
