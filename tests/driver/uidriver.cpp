// The UI driver: starts the program under test, waits for its dialogs and
// message boxes, acts on them by a script and prints a transcript of all it
// saw. It drives the real windows through the Windows API across processes
// (EnumWindows, WM_GETTEXT, BM_CLICK, posted messages). The e2e tests run it
// under Wine through tests/e2e/bench.py; tests/e2e/README.md describes the
// script language.
//
//   uidriver [-f SCRIPT] [-s STEP]... [-o TRANSCRIPT] [-t MS]
//            [--answer TEXT]... [--dialog-answer TEXT] [--total MS] [-- COMMAND LINE]
//
// Exit code: 0 when every step held and the program ended, 1 when a step
// failed (the transcript's "fail" line says which), 2 on a usage error or
// when the program could not be started.
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// ---- the run's state ----

int WaitTimeoutMs = 10000;          // -t: default time-out of every wait
int TotalTimeoutMs = 30000;         // --total: the whole run without a script
const int PollMs = 50;              // how often the windows are looked at
const UINT PressTimeoutMs = 500;    // BM_CLICK returns after this even when the
                                    // program's handler runs on (an Unzip)

std::string CommandLine;            // the child's command line, as given
std::string TranscriptPath;         // -o, or "" for stdout only
std::string WorkingFolder;          // cwd step, or "" for ours
std::vector<std::pair<std::string, std::string>> EnvChanges;  // env/unset, "\x01" = unset

PROCESS_INFORMATION Child;          // valid once started
bool Started = false;
bool Exited = false;
DWORD ExitCode = 0;

HWND Current = nullptr;             // the window that steps act on
HWND LastPressed = nullptr;         // skipped by "wait" until it closes or is disabled
// Windows already written to the transcript, as first read. Later polls
// refresh only what needs no message to the program (caption, visible,
// enabled), so that a busy program is not flooded with WM_GETTEXT.
std::map<HWND, Window> Known;

struct Failure {
    bool failed = false;
    std::string reason;
};

// ---- helpers ----

bool IsNumber(const std::string& word)
{
    if (word.empty()) return false;
    char* end = nullptr;
    strtoul(word.c_str(), &end, 0);
    return *end == 0;
}

unsigned Number(const std::string& word) { return (unsigned)strtoul(word.c_str(), nullptr, 0); }

std::string WithoutAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '&') out += (char)tolower((unsigned char)c);
    return out;
}

// Splits key=value or key~value; op is '=' or '~', or 0 for a bare word.
void SplitCondition(const std::string& word, std::string& key, char& op, std::string& value)
{
    size_t at = word.find_first_of("=~");
    if (at == std::string::npos) { key = word; op = 0; value.clear(); return; }
    key = word.substr(0, at);
    op = word[at];
    value = word.substr(at + 1);
}

bool TextMatches(const std::string& actual, char op, const std::string& wanted)
{
    return op == '~' ? actual.find(wanted) != std::string::npos : actual == wanted;
}

const Item* FindItem(const Window& window, unsigned id)
{
    for (const Item& item : window.items)
        if (item.id == id) return &item;
    return nullptr;
}

// A button by id, by its exact text, or by its text without '&' in any case.
const Item* FindButton(const Window& window, const std::string& which)
{
    if (IsNumber(which)) return FindItem(window, Number(which));
    for (const Item& item : window.items)
        if (_stricmp(item.cls.c_str(), "Button") == 0 && item.text == which) return &item;
    for (const Item& item : window.items)
        if (_stricmp(item.cls.c_str(), "Button") == 0 &&
            WithoutAmpersands(item.text) == WithoutAmpersands(which))
            return &item;
    return nullptr;
}

void NoteExit()
{
    if (!Started || Exited) return;
    if (WaitForSingleObject(Child.hProcess, 0) != WAIT_OBJECT_0) return;
    GetExitCodeProcess(Child.hProcess, &ExitCode);
    Exited = true;
    Say("exit code=%lu", ExitCode);
}

