// Finds and reads the windows of the program under test, and writes the
// transcript. Texts of another process's controls are read with WM_GETTEXT
// (GetWindowText only sees a caption the server holds); every message sent
// across processes has a time-out so that a busy program cannot hang us.
#include "driver.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Set once by OpenTranscript and used by Say for each line; while it is null, lines go to stdout
// alone.
FILE* TranscriptFile = nullptr;  // -o FILE, or null

// Longest text read from a control; message boxes and status lines are short.
const int TextLimit = 4096;
// How long one cross-process message may take before we give up on it.
const UINT SendTimeoutMs = 2000;

// EnumWindows passes its callback a single LPARAM, so this struct carries the process id in and
// the matches out. found points at a local vector of ProcessDialogs, which holds because
// EnumWindows returns only after the last callback.
struct DialogSearch {
    DWORD pid;
    std::vector<HWND>* found;
};

// Returns TRUE for rejected windows too, since FALSE would end the enumeration.
BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM param)
{
    DialogSearch* search = (DialogSearch*)param;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || !IsWindowVisible(hwnd)) return TRUE;
    char cls[64];
    if (!GetClassNameA(hwnd, cls, sizeof cls) || strcmp(cls, "#32770") != 0) return TRUE;
    search->found->push_back(hwnd);
    return TRUE;
}

// EnumChildWindows also descends into children of children, so nested controls land in the same
// flat list.
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param)
{
    ((std::vector<HWND>*)param)->push_back(hwnd);
    return TRUE;
}

std::string ItemKind(const std::string& cls, LONG style)
{
    if (_stricmp(cls.c_str(), "Button") == 0) {
        // The button type is a number in the low style bits, not a set of flags: BS_AUTOCHECKBOX
        // is 3, which contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). So it is
        // masked and compared whole.
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON: return "push";
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return "check";
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return "radio";
        case BS_GROUPBOX: return "group";
        default: return "button";
        }
    }
    if (_stricmp(cls.c_str(), "Edit") == 0) return "edit";
    if (_stricmp(cls.c_str(), "Static") == 0) return "static";
    return "other";
}

}  // namespace

bool OpenTranscript(const char* path)
{
    if (!path) return true;
    // Binary mode keeps each newline a single byte; an existing file is emptied.
    TranscriptFile = fopen(path, "wb");
    return TranscriptFile != nullptr;
}

void Say(const char* format, ...)
{
    char line[16384];
    va_list args;
    va_start(args, format);
    // A longer line is cut at 16383 characters; the newline is written separately below, so even a
    // cut line ends properly.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (TranscriptFile) {
        fputs(line, TranscriptFile);
        fputc('\n', TranscriptFile);
        fflush(TranscriptFile);
    }
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because a signed 0xE4 would be widened to a negative int and printed as
    // \xFFFFFFE4.
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += (char)c;
            }
        }
    }
    return out + "\"";
}

std::vector<HWND> ProcessDialogs(DWORD pid)
{
    std::vector<HWND> found;
    DialogSearch search = {pid, &found};
    EnumWindows(CollectDialog, (LPARAM)&search);
    return found;
}

std::string ControlText(HWND control)
{
    // One buffer serves every call, so calls must not overlap on several threads; the result is a
    // copy.
    static char buffer[TextLimit];
    DWORD_PTR copied = 0;
    buffer[0] = 0;
    // A time-out or failed send gives "", which callers cannot tell from an empty control.
    if (!SendMessageTimeoutA(control, WM_GETTEXT, sizeof buffer, (LPARAM)buffer,
                             SMTO_NORMAL, SendTimeoutMs, &copied))
        return "";
    // Keeps the length inside the buffer whatever count the other program's control answers with.
    if (copied >= sizeof buffer) copied = sizeof buffer - 1;
    return std::string(buffer, copied);
}

