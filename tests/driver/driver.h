// The UI driver's shared declarations: the transcript writer, the script's
// steps, what the driver reads from a window, and the mount-manager call.
// uidriver.cpp runs the steps; driver_script.cpp reads them,
// driver_windows.cpp finds and reads the child's windows, unix_drive.cpp
// re-defines drive letters.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// ---- transcript (driver_windows.cpp) ----

// Opens the transcript file (may be null: stdout only).
bool OpenTranscript(const char* path);
// Writes one transcript line (printf-style, newline added) to the file and
// to stdout, flushed at once so that a killed run still leaves its lines.
void Say(const char* format, ...);
// A text in double quotes with \\, \", \n, \r, \t and \xHH escapes, so that
// every transcript line is one line and every byte survives.
std::string Quoted(const std::string& text);

// ---- script (driver_script.cpp) ----

struct Step {
    int line;                        // line number in the script (1-based)
    std::string source;              // the step as written
    std::string verb;                // first word, lower case
    std::vector<std::string> words;  // the rest, unquoted and unescaped
    std::string rest;                // raw text behind the verb (for cmdline)
};

// Splits a script text into steps; blank lines and lines starting with '#'
// are skipped. Returns false and sets error on a malformed line.
bool ParseScript(const std::string& text, int firstLine, std::vector<Step>& steps,
                 std::string& error);

// ---- windows (driver_windows.cpp) ----

struct Item {
    HWND hwnd;
    unsigned id;        // control id; -1 is shown as 65535
    std::string cls;    // window class name
    std::string kind;   // push, check, radio, group, edit, static, other
    std::string text;   // WM_GETTEXT
    bool visible;
    bool enabled;
    int checked;        // BM_GETCHECK for check boxes and radio buttons, else -1
};

struct Window {
    HWND hwnd;
    bool isBox;          // a message box: text item 0xFFFF, buttons 1..11 only
    bool visible;
    bool enabled;
    std::string caption;
    RECT frame;          // GetWindowRect, screen coordinates
    std::string text;    // a box's text, else ""
    std::vector<Item> items;
};

// The visible top-level dialog windows (class #32770) of a process, in
// z-order, topmost first.
std::vector<HWND> ProcessDialogs(DWORD pid);
// Reads a window and its child items.
Window ReadWindow(HWND hwnd);
// Re-reads a window's caption, visible and enabled state (no message is
// sent to the program).
void RefreshWindowState(Window& window);
// Prints a window and its items to the transcript under the given word
// ("window" when first seen, "dump" when asked for).
void SayWindow(const char* word, const Window& window);
// Reads one control's text across processes (WM_GETTEXT with a time-out).
std::string ControlText(HWND control);

// ---- drives (unix_drive.cpp) ----

// Re-defines a drive letter to a Unix folder through Wine's mount manager;
// driveType is a GetDriveType value (DRIVE_REMOVABLE, DRIVE_FIXED, ...).
// Returns 0 or the Win32 error.
DWORD DefineUnixDrive(char letter, const std::string& unixFolder, unsigned driveType);