// Looks at the child's windows once: writes new ones to the transcript,
// forgets LastPressed once it is gone or disabled, notes the child's end.
std::vector<Window> Poll()
{
    std::vector<Window> windows;
    if (!Started || Exited) return windows;
    for (HWND hwnd : ProcessDialogs(Child.dwProcessId)) {
        auto known = Known.find(hwnd);
        if (known == Known.end()) {
            Window window = ReadWindow(hwnd);
            SayWindow("window", window);
            known = Known.emplace(hwnd, window).first;
        } else {
            RefreshWindowState(known->second);
        }
        windows.push_back(known->second);
    }
    bool pressedStillActive = false;
    for (const Window& window : windows)
        if (window.hwnd == LastPressed && window.enabled) pressedStillActive = true;
    if (!pressedStillActive) LastPressed = nullptr;
    NoteExit();
    return windows;
}

// Keeps polling (so that windows still reach the transcript) for ms.
void PollFor(int ms)
{
    DWORD start = GetTickCount();
    while ((int)(GetTickCount() - start) < ms) {
        Poll();
        if (Exited) return;
        Sleep(PollMs);
    }
}

std::string BuildEnvironment()
{
    std::vector<std::string> vars;
    char* block = GetEnvironmentStringsA();
    for (char* p = block; *p; p += strlen(p) + 1) vars.push_back(p);
    FreeEnvironmentStringsA(block);
    for (const auto& change : EnvChanges) {
        for (size_t i = 0; i < vars.size(); i++) {
            size_t eq = vars[i].find('=', 1);
            if (eq != std::string::npos &&
                _stricmp(vars[i].substr(0, eq).c_str(), change.first.c_str()) == 0) {
                vars.erase(vars.begin() + i);
                break;
            }
        }
        if (change.second != "\x01") vars.push_back(change.first + "=" + change.second);
    }
    std::string out;
    for (const std::string& var : vars) { out += var; out += '\0'; }
    out += '\0';
    return out;
}

bool StartChild()
{
    std::string environment = BuildEnvironment();
    std::vector<char> line(CommandLine.begin(), CommandLine.end());
    line.push_back(0);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    Say("start cmdline=%s cwd=%s", Quoted(CommandLine).c_str(), Quoted(WorkingFolder).c_str());
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                        EnvChanges.empty() ? nullptr : (void*)environment.data(),
                        WorkingFolder.empty() ? nullptr : WorkingFolder.c_str(), &startup, &Child)) {
        Say("fail step=0 reason=%s", Quoted("cannot start: error " + std::to_string(GetLastError())).c_str());
        return false;
    }
    Started = true;
    Say("child pid=%lu", Child.dwProcessId);
    return true;
}

// ---- steps ----

// wait [box|dialog|any] [same] [caption=S|~S] [text=S|~S] [has=ID] [timeout=MS]
bool WindowMatches(const Window& window, const Step& step, Failure& f)
{
    for (const std::string& word : step.words) {
        std::string key, value;
        char op;
        SplitCondition(word, key, op, value);
        if (key == "box" && !op) { if (!window.isBox) return false; }
        else if (key == "dialog" && !op) { if (window.isBox) return false; }
        else if ((key == "any" || key == "same") && !op) { }
        else if (key == "caption" && op) { if (!TextMatches(window.caption, op, value)) return false; }
        else if (key == "text" && op) {
            bool any = TextMatches(window.text, op, value);
            for (const Item& item : window.items)
                if (!window.isBox && TextMatches(item.text, op, value)) any = true;
            if (!any) return false;
        }
        else if (key == "has" && op == '=') { if (!FindItem(window, Number(value))) return false; }
        else if (key == "timeout" && op == '=') { }
        else { f.failed = true; f.reason = "unknown condition " + word; return false; }
    }
    return true;
}

// Whether a wait's conditions look at item texts, which a poll keeps from
// the first sight of a window only.
bool NeedsItems(const Step& step)
{
    for (const std::string& word : step.words)
        if (word.rfind("text", 0) == 0 || word.rfind("has=", 0) == 0) return true;
    return false;
}

