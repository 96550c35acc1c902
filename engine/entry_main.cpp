// The process entry point and SelfExtractorMain, the spine of the program:
// it prepares the process, arms the ErrorEscape, has the engine start, runs
// the start-up checks the user sees as message boxes, shows the optional
// start-up message, reads the command line and runs the main dialog
// modally; the dialog manager's loop is the program's main loop. The exit
// code is 0 on every path.
#include "engine/win32.h"
#include "byte_helpers.h"
#include "command_line.h"
#include "error_escape.h"
#include "fatal_messages.h"
#include "global_blocks.h"
#include "header_block.h"
#include "message_table.h"
#include "self_checks.h"
#include "startup.h"
#include "state.h"
#include "ui/main_dialog.h"
#include "ui/meter.h"

static const uint32 TitleSize = 65;
static const uint32 InfoTextSize = 512;
static const uint32 TemplateCopySize = 1024;
static const uint32 LoadLibrarySearchSystem32 = 0x800;

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD);

// A self-extractor usually runs from a folder that others can write to:
// libraries loaded later (also those the system loads on the program's
// behalf) come from the system folder only, where the system offers that.
static void RestrictLibrarySearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC function = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (function)
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(function)(LoadLibrarySearchSystem32);
}

static bool IsDialogFontCodePage(UINT codePage) {
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

static const LOGFONTA DialogFontDescription = {
    14, 0, 0, 0, FW_DONTCARE, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
    CLIP_LH_ANGLES | CLIP_STROKE_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_DONTCARE, "Helv"};

static void MakeDialogFont() {
    if (!IsDialogFontCodePage(GetACP())) {
        State.UseDialogFont = 0;
        return;
    }
    State.UseDialogFont = 1;
    State.DialogFont = CreateFontIndirectA(&DialogFontDescription);
}

// Relative paths, and the configuration's ".", resolve against the program's
// own folder.
static void EnterOwnFolder(HINSTANCE instance) {
    char path[512];
    if (!GetModuleFileNameA(instance, path, sizeof path)) return;
    path[sizeof path - 1] = 0;  // a cut path is not terminated on every version
    char* cut = nullptr;
    for (char* p = path; *p; p++)
        if (*p == '\\') cut = p;
    if (!cut) return;
    *cut = 0;
    SetCurrentDirectoryA(path);
}

// Shell32 by its full path in the system folder, never by bare name, so that
// a Shell32.dll beside the program is not the one loaded.
static void LoadShellFunctions() {
    char path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    lstrcpyA(path + length, "\\Shell32.dll");
    HMODULE shell = LoadLibraryA(path);
    State.ShellLibrary.Library = shell;
    if (!shell) return;
    State.ShellLibrary.BrowseForFolder = reinterpret_cast<void*>(GetProcAddress(shell, "SHBrowseForFolder"));
    State.ShellLibrary.GetMalloc = reinterpret_cast<void*>(GetProcAddress(shell, "SHGetMalloc"));
    State.ShellLibrary.GetPathFromIDList = reinterpret_cast<void*>(GetProcAddress(shell, "SHGetPathFromIDList"));
}

static int ShowStartupBox(const char* text, UINT style) {
    return ShowTitledBox(nullptr, text, style);
}

// Step 12: the Windows 95/98 family below version 4 is Win32s and refused;
// Windows NT below version 4 goes on without Browse.
static bool RefusesWindowsVersion(DWORD version) {
    uint32 major = version & 0xFF;
    State.BrowseAvailable = major >= 4;
    if ((version & 0x80000000) && major < 4) {
        ShowStartupBox(MessageText(MsgNeedsWin32), MB_OK);
        return true;
    }
    return false;
}

// True when the user declined: No or Cancel ends the program before its
// dialog.
static bool StartupMessageDeclined() {
    if (!State.StartupText) return false;
    uint32 flags = HeaderBlock.SfxFlags;
    const char* caption = (flags & SfxTitle) && State.Title[0] ? State.Title : ProductTitle;
    UINT buttons = MB_OK;
    if (flags & SfxStartupAsks) buttons = (flags & SfxStartupOkCancel) ? MB_OKCANCEL : MB_YESNO;
    int answer = MessageBoxA(nullptr, State.StartupText, caption, buttons | MB_TASKMODAL);
    if (answer == IDNO || answer == IDCANCEL) return true;
    LocalFree(State.StartupText);
    State.StartupText = nullptr;
    return false;
}

static void ReleaseProcessBlocks() {
    FreeLockedGlobalBlock(State.Title);
    FreeLockedGlobalBlock(State.InfoText);
    FreeLockedGlobalBlock(State.MessageBuffer);
    FreeLockedGlobalBlock(State.MessageTableMemory);
    State.Title = State.InfoText = State.MessageBuffer = nullptr;
    State.MessageTableMemory = nullptr;
    if (State.ShellLibrary.Library) FreeLibrary(static_cast<HMODULE>(State.ShellLibrary.Library));
    State.ShellLibrary.Library = nullptr;
}

int SelfExtractorMain(OpaqueHandle instanceHandle, OpaqueHandle previous, char* rest, int show) {
    HINSTANCE instance = static_cast<HINSTANCE>(instanceHandle);
    SetStateStartValues();
    RestrictLibrarySearch();
    MakeDialogFont();
    State.WaitCursor = LoadCursorA(nullptr, IDC_WAIT);
    State.ArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    EnterOwnFolder(instance);
    State.Instance = instance;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD version = GetVersion();
    LoadShellFunctions();
    State.Title = LockedGlobalBlock(TitleSize);
    State.InfoText = LockedGlobalBlock(InfoTextSize);
    State.MessageBuffer = LockedGlobalBlock(MessageBufferSize);
    // Without its text blocks the program cannot show its texts; it ends as
    // it does for a lack of memory at start-up, with the damaged-header text.
    if (!State.Title || !State.InfoText || !State.MessageBuffer) {
        if (ArmErrorEscape()) return 0;
        ReportHeaderCorrupt();
    }
    // A path cut to the buffer is not terminated on every Windows version.
    GetModuleFileNameA(instance, State.OwnPath, sizeof State.OwnPath);
    State.OwnPath[sizeof State.OwnPath - 1] = 0;
    ExpandOwnFileName(State.OwnPath);

    if (ArmErrorEscape()) return 0;
    InitExtractor();
    if (!VerifyEntryPoint()) {
        ShowStartupBox(MessageText(MsgDamaged), MB_ICONSTOP);
        return 0;
    }
    if (HasInfoRequest(rest)) {
        ShowStartupBox(State.InfoText, MB_OK);
        return 0;
    }
    if (RefusesWindowsVersion(version)) return 0;
    if (HeaderBlock.CompleteWord == 0) {
        ShowStartupBox(MessageText(MsgIncomplete), MB_ICONSTOP);
        return 0;
    }
    State.OverwriteWithoutPrompt = (HeaderBlock.SfxFlags & SfxOverwrite) != 0;
    State.PasswordNeeded = (HeaderBlock.SfxFlags & SfxPassword) != 0;
    RegisterMeterClass(instance);
    if (StartupMessageDeclined()) return 0;
    if (HeaderBlock.SfxFlags & SfxAuto) State.AutoMode = 1;
    ParseCommandLine(rest);
    RunTemplateDialog(MessageText(MsgMainDialog), TemplateCopySize, nullptr, MainDialogProc);
    ReleaseExtractor();
    ReleaseProcessBlocks();
    return 0;
}

extern "C" void __stdcall EntryPoint() {
    char* rest = SkipProgramName(GetCommandLineA());
    ExitProcess(SelfExtractorMain(GetModuleHandleA(nullptr), nullptr, rest, 0));
}
