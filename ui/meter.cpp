// The "Meter" control: a horizontal progress bar with the "Unzipping" text
// written across it. The main dialog's template holds one (item 201); the
// Unzip command shows it during a run and the engine moves it in percent of
// the total size. Range and position live in the window's four extra bytes;
// text and colours are taken afresh at every paint, the font is made once.
#include "engine/win32.h"
#include "engine/byte_helpers.h"
#include "meter.h"
#include "status_pump.h"

static const int RangeWord = 0;     // window-word offset of the range
static const int PositionWord = 2;  // window-word offset of the position
static const uint32 MeterTextSize = 100;

// The 6-point meter font, made at the first paint that can make it and kept
// for the life of the process: making it asks the display for its pixels
// per inch, a round trip to the window system that every meter step would
// otherwise pay twice. The same font draws the same pixels.
static HFONT MeterFont;

// Selects the meter font into the context (create nonzero), returning the
// font it replaced; or puts the previous font back (create zero).
static HFONT SelectMeterFont(HDC context, HFONT previous, int create) {
    if (!create) {
        SelectObject(context, previous);
        return nullptr;
    }
    if (!MeterFont) {
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        int pixelsPerInch = GetDeviceCaps(display, LOGPIXELSY);  // 0 without a context
        if (display) DeleteDC(display);
        LOGFONTA description;
        FillBytes(&description, 0, sizeof description);
        description.lfHeight = pixelsPerInch * -6 / 72;
        description.lfCharSet = SHIFTJIS_CHARSET;
        lstrcpyA(description.lfFaceName, "MS Sans Serif");
        MeterFont = CreateFontIndirectA(&description);
        if (!MeterFont) return nullptr;
    }
    return static_cast<HFONT>(SelectObject(context, MeterFont));
}

// Paints the filled part in the highlight colours and the rest inverted, the
// text centred once across the whole width.
static void PaintMeter(HWND meter) {
    uint32 range = static_cast<uint32>(SendMessageA(meter, MeterGetRange, 0, 0));
    uint32 position = static_cast<uint32>(SendMessageA(meter, MeterGetPosition, 0, 0));
    if (range == 0) {
        range = 1;
        position = 0;
    }
    char text[MeterTextSize];
    FormatUnzippingText(text, sizeof text);

    PAINTSTRUCT paint;
    HDC context = BeginPaint(meter, &paint);
    HFONT kept = SelectMeterFont(context, nullptr, 1);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    SetTextAlign(context, TA_CENTER);

    RECT client;
    GetClientRect(meter, &client);
    int width = client.right;
    int height = client.bottom;
    // Positions above the range are not clamped: the filled part then runs
    // past the right edge, which the clipping hides.
    int filled = static_cast<int>(static_cast<int32>(width * static_cast<int32>(position)) /
                                  static_cast<int32>(range));
    SIZE extent;
    bool measured = GetTextExtentPoint32A(context, "X", 1, &extent) != 0;
    // Without a measurement the text sits as if it had no height.
    int textHeight = measured ? extent.cy : 0;
    int x = width / 2;
    int y = MeterTextTop(height, textHeight);
    int length = lstrlenA(text);

    if (measured) {
        RECT part = {0, 0, filled, height};
        SetBkColor(context, highlight);
        SetTextColor(context, highlightText);
        ExtTextOutA(context, x, y, ETO_OPAQUE | ETO_CLIPPED, &part, text, length, nullptr);
    }
    RECT rest = {filled, 0, width, height};
    SetBkColor(context, highlightText);
    SetTextColor(context, highlight);
    ExtTextOutA(context, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, nullptr);

    SelectMeterFont(context, kept, 0);
    EndPaint(meter, &paint);
}

// Stores a range or a position and repaints before returning. A value that
// is already stored is not stored again: the store is a round trip to the
// window system, and most meter steps send the percentage of the last one.
static void StoreMeterWord(HWND meter, int offset, WPARAM value) {
    if (static_cast<WORD>(GetWindowWord(meter, offset)) != static_cast<WORD>(value))
        SetWindowWord(meter, offset, static_cast<WORD>(value));
    InvalidateRect(meter, nullptr, FALSE);
    UpdateWindow(meter);
}

static LRESULT CALLBACK MeterWindowProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message & 0xFFFF) {
    case WM_CREATE:
        SendMessageA(meter, MeterSetRange, 100, 0);
        SendMessageA(meter, MeterSetPosition, 50, 0);
        return 0;
    case WM_PAINT:
        PaintMeter(meter);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case MeterSetRange:
        StoreMeterWord(meter, RangeWord, wParam);
        return 0;
    case MeterGetRange:
        return static_cast<WORD>(GetWindowWord(meter, RangeWord));
    case MeterSetPosition:
        StoreMeterWord(meter, PositionWord, wParam);
        return 0;
    case MeterGetPosition:
        return static_cast<WORD>(GetWindowWord(meter, PositionWord));
    }
    return DefWindowProcA(meter, message & 0xFFFF, wParam & 0xFFFF, lParam);
}

uint16 RegisterMeterClass(OpaqueHandle instance) {
    WNDCLASSA meterClass;
    FillBytes(&meterClass, 0, sizeof meterClass);
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWindowProc;
    meterClass.cbWndExtra = 4;
    meterClass.hInstance = static_cast<HINSTANCE>(instance);
    meterClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    meterClass.lpszClassName = "Meter";
    return RegisterClassA(&meterClass);
}