void StepWait(const Step& step, Failure& f)
{
    int timeout = WaitTimeoutMs;
    bool same = false;
    for (const std::string& word : step.words) {
        if (word.rfind("timeout=", 0) == 0) timeout = (int)Number(word.substr(8));
        if (word == "same") same = true;
    }
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<Window> windows = Poll();
        for (const Window& window : windows) {
            if (!window.enabled) continue;
            if (window.hwnd == LastPressed && !same) continue;
            if (WindowMatches(NeedsItems(step) ? ReadWindow(window.hwnd) : window, step, f)) {
                Current = window.hwnd;
                Say("found hwnd=%p kind=%s caption=%s", (void*)window.hwnd,
                    window.isBox ? "box" : "dialog", Quoted(window.caption).c_str());
                return;
            }
            if (f.failed) return;
        }
        if (Exited) { f.failed = true; f.reason = "the program ended while waiting for a window"; return; }
        if ((int)(GetTickCount() - start) >= timeout) {
            f.failed = true;
            f.reason = "no matching window within " + std::to_string(timeout) + " ms";
            return;
        }
        Sleep(PollMs);
    }
}

bool NeedCurrent(Failure& f)
{
    if (Current && IsWindow(Current)) return true;
    f.failed = true;
    f.reason = Current ? "the current window is gone" : "no current window (use wait first)";
    return false;
}

// One look at the window for an expect step: true when every condition
// holds; false with the reason in f, malformed set for a step that can
// never hold as written.
bool ExpectHolds(const Window& window, const Step& step, Failure& f, bool& malformed)
{
    malformed = false;
    for (const std::string& word : step.words) {
        std::string key, value;
        char op;
        SplitCondition(word, key, op, value);
        std::string name = key.substr(0, key.find('.'));
        unsigned id = key.find('.') != std::string::npos ? Number(key.substr(key.find('.') + 1)) : 0;
        std::string actual;
        bool holds;
        if (name == "timeout" && op == '=') continue;
        if (!op) { malformed = true; f.reason = "condition without = or ~: " + word; return false; }
        if (name == "caption") { actual = window.caption; holds = TextMatches(actual, op, value); }
        else if (name == "text") { actual = window.text; holds = TextMatches(actual, op, value); }
        else if (name == "kind") { actual = window.isBox ? "box" : "dialog"; holds = actual == value; }
        else if (name == "button" || name == "nobutton") {
            const Item* button = FindButton(window, value);
            bool present = button && button->text == value && button->visible;
            holds = name == "button" ? present : !present;
            actual = present ? "present" : "absent";
        }
        else if (name == "item" || name == "checked" || name == "visible" || name == "enabled") {
            const Item* item = FindItem(window, id);
            if (!item) { f.reason = "no item " + std::to_string(id); return false; }
            if (name == "item") actual = item->text;
            else if (name == "checked") actual = std::to_string(item->checked);
            else if (name == "visible") actual = std::to_string(item->visible);
            else actual = std::to_string(item->enabled);
            holds = TextMatches(actual, op, value);
        }
        else { malformed = true; f.reason = "unknown condition " + word; return false; }
        if (!holds) {
            f.reason = "expected " + key + op + Quoted(value) + ", found " + Quoted(actual);
            return false;
        }
    }
    return true;
}

// expect caption=S|~S text=S|~S item.ID=S|~S checked.ID=N visible.ID=N
//        enabled.ID=N button=S nobutton=S kind=box|dialog [timeout=MS]
// With a time-out the conditions are looked at again every poll until they
// hold (a status line that changes, a posted click still on its way).
void StepExpect(const Step& step, Failure& f)
{
    int timeout = 0;
    for (const std::string& word : step.words)
        if (word.rfind("timeout=", 0) == 0) timeout = (int)Number(word.substr(8));
    DWORD start = GetTickCount();
    for (;;) {
        if (!NeedCurrent(f)) return;
        bool malformed;
        if (ExpectHolds(ReadWindow(Current), step, f, malformed)) break;
        if (malformed || (int)(GetTickCount() - start) >= timeout) { f.failed = true; return; }
        Sleep(PollMs);
        Poll();
    }
    Say("ok");
}