Window ReadWindow(HWND hwnd)
{
    Window window;
    window.hwnd = hwnd;
    window.visible = IsWindowVisible(hwnd) != 0;
    window.enabled = IsWindowEnabled(hwnd) != 0;
    char caption[1024];
    int length = GetWindowTextA(hwnd, caption, sizeof caption);
    window.caption.assign(caption, length > 0 ? length : 0);
    if (!GetWindowRect(hwnd, &window.frame)) SetRectEmpty(&window.frame);

    std::vector<HWND> children;
    EnumChildWindows(hwnd, CollectChild, (LPARAM)&children);
    bool hasTextItem = false, onlyBoxItems = true, hasButton = false;
    for (HWND child : children) {
        Item item;
        item.hwnd = child;
        int id = GetDlgCtrlID(child);
        // GetDlgCtrlID may give -1 for an item without an id of its own; folding it to 0xFFFF lets
        // the box test below compare one value.
        item.id = id == -1 ? 0xFFFF : (unsigned)id;
        char cls[128];
        int clsLength = GetClassNameA(child, cls, sizeof cls);
        item.cls.assign(cls, clsLength > 0 ? clsLength : 0);
        LONG style = GetWindowLongA(child, GWL_STYLE);
        item.kind = ItemKind(item.cls, style);
        item.text = ControlText(child);
        item.visible = IsWindowVisible(child) != 0;
        item.enabled = IsWindowEnabled(child) != 0;
        // Stays -1 for other kinds and when BM_GETCHECK times out.
        item.checked = -1;
        if (item.kind == "check" || item.kind == "radio") {
            DWORD_PTR state = 0;
            if (SendMessageTimeoutA(child, BM_GETCHECK, 0, 0, SMTO_NORMAL, SendTimeoutMs, &state))
                item.checked = (int)state;
        }
        // Each child counts for or against a message box. The first 0xFFFF static supplies the
        // text, even if empty; other statics are neutral; a push button with id 1 to 11 counts for
        // it. An edit field, or a push button with id 100, rules a box out.
        if (item.kind == "static" && item.id == 0xFFFF) {
            if (!hasTextItem) window.text = item.text;
            hasTextItem = true;
        } else if (item.kind == "push" && item.id >= IDOK && item.id <= 11) {
            hasButton = true;
        } else if (item.kind != "static") {
            onlyBoxItems = false;
        }
        window.items.push_back(item);
    }
    // A message box is a dialog of static texts and standard command buttons
    // whose text sits in item 0xFFFF; anything else is one of the program's
    // own dialogs.
    window.isBox = hasTextItem && hasButton && onlyBoxItems;
    // The text was taken before the kind was known, so a dialog's label may be in it.
    if (!window.isBox) window.text.clear();
    return window;
}

// The items, frame and isBox keep what ReadWindow found.
void RefreshWindowState(Window& window)
{
    window.visible = IsWindowVisible(window.hwnd) != 0;
    window.enabled = IsWindowEnabled(window.hwnd) != 0;
    char caption[1024];
    int length = GetWindowTextA(window.hwnd, caption, sizeof caption);
    window.caption.assign(caption, length > 0 ? length : 0);
}

void SayWindow(const char* word, const Window& window)
{
    const RECT& r = window.frame;
    // The quoted temporaries live until the Say call ends, so their c_str() pointers stay valid
    // throughout it.
    Say("%s hwnd=%p kind=%s caption=%s visible=%d enabled=%d rect=%ld,%ld,%ld,%ld screen=%d,%d", word,
        (void*)window.hwnd, window.isBox ? "box" : "dialog", Quoted(window.caption).c_str(),
        window.visible, window.enabled, r.left, r.top, r.right, r.bottom,
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (window.isBox) Say("  text %s", Quoted(window.text).c_str());
    for (const Item& item : window.items) {
        // Left empty when there is no check state, so the line omits the field instead of showing
        // -1.
        char checked[32] = "";
        if (item.checked >= 0) snprintf(checked, sizeof checked, " checked=%d", item.checked);
        Say("  item id=%u class=%s kind=%s text=%s visible=%d enabled=%d%s", item.id,
            Quoted(item.cls).c_str(), item.kind.c_str(), Quoted(item.text).c_str(),
            item.visible, item.enabled, checked);
    }
    // Repeats the opening word, so a reader knows where the varying number of item lines stops.
    Say("end %s", word);
}