void StepPress(const Step& step, bool post, Failure& f)
{
    if (!NeedCurrent(f)) return;
    if (step.words.size() != 1) { f.failed = true; f.reason = "press needs one button"; return; }
    Window window = ReadWindow(Current);
    const Item* button = FindButton(window, step.words[0]);
    if (!button) { f.failed = true; f.reason = "no button " + Quoted(step.words[0]); return; }
    // A user cannot press what a box covers or what is greyed out.
    if (!window.enabled) { f.failed = true; f.reason = "the window is disabled"; return; }
    if (!button->enabled || !button->visible) {
        f.failed = true; f.reason = "the button " + Quoted(button->text) + " is disabled or hidden"; return;
    }
    Say("action %s id=%u text=%s on=%p", post ? "post" : "press", button->id,
        Quoted(button->text).c_str(), (void*)Current);
    if (post) {
        PostMessageA(Current, WM_COMMAND, MAKEWPARAM(button->id, BN_CLICKED), (LPARAM)button->hwnd);
    } else {
        DWORD_PTR result;
        SendMessageTimeoutA(button->hwnd, BM_CLICK, 0, 0, SMTO_NORMAL, PressTimeoutMs, &result);
    }
    LastPressed = Current;
}

HWND TargetControl(const Step& step, size_t index, Failure& f)
{
    if (step.words.size() <= index) return Current;
    HWND control = GetDlgItem(Current, (int)Number(step.words[index]));
    if (!control) { f.failed = true; f.reason = "no item " + step.words[index]; }
    return control;
}

void StepSet(const Step& step, Failure& f)
{
    if (!NeedCurrent(f)) return;
    if (step.words.size() != 2) { f.failed = true; f.reason = "set needs an id and a text"; return; }
    HWND control = TargetControl(step, 0, f);
    if (f.failed) return;
    DWORD_PTR result;
    SendMessageTimeoutA(control, WM_SETTEXT, 0, (LPARAM)step.words[1].c_str(), SMTO_NORMAL, 2000, &result);
    Say("action set id=%s text=%s", step.words[0].c_str(), Quoted(step.words[1]).c_str());
}

void StepRead(const Step& step, Failure& f)
{
    if (!NeedCurrent(f)) return;
    if (step.words.size() != 1) { f.failed = true; f.reason = "read needs an id"; return; }
    HWND control = TargetControl(step, 0, f);
    if (f.failed) return;
    Say("read id=%s text=%s", step.words[0].c_str(), Quoted(ControlText(control)).c_str());
}

void StepCheck(const Step& step, Failure& f)
{
    if (!NeedCurrent(f)) return;
    if (step.words.size() != 2) { f.failed = true; f.reason = "check needs an id and 0 or 1"; return; }
    HWND control = TargetControl(step, 0, f);
    if (f.failed) return;
    DWORD_PTR result;
    SendMessageTimeoutA(control, BM_SETCHECK, Number(step.words[1]), 0, SMTO_NORMAL, 2000, &result);
    Say("action check id=%s state=%s", step.words[0].c_str(), step.words[1].c_str());
}

// click [ID]: a left click posted to an item or to the window itself.
void StepClick(const Step& step, Failure& f)
{
    if (!NeedCurrent(f)) return;
    HWND target = TargetControl(step, 0, f);
    if (f.failed) return;
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Say("action click target=%p", (void*)target);
}

unsigned VirtualKey(const std::string& name)
{
    static const struct { const char* name; unsigned key; } Names[] = {
        {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"space", VK_SPACE}, {"tab", VK_TAB}, {"f1", VK_F1}, {"shift", VK_SHIFT},
    };
    for (const auto& entry : Names)
        if (_stricmp(entry.name, name.c_str()) == 0) return entry.key;
    if (name.size() == 1) return (unsigned)toupper((unsigned char)name[0]);
    return Number(name);
}

// key VK [ID]: a key press posted to an item or to the window itself.
void StepKey(const Step& step, Failure& f)
{
    if (!NeedCurrent(f)) return;
    if (step.words.empty()) { f.failed = true; f.reason = "key needs a key"; return; }
    HWND target = TargetControl(step, 1, f);
    if (f.failed) return;
    unsigned key = VirtualKey(step.words[0]);
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    Say("action key vk=%u target=%p", key, (void*)target);
}

// hold KEY / release KEY: a key pressed or let go through the system's
// input (SendInput), not posted: the program's GetKeyState sees it, as it
// sees a Shift held down by the user. Every held key is let go at the end.
std::set<unsigned> HeldKeys;

void SendKey(unsigned key, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = (WORD)key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void StepHold(const Step& step, bool down, Failure& f)
{
    if (step.words.size() != 1) { f.failed = true; f.reason = step.verb + " needs one key"; return; }
    unsigned key = VirtualKey(step.words[0]);
    SendKey(key, down);
    if (down) HeldKeys.insert(key); else HeldKeys.erase(key);
    Say("action %s vk=%u", step.verb.c_str(), key);
}

void ReleaseHeldKeys()
{
    for (unsigned key : HeldKeys) SendKey(key, false);
    HeldKeys.clear();
}

// drive LETTER: UNIXFOLDER [removable|fixed|cdrom|network|ramdisk]
void StepDrive(const Step& step, Failure& f)
{
    if (step.words.size() < 2 || step.words[0].empty()) {
        f.failed = true; f.reason = "drive needs a letter and a Unix folder"; return;
    }
    char letter = (char)tolower((unsigned char)step.words[0][0]);
    unsigned type = letter <= 'b' ? DRIVE_REMOVABLE : DRIVE_FIXED;
    if (step.words.size() > 2) {
        const std::string& t = step.words[2];
        type = t == "removable" ? DRIVE_REMOVABLE : t == "cdrom" ? DRIVE_CDROM
             : t == "network" ? DRIVE_REMOTE : t == "ramdisk" ? DRIVE_RAMDISK : DRIVE_FIXED;
    }
    DWORD error = DefineUnixDrive(letter, step.words[1], type);
    Say("action drive letter=%c folder=%s type=%u error=%lu", letter, Quoted(step.words[1]).c_str(),
        type, error);
    if (error) { f.failed = true; f.reason = "the mount manager refused: error " + std::to_string(error); }
}

// shot NAME: asks the bench for a screenshot and waits until it is taken
// (bench.py answers by creating TRANSCRIPT.NAME.done).
void StepShot(const Step& step, Failure& f)
{
    if (step.words.size() != 1 || TranscriptPath.empty()) {
        f.failed = true; f.reason = "shot needs a name and a transcript file (-o)"; return;
    }
    std::string done = TranscriptPath + "." + step.words[0] + ".done";
    Say("shot name=%s", Quoted(step.words[0]).c_str());
    DWORD start = GetTickCount();
    while (GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if ((int)(GetTickCount() - start) >= WaitTimeoutMs) {
            f.failed = true; f.reason = "no screenshot taken"; return;
        }
        Poll();
        Sleep(PollMs);
    }
}

// exit [timeout=MS] [code=N]
void StepExit(const Step& step, Failure& f)
{
    int timeout = WaitTimeoutMs;
    std::string wantCode;
    for (const std::string& word : step.words) {
        if (word.rfind("timeout=", 0) == 0) timeout = (int)Number(word.substr(8));
        else if (word.rfind("code=", 0) == 0) wantCode = word.substr(5);
        else { f.failed = true; f.reason = "unknown condition " + word; return; }
    }
    PollFor(timeout);
    if (!Exited) {
        f.failed = true;
        f.reason = "the program did not end within " + std::to_string(timeout) + " ms";
        return;
    }
    if (!wantCode.empty() && Number(wantCode) != ExitCode) {
        f.failed = true;
        f.reason = "expected exit code " + wantCode + ", found " + std::to_string(ExitCode);
    }
}

bool IsSetting(const std::string& verb)
{
    return verb == "cmdline" || verb == "cwd" || verb == "env" || verb == "unset";
}

void ApplySetting(const Step& step, Failure& f)
{
    if (step.verb == "cmdline") CommandLine = step.rest;
    else if (step.verb == "cwd" && step.words.size() == 1) WorkingFolder = step.words[0];
    else if (step.verb == "unset" && step.words.size() == 1) EnvChanges.push_back({step.words[0], "\x01"});
    else if (step.verb == "env" && step.words.size() == 1 && step.words[0].find('=', 1) != std::string::npos) {
        size_t eq = step.words[0].find('=', 1);
        EnvChanges.push_back({step.words[0].substr(0, eq), step.words[0].substr(eq + 1)});
    } else { f.failed = true; f.reason = "malformed setting"; }
}

void RunStep(const Step& step, Failure& f)
{
    const std::string& v = step.verb;
    if (v == "wait") StepWait(step, f);
    else if (v == "answer") {
        // answer BUTTON [conditions]: wait for a box, then press.
        if (step.words.empty()) { f.failed = true; f.reason = "answer needs a button"; return; }
        Step wait = step;
        wait.words.assign(step.words.begin() + 1, step.words.end());
        wait.words.insert(wait.words.begin(), "box");
        StepWait(wait, f);
        if (f.failed) return;
        Step press = step;
        press.words.assign(1, step.words[0]);
        StepPress(press, false, f);
    }
    else if (v == "expect") StepExpect(step, f);
    else if (v == "press") StepPress(step, false, f);
    else if (v == "post") StepPress(step, true, f);
    else if (v == "set") StepSet(step, f);
    else if (v == "read") StepRead(step, f);
    else if (v == "check") StepCheck(step, f);
    else if (v == "click") StepClick(step, f);
    else if (v == "key") StepKey(step, f);
    else if (v == "hold") StepHold(step, true, f);
    else if (v == "release") StepHold(step, false, f);
    else if (v == "sleep" && step.words.size() == 1) PollFor((int)Number(step.words[0]));
    else if (v == "dump") { if (NeedCurrent(f)) SayWindow("dump", ReadWindow(Current)); }
    else if (v == "close") { if (NeedCurrent(f)) { PostMessageA(Current, WM_CLOSE, 0, 0); LastPressed = Current; Say("action close"); } }
    else if (v == "drive") StepDrive(step, f);
    else if (v == "exit") StepExit(step, f);
    else if (v == "shot") StepShot(step, f);
    else { f.failed = true; f.reason = "unknown step " + v; }
}

void EndChild()
{
    if (!Started || Exited) return;
    TerminateProcess(Child.hProcess, 1);
    WaitForSingleObject(Child.hProcess, 5000);
    Say("killed");
    NoteExit();
}

int Fail(int stepNo, int line, const std::string& reason)
{
    Say("fail step=%d line=%d reason=%s", stepNo, line, Quoted(reason).c_str());
    EndChild();
    return 1;
}

// Without a script: answer every box (and, when asked, every dialog) and
// write everything to the transcript until the program ends.
int RunUnscripted(const std::vector<std::string>& answers, const std::string& dialogAnswer)
{
    std::set<HWND> answered;
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<Window> windows = Poll();
        if (Exited) return 0;
        for (const Window& window : windows) {
            if (!window.enabled || answered.count(window.hwnd)) continue;
            if (!window.isBox && dialogAnswer.empty()) continue;
            const Item* button = nullptr;
            std::vector<std::string> wanted = window.isBox ? answers : std::vector<std::string>{dialogAnswer};
            for (const std::string& answer : wanted) {
                if (answer == "*") {
                    for (const Item& item : window.items)
                        if (item.kind == "push" && item.visible) { button = &item; break; }
                } else {
                    button = FindButton(window, answer);
                }
                if (button) break;
            }
            if (!button) return Fail(0, 0, "no answer for " + Quoted(window.caption));
            Current = window.hwnd;
            Step press;
            press.words.assign(1, std::to_string(button->id));
            Failure f;
            StepPress(press, false, f);
            answered.insert(window.hwnd);
        }
        if ((int)(GetTickCount() - start) >= TotalTimeoutMs)
            return Fail(0, 0, "the program did not end within " + std::to_string(TotalTimeoutMs) + " ms");
        Sleep(PollMs);
    }
}

// The raw text behind the first "--" word of our own command line, so that
// the child's command line reaches it exactly as typed.
bool RawTail(const char* line, std::string& tail)
{
    const char* p = line;
    bool first = true;
    while (*p) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        const char* start = p;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') quoted = !quoted;
            p++;
        }
        if (!first && p - start == 2 && start[0] == '-' && start[1] == '-') {
            while (*p == ' ' || *p == '\t') p++;
            tail = p;
            return true;
        }
        first = false;
    }
    return false;
}

bool ReadFile(const char* path, std::string& text)
{
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    fclose(file);
    return true;
}

int Usage(const std::string& why)
{
    fprintf(stderr, "uidriver: %s\nusage: uidriver [-f SCRIPT] [-s STEP]... [-o TRANSCRIPT] [-t MS]"
                    " [--answer TEXT]... [--dialog-answer TEXT] [--total MS] [-- COMMAND LINE]\n",
            why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Step> steps;
    std::vector<std::string> answers;
    std::string dialogAnswer, error;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--") break;
        if (arg == "-f" && hasValue) {
            std::string text;
            if (!ReadFile(argv[++i], text)) return Usage(std::string("cannot read ") + argv[i]);
            if (!ParseScript(text, 1, steps, error)) return Usage(error);
        } else if (arg == "-s" && hasValue) {
            if (!ParseScript(argv[++i], 1, steps, error)) return Usage(error);
        } else if (arg == "-o" && hasValue) TranscriptPath = argv[++i];
        else if (arg == "-t" && hasValue) WaitTimeoutMs = atoi(argv[++i]);
        else if (arg == "--total" && hasValue) TotalTimeoutMs = atoi(argv[++i]);
        else if (arg == "--answer" && hasValue) answers.push_back(argv[++i]);
        else if (arg == "--dialog-answer" && hasValue) dialogAnswer = argv[++i];
        else return Usage("unknown option " + arg);
    }
    RawTail(GetCommandLineA(), CommandLine);
    if (!OpenTranscript(TranscriptPath.empty() ? nullptr : TranscriptPath.c_str()))
        return Usage("cannot write " + TranscriptPath);
    if (answers.empty()) answers.push_back("OK");

    bool scripted = false;
    size_t first = 0;
    for (; first < steps.size() && IsSetting(steps[first].verb); first++) {
        Failure f;
        ApplySetting(steps[first], f);
        if (f.failed) return Fail((int)first + 1, steps[first].line, f.reason) + 1;
    }
    scripted = first < steps.size();
    if (CommandLine.empty()) return Usage("no command line (cmdline step or -- COMMAND LINE)");
    if (!StartChild()) return 2;

    int code = 0;
    if (!scripted) {
        code = RunUnscripted(answers, dialogAnswer);
    } else {
        for (size_t i = first; i < steps.size(); i++) {
            const Step& step = steps[i];
            int number = (int)(i - first) + 1;
            Say("step %d line=%d %s", number, step.line, Quoted(step.source).c_str());
            Failure f;
            if (IsSetting(step.verb)) { f.failed = true; f.reason = "settings must come before the first step"; }
            else RunStep(step, f);
            if (f.failed) { code = Fail(number, step.line, f.reason); break; }
        }
        if (code == 0 && !Exited) {
            Step end;
            Failure f;
            StepExit(end, f);
            if (f.failed) code = Fail(0, 0, f.reason);
        }
    }
    ReleaseHeldKeys();
    Say("driver code=%d", code);
    return code;
}
